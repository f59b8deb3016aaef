#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "services/offline/pending_order.h"

// The offline order queue (the pending_orders table). Every operation is one
// job on the database thread. All but create() log
// "PendingOrderStore <operation> failed: <error>" and answer empty instead of
// throwing; create() passes its error on and then stores nothing.
class PendingOrderStore
{
public:
    // Rows are never deleted: a synced sale keeps its server id and number, the
    // only local link from a printed "L…" number to the server's order.

    // Queues one sale: the payload gets "idempotency_key" (the trimmed key, or
    // a new UUID when absent or blank), "offline_token" (the next token of
    // tokenScope) and "local_scope" (scope). The same key queued again for the
    // same branch gives the first row back and uses no token or number.
    static QCoro::Task<PendingOrder> create(qint64 branchId, std::optional<QString> idempotencyKey,
                                            QJsonObject payload, QString tokenScope,
                                            PendingOrderScope scope);

    // Pending and syncing rows (and failed ones when asked) of the branch,
    // oldest first. With a scope, rows recorded for another server or
    // restaurant are left out (and left alone). An unreadable row is skipped,
    // logged and marked failed; it never hides the other rows.
    static QCoro::Task<QList<PendingOrder>> getPendingOrders(
        qint64 branchId, bool includeFailed = false,
        std::optional<PendingOrderScope> scope = std::nullopt);
    static QCoro::Task<std::optional<PendingOrder>> getByUuid(QString localUuid);

    static QCoro::Task<void> markSyncing(QString localUuid);
    static QCoro::Task<void> markPending(QString localUuid, QString error);
    static QCoro::Task<void> markSynced(QString localUuid, qint64 serverOrderId,
                                        QString serverOrderNumber);
    // Adds one to the retry count; nothing when the row does not exist.
    static QCoro::Task<void> markFailed(QString localUuid, QString error);
    static QCoro::Task<void> markPrinted(QString localUuid);
    // The cash of these sales was counted when this register closed the
    // shift: the row keeps "drawer_counted_shift_id" so a later shift's count
    // does not expect the same cash again. Failures are logged.
    static QCoro::Task<void> markDrawerCounted(QStringList localUuids, qint64 shiftId);
    static QString drawerCountedKey();
    // The sale's kitchen ticket is this register's: printed here, or waiting
    // in its print queue. The row keeps "kot_printed" and the sync says so.
    static QCoro::Task<void> markKitchenTicketPrinted(QString localUuid);
    static QString kitchenTicketPrintedKey();
    // The server booked the sale at another total than the register charged:
    // the row keeps "booked_total" and the shift the server booked it to
    // ("booked_shift_id", when it said), so the close card can count what
    // the drawer really took. Failures are logged.
    static QCoro::Task<void> markBookedTotal(QString localUuid, double bookedTotal, std::optional<qint64> bookedShiftId);
    static QString bookedTotalKey();
    static QString bookedShiftKey();
    // Synced rows of the branch (and scope) that carry a booked total, oldest first.
    static QCoro::Task<QList<PendingOrder>> getBookedAtOtherTotal(qint64 branchId, PendingOrderScope scope);
    // Rows left "syncing" by an interrupted run go back to pending; gives how many.
    static QCoro::Task<int> resetOrphanedSyncing(qint64 branchId);

    // Counts cover every scope of the branch, so sales waiting for another
    // server stay visible.
    static QCoro::Task<qint64> getPendingCount(qint64 branchId); // pending, syncing, failed
    static QCoro::Task<qint64> getFailedCount(qint64 branchId);
    // Message of the newest failed row that has one; none when it is blank.
    static QCoro::Task<std::optional<QString>> getLatestError(qint64 branchId);

    // "L", the time in milliseconds from its eighth digit on, "-", the counter.
    static QString formatLocalOrderNumber(qint64 nowMs, qint64 counter);

    // Tests move time; nullptr restores the system clock (milliseconds since the epoch).
    static void setClockForTesting(std::function<qint64()> nowMs);

    // The error text stored on a row whose order data cannot be read.
    static QString unreadableRowError();
};
