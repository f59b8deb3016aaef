#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <optional>

struct PosSession;

// Stored in pending_orders.status by these exact words, in this order.
enum class PendingOrderStatus { pending, syncing, synced, failed };

QString pendingOrderStatusName(PendingOrderStatus status);
// A word that is none of the four reads as pending.
PendingOrderStatus pendingOrderStatusFromName(const QString &name);

// The server and restaurant a queued sale was made against. Kept inside the
// stored order data under "local_scope" so a sale is never sent to, or counted
// as synced by, another server; the synchroniser never sends that key.
struct PendingOrderScope
{
    QString serverUrl; // normalised: scheme, lower-case host, no trailing "/"
    qint64 restaurantId = 0;

    static PendingOrderScope forSession(const PosSession &session);
    static QString normalizeServerUrl(const QString &serverUrl);

    static std::optional<PendingOrderScope> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    bool operator==(const PendingOrderScope &) const = default;
};

// One sale queued offline.
struct PendingOrder
{
    std::optional<qint64> id;
    QString localUuid; // also the idempotency key sent to the server
    qint64 branchId = 0;
    QJsonObject orderData;
    QString localOrderNumber; // begins with "L"
    PendingOrderStatus status = PendingOrderStatus::pending;
    qint64 retryCount = 0;
    std::optional<qint64> serverOrderId;
    std::optional<QString> serverOrderNumber;
    QDateTime createdAt;
    std::optional<QDateTime> syncedAt;
    std::optional<QDateTime> printedAt;

    bool isSynced() const { return status == PendingOrderStatus::synced; }
    // "offline_token" as a whole number; none when missing or not one.
    std::optional<qint64> offlineToken() const;
    // What the guest holds and the branch calls: "L", the mark of the
    // register that queued it, "-" and the token ("L3-58"), so it never reads
    // as a token the server or another register gives another order. Sales
    // queued before registers were marked read "L" and the token.
    std::optional<QString> offlineTokenLabel() const;
    static QString offlineTokenLabel(const QString &registerMark, qint64 token);

    // The recorded server and restaurant; none for rows queued before they
    // were recorded.
    std::optional<PendingOrderScope> scope() const;
    // Rows without a recorded scope belong to every scope, as they always did.
    bool belongsTo(const PendingOrderScope &scope) const;

    PendingOrder copyWith(PendingOrderStatus newStatus,
                          std::optional<qint64> newRetryCount = std::nullopt,
                          std::optional<qint64> newServerOrderId = std::nullopt,
                          std::optional<QString> newServerOrderNumber = std::nullopt,
                          std::optional<QDateTime> newSyncedAt = std::nullopt) const;
};

// The order-data key of the recorded scope.
inline QString pendingOrderScopeKey()
{
    return QStringLiteral("local_scope");
}
