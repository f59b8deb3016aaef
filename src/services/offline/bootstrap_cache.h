#pragma once

#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The last bootstrap of a branch as it was cached.
struct CachedBootstrap
{
    QJsonObject data;
    std::optional<QString> menuRevision;
    std::optional<QString> bootstrapRevision;
    qint64 cachedAt = 0; // milliseconds since the epoch
};

// One row per branch in bootstrap_cache, so the register can start without the
// server. Never fails to its caller: failures are logged and answer nothing.
class BootstrapCache
{
public:
    // Replaces the branch's row (the row gets a new id).
    static QCoro::Task<void> save(qint64 branchId, QJsonObject data,
                                  std::optional<QString> menuRevision,
                                  std::optional<QString> bootstrapRevision);
    // None when the branch has no row or its data does not read as a JSON object.
    static QCoro::Task<std::optional<CachedBootstrap>> load(qint64 branchId);
    // Raised by every save of this process: a reader holding what it read can
    // tell that no row changed since.
    static quint64 writes();
};
