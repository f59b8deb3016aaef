#pragma once

#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include "models/bootstrap.h"

// The last bootstrap of a branch as it was cached.
struct CachedBootstrap
{
    QJsonObject data;
    std::optional<QString> menuRevision;
    std::optional<QString> bootstrapRevision;
    qint64 cachedAt = 0; // milliseconds since the epoch
};

// The last bootstrap of a branch read into its records.
struct CachedBootstrapRecords
{
    PosBootstrap bootstrap;
    std::optional<QString> menuRevision;
    std::optional<QString> bootstrapRevision;
    qint64 cachedAt = 0;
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
    // The records read straight from the row's bytes on the database thread,
    // never holding the whole document. None as load(), and also when
    // `belongs` refuses the data's top-level members (the menu lists left out)
    // or the records cannot be read (logged).
    static QCoro::Task<std::optional<CachedBootstrapRecords>>
    loadBootstrap(qint64 branchId, std::function<bool(const QJsonObject &)> belongs);
    static QCoro::Task<std::optional<CachedBootstrapRecords>> loadBootstrap(qint64 branchId)
    {
        return loadBootstrap(branchId, nullptr);
    }
    // Raised by every save of this process: a reader holding what it read can
    // tell that no row changed since.
    static quint64 writes();
};
