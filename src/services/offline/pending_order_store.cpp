/*
 * Keeps the queue of offline sales in the SQLite table pending_orders and moves each row between
 * pending, syncing, synced and failed. A method packs its SQL into a job that owns copies of its
 * arguments, hands it to PosDatabase and awaits the result; create goes through OfflineTokenStore
 * instead, so that the token, the local number and the row belong together. Errors from create
 * reach the caller, whereas the other database methods log them and return nothing, zero or an
 * empty list, which looks the same as finding no rows. Facts learned after queuing, such as a
 * booked total, are added as keys inside the order_data JSON.
 */
#include "services/offline/pending_order_store.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUuid>


#include "services/offline/offline_token_store.h"
#include "services/offline/pos_database.h"

namespace {

// The local-number counter shares the token counters' table under a name that
// no token scope can take (those always contain "|").
const QString localNumberCounter = QStringLiteral("local_order_number");

// orderFromRow reads these columns by position, 0 for id to 11 for printed_at, so a change of
// order here must be made there too. The trailing space lets a WHERE clause be appended directly.
const QString selectColumns = QStringLiteral(
    "SELECT id, local_uuid, branch_id, order_data, local_order_number, status, retry_count, "
    "server_order_id, server_order_number, created_at, synced_at, printed_at FROM pending_orders ");

// Held in a function so that it exists on first use. It is empty until a test sets it, and nowMs
// then falls back to the system clock.
std::function<qint64()> &testClock()
{
    static std::function<qint64()> clock;
    return clock;
}

qint64 nowMs()
{
    const auto &clock = testClock();
    return clock ? clock() : QDateTime::currentMSecsSinceEpoch();
}

// Keeps a NULL time apart from a real one, so a sale not yet synced or printed has no time at all.
std::optional<QDateTime> optionalTime(const SqliteStatement &row, int column)
{
    const auto ms = row.columnOptionalInt64(column);
    return ms ? std::optional(QDateTime::fromMSecsSinceEpoch(*ms)) : std::nullopt;
}

// Throws when the row cannot be a queued sale.
PendingOrder orderFromRow(const SqliteStatement &row)
{
    // These checks run before any field is filled: the uuid is what every later update finds the
    // row by, and created_at gives the sale its place in the queue.
    if (row.isNull(1))
        throw PosStateError(QStringLiteral("row without local_uuid"));
    if (row.isNull(9))
        throw PosStateError(QStringLiteral("row without created_at"));
    QJsonParseError parseError;
    const QJsonDocument data = QJsonDocument::fromJson(row.columnText(3).toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw JsonFormatError(QStringLiteral("order_data: ") + parseError.errorString());
    // Valid JSON can still be the wrong kind: "[1,2]" parses without error but holds no order
    // keys. An empty object is accepted.
    if (!data.isObject())
        throw JsonFormatError(QStringLiteral("order_data is not a JSON object"));

    PendingOrder order;
    order.id = row.columnInt64(0);
    order.localUuid = row.columnText(1);
    order.branchId = row.columnInt64(2);
    order.orderData = data.object();
    order.localOrderNumber = row.columnText(4);
    order.status = pendingOrderStatusFromName(row.columnText(5));
    order.retryCount = row.columnInt64(6);
    order.serverOrderId = row.columnOptionalInt64(7);
    order.serverOrderNumber = row.columnOptionalText(8);
    order.createdAt = QDateTime::fromMSecsSinceEpoch(row.columnInt64(9));
    order.syncedAt = optionalTime(row, 10);
    order.printedAt = optionalTime(row, 11);
    return order;
}

void logFailure(const char *operation, const std::exception &error)
{
    qWarning().noquote() << QStringLiteral("PendingOrderStore %1 failed: %2")
                                .arg(QLatin1String(operation), PosDatabase::errorText(error));
}

// Parameter 1 is the branch and the statuses follow from 2, so the SQL needs exactly one mark for
// the branch and one for each status. The operation name is kept as a bare pointer while the task
// is suspended, so pass a string literal. A failed query counts as 0.
QCoro::Task<qint64> countRows(const char *operation, QString sql, qint64 branchId,
                              QStringList statuses)
{
    try {
        auto job = [sql = std::move(sql), branchId, statuses = std::move(statuses)](SqliteDatabase &db) {
            auto row = db.prepare(sql);
            row.bind(1, branchId);
            for (int i = 0; i < statuses.size(); ++i)
                row.bind(i + 2, statuses.at(i));
            return row.step() ? row.columnInt64(0) : qint64(0);
        };
        auto task = PosDatabase::instance().run(job);
        co_return co_await std::move(task);
    } catch (const std::exception &error) {
        logFailure(operation, error);
        co_return 0;
    }
}

} // namespace

QString PendingOrderStore::unreadableRowError()
{
    return QStringLiteral("Saved order data could not be read.");
}

// Dropping the first seven digits of a 13-digit time leaves its last six: time 1700000123456 with
// counter 42 gives "L123456-42". Those six digits repeat every 1,000,000 ms, about 17 minutes, so
// it is the counter that keeps numbers apart.
QString PendingOrderStore::formatLocalOrderNumber(qint64 nowMs, qint64 counter)
{
    return u'L' + QString::number(nowMs).mid(7) + u'-' + QString::number(counter);
}

void PendingOrderStore::setClockForTesting(std::function<qint64()> clock)
{
    testClock() = std::move(clock);
}

// Queues one sale. A caller that repeats a sale should pass the same idempotency key, since that
// is how the earlier row is found. There is no catch here: a sale that could not be stored must
// not look queued.
QCoro::Task<PendingOrder> PendingOrderStore::create(qint64 branchId,
                                                    std::optional<QString> idempotencyKey,
                                                    QJsonObject payload, QString tokenScope,
                                                    PendingOrderScope scope)
{
    QString localUuid = idempotencyKey ? idempotencyKey->trimmed() : QString();
    // Covers both no key and a key of blanks only, so a row is never stored under an empty uuid.
    if (localUuid.isEmpty())
        localUuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Read once, so the local number, the created_at column and the returned order all carry the
    // same moment.
    const qint64 createdAt = nowMs();
    // Insert replaces an existing key, so the payload cannot carry another idempotency key or
    // scope than the row was queued with.
    payload.insert(QStringLiteral("idempotency_key"), localUuid);
    payload.insert(pendingOrderScopeKey(), scope.toJson());

    // Looks for a row this sale already has. Uuid and branch must both match; a stored row that
    // cannot be read throws and so ends the call with an error.
    auto existing = [localUuid, branchId](SqliteDatabase &db) -> std::optional<PendingOrder> {
        auto row = db.query(selectColumns + QStringLiteral("WHERE local_uuid = ? AND branch_id = ? LIMIT 1"),
                            localUuid, branchId);
        if (!row.step())
            return std::nullopt;
        return orderFromRow(row);
    };
    // The job is mutable because the token and mark are only known here and go into its own copy
    // of the payload. That one copy is then both written to the row and returned, so the two agree
    // without reading the row back.
    auto insert = [localUuid, branchId, createdAt, payload](SqliteDatabase &db, qint64 token) mutable {
        // Taken inside the transaction, so a number is never reused after a
        // restart and a repeated sale uses none.
        const QString number =
            formatLocalOrderNumber(createdAt, OfflineTokenStore::advance(db, localNumberCounter));
        payload.insert(QStringLiteral("offline_token"), token);
        // Each register counts its own tokens, so the token names the register
        // (its terminal, else this device) and two registers offline at once
        // never hand out the same one.
        const qint64 terminal = payload.value(u"pos_terminal_id").toInteger(0);
        // Terminal 3 gives the mark "3", and token 58 is then called as "L3-58". An id that is
        // missing, zero, negative or not a whole JSON number reads as no terminal and takes the
        // device mark.
        payload.insert(QStringLiteral("offline_token_mark"),
                       terminal > 0 ? QString::number(terminal) : OfflineTokenStore::deviceMark(db));
        db.execute(QStringLiteral("INSERT INTO pending_orders (local_uuid, branch_id, order_data, "
                                  "local_order_number, status, retry_count, created_at) "
                                  "VALUES (?, ?, ?, ?, ?, 0, ?)"),
                   localUuid, branchId, payload, number,
                   pendingOrderStatusName(PendingOrderStatus::pending), createdAt);
        // Status and retry count are left at the struct's defaults, pending and 0, which are the
        // values the INSERT has just written.
        PendingOrder order;
        order.id = db.lastInsertRowId();
        order.localUuid = localUuid;
        order.branchId = branchId;
        order.orderData = payload;
        order.localOrderNumber = number;
        order.createdAt = QDateTime::fromMSecsSinceEpoch(createdAt);
        return order;
    };
    auto task = OfflineTokenStore::instance().allocate(std::move(tokenScope), std::move(existing),
                                                       std::move(insert));
    co_return co_await std::move(task);
}

// Returns the unsent sales of a branch, oldest first. Rows in syncing are included, so a sale
// whose sending was cut short is still found. Despite being a read, it also writes: rows that
// cannot be turned into an order are marked failed.
QCoro::Task<QList<PendingOrder>> PendingOrderStore::getPendingOrders(
    qint64 branchId, bool includeFailed, std::optional<PendingOrderScope> scope)
{
    struct Read
    {
        QList<PendingOrder> orders;
        QStringList skipped;
    };
    QStringList statuses{pendingOrderStatusName(PendingOrderStatus::pending),
                         pendingOrderStatusName(PendingOrderStatus::syncing)};
    if (includeFailed)
        statuses.append(pendingOrderStatusName(PendingOrderStatus::failed));

    auto job = [branchId, statuses](SqliteDatabase &db) {
        // "+branch_id" keeps the planner on the status index, which holds
        // only the few unsent rows, rather than every synced row of the branch.
        const QStringList marks(statuses.size(), QStringLiteral("?"));
        // Only question marks are joined into the SQL, two of them or three with failed rows; the
        // values are bound below, starting at 2 because the branch takes 1.
        auto row = db.prepare(selectColumns + QStringLiteral("WHERE +branch_id = ? AND status IN (")
                              + marks.join(QStringLiteral(", "))
                              + QStringLiteral(") ORDER BY created_at ASC, id ASC"));
        row.bind(1, branchId);
        for (int i = 0; i < statuses.size(); ++i)
            row.bind(i + 2, statuses.at(i));

        Read result;
        // Collected first and updated after the loop, because the loop's query selects on status
        // and changing that status halfway could disturb the rows still to come.
        QList<std::pair<qint64, bool>> unreadable; // row id, already failed
        while (row.step()) {
            // The catch sits inside the loop so that one damaged row costs only itself and the
            // sales after it are still returned.
            try {
                result.orders.append(orderFromRow(row));
            } catch (const std::exception &error) {
                const qint64 id = row.columnInt64(0);
                result.skipped.append(QStringLiteral("row %1 (%2): %3")
                                          .arg(id)
                                          .arg(row.columnText(1), PosDatabase::errorText(error)));
                unreadable.append({id, row.columnText(5) == u"failed"});
            }
        }
        // Marked failed so the counts and the latest error show it; it stays
        // in the table for someone to inspect.
        for (const auto &[id, alreadyFailed] : unreadable) {
            // A row that had failed before keeps its stored error, which may say more than the
            // general text. The retry count is not raised, as nothing was sent.
            if (!alreadyFailed) {
                db.execute(QStringLiteral("UPDATE pending_orders SET status = ?, error_message = ? "
                                          "WHERE id = ?"),
                           pendingOrderStatusName(PendingOrderStatus::failed), unreadableRowError(), id);
            }
        }
        return result;
    };
    try {
        auto task = PosDatabase::instance().run(job);
        Read read = co_await std::move(task);
        for (const QString &skipped : std::as_const(read.skipped))
            qWarning().noquote() << QStringLiteral("PendingOrderStore getPendingOrders skipped an unreadable ")
                                        + skipped;
        // The scope lives inside the JSON, so it is compared here after parsing rather than in the
        // SQL. Unreadable rows were therefore marked above for the whole branch, whatever scope
        // they had.
        if (scope) {
            read.orders.removeIf(
                [&scope](const PendingOrder &order) { return !order.belongsTo(*scope); });
        }
        co_return read.orders;
    } catch (const std::exception &error) {
        logFailure("getPendingOrders", error);
        co_return QList<PendingOrder>{};
    }
}

// Searches by uuid alone, in any branch, scope or status. None can mean that there is no such row,
// that its data is unreadable or that the query failed; the last two leave a warning in the log.
QCoro::Task<std::optional<PendingOrder>> PendingOrderStore::getByUuid(QString localUuid)
{
    auto job = [localUuid](SqliteDatabase &db) -> std::optional<PendingOrder> {
        auto row = db.query(selectColumns + QStringLiteral("WHERE local_uuid = ? LIMIT 1"), localUuid);
        if (!row.step())
            return std::nullopt;
        return orderFromRow(row);
    };
    try {
        auto task = PosDatabase::instance().run(job);
        co_return co_await std::move(task);
    } catch (const std::exception &error) {
        logFailure("getByUuid", error);
        co_return std::nullopt;
    }
}

// Changes the status only, so an error from an earlier attempt stays in the row until another mark
// replaces or clears it.
QCoro::Task<void> PendingOrderStore::markSyncing(QString localUuid)
{
    auto job = [localUuid](SqliteDatabase &db) {
        db.execute(QStringLiteral("UPDATE pending_orders SET status = ? WHERE local_uuid = ?"),
                   pendingOrderStatusName(PendingOrderStatus::syncing), localUuid);
    };
    try {
        auto task = PosDatabase::instance().run(job);
        co_await std::move(task);
    } catch (const std::exception &error) {
        logFailure("markSyncing", error);
    }
}

// Puts a sale back in the queue without raising its retry count, unlike markFailed. The error is
// kept in the row, but getLatestError reads failed rows only and will not show it.
QCoro::Task<void> PendingOrderStore::markPending(QString localUuid, QString error)
{
    auto job = [localUuid, error](SqliteDatabase &db) {
        db.execute(QStringLiteral("UPDATE pending_orders SET status = ?, error_message = ? "
                                  "WHERE local_uuid = ?"),
                   pendingOrderStatusName(PendingOrderStatus::pending), error, localUuid);
    };
    try {
        auto task = PosDatabase::instance().run(job);
        co_await std::move(task);
    } catch (const std::exception &failure) {
        logFailure("markPending", failure);
    }
}

QCoro::Task<void> PendingOrderStore::markSynced(QString localUuid, qint64 serverOrderId,
                                                QString serverOrderNumber)
{
    // Taken before the job is handed over, so synced_at is the time of this call even when the
    // database gets to it later.
    const qint64 now = nowMs();
    auto job = [localUuid, serverOrderId, serverOrderNumber, now](SqliteDatabase &db) {
        // Clearing error_message removes the trace of earlier attempts, while the retry count
        // stays as it was.
        db.execute(QStringLiteral("UPDATE pending_orders SET status = ?, server_order_id = ?, "
                                  "server_order_number = ?, synced_at = ?, error_message = NULL "
                                  "WHERE local_uuid = ?"),
                   pendingOrderStatusName(PendingOrderStatus::synced), serverOrderId, serverOrderNumber,
                   now, localUuid);
    };
    try {
        auto task = PosDatabase::instance().run(job);
        co_await std::move(task);
    } catch (const std::exception &error) {
        logFailure("markSynced", error);
    }
}

QCoro::Task<void> PendingOrderStore::markFailed(QString localUuid, QString error)
{
    // One statement: a row that does not exist changes nothing.
    auto job = [localUuid, error](SqliteDatabase &db) {
        // COALESCE turns a NULL count into 0, so the first failure stores 1; NULL + 1 would stay
        // NULL in SQL. Counting inside the statement also avoids a separate read.
        db.execute(QStringLiteral("UPDATE pending_orders SET status = ?, "
                                  "retry_count = COALESCE(retry_count, 0) + 1, error_message = ? "
                                  "WHERE local_uuid = ?"),
                   pendingOrderStatusName(PendingOrderStatus::failed), error, localUuid);
    };
    try {
        auto task = PosDatabase::instance().run(job);
        co_await std::move(task);
    } catch (const std::exception &failure) {
        logFailure("markFailed", failure);
    }
}

// Sets the printed_at column whatever the status; printing again replaces the time with the later
// one.
QCoro::Task<void> PendingOrderStore::markPrinted(QString localUuid)
{
    const qint64 now = nowMs();
    auto job = [localUuid, now](SqliteDatabase &db) {
        db.execute(QStringLiteral("UPDATE pending_orders SET printed_at = ? WHERE local_uuid = ?"), now,
                   localUuid);
    };
    try {
        auto task = PosDatabase::instance().run(job);
        co_await std::move(task);
    } catch (const std::exception &error) {
        logFailure("markPrinted", error);
    }
}

// The shift id is stored under this key in the order data, so writer and readers must share this
// one spelling.
QString PendingOrderStore::drawerCountedKey()
{
    return QStringLiteral("drawer_counted_shift_id");
}

namespace {

// Keys of each row's order data set to the values; unreadable rows stay as they are.
QCoro::Task<void> setOrderDataKeys(QStringList localUuids, QJsonObject values, QByteArray operation)
{
    auto job = [localUuids, values](SqliteDatabase &db) {
        SqliteTransaction transaction(db);
        for (const QString &uuid : localUuids) {
            // The text is copied out and the inner block closed so that the SELECT is finished
            // before the same row is updated. A uuid without a row is skipped and the rest go on.
            QString stored;
            {
                auto row = db.query(QStringLiteral("SELECT order_data FROM pending_orders WHERE local_uuid = ?"), uuid);
                if (!row.step())
                    continue;
                stored = row.columnText(0);
            }
            // Broken JSON, JSON that is no object and an empty object all come out empty here.
            // Writing the keys anyway would replace damaged text that could still be inspected.
            QJsonObject data = QJsonDocument::fromJson(stored.toUtf8()).object();
            if (data.isEmpty())
                continue; // an unreadable row stays as it is
            for (auto it = values.constBegin(); it != values.constEnd(); ++it)
                data.insert(it.key(), it.value());
            db.execute(QStringLiteral("UPDATE pending_orders SET order_data = ? WHERE local_uuid = ?"), data, uuid);
        }
        transaction.commit();
    };
    try {
        auto task = PosDatabase::instance().run(job);
        co_await std::move(task);
    } catch (const std::exception &error) {
        logFailure(operation.constData(), error);
    }
}

QCoro::Task<void> setOrderDataKey(QStringList localUuids, QString key, QJsonValue value, QByteArray operation)
{
    QCoro::Task<void> job = setOrderDataKeys(std::move(localUuids), QJsonObject{{key, value}}, std::move(operation));
    co_await std::move(job);
}

} // namespace

// Marking a sale again replaces the shift id stored before. An empty list changes nothing.
QCoro::Task<void> PendingOrderStore::markDrawerCounted(QStringList localUuids, qint64 shiftId)
{
    QCoro::Task<void> job = setOrderDataKey(std::move(localUuids), drawerCountedKey(), QJsonValue(shiftId),
                                            QByteArrayLiteral("markDrawerCounted"));
    co_await std::move(job);
}

// Recorded as a key in the order data, apart from the printed_at column that markPrinted sets, so
// the two marks do not affect each other.
QCoro::Task<void> PendingOrderStore::markKitchenTicketPrinted(QString localUuid)
{
    QStringList uuids;
    uuids << localUuid;
    QCoro::Task<void> job = setOrderDataKey(std::move(uuids), kitchenTicketPrintedKey(), QJsonValue(true),
                                            QByteArrayLiteral("markKitchenTicketPrinted"));
    co_await std::move(job);
}

QString PendingOrderStore::kitchenTicketPrintedKey()
{
    return QStringLiteral("kot_printed");
}

QString PendingOrderStore::bookedTotalKey()
{
    return QStringLiteral("booked_total");
}

QString PendingOrderStore::bookedShiftKey()
{
    return QStringLiteral("booked_shift_id");
}

// Total and shift go through one update, so the total is not stored without the shift known at
// that time. With no shift given, a shift id already in the row stays. Having this total is what
// makes getBookedAtOtherTotal list a synced sale.
QCoro::Task<void> PendingOrderStore::markBookedTotal(QString localUuid, double bookedTotal,
                                                     std::optional<qint64> bookedShiftId)
{
    QJsonObject values{{bookedTotalKey(), bookedTotal}};
    if (bookedShiftId)
        values.insert(bookedShiftKey(), *bookedShiftId);
    QCoro::Task<void> job = setOrderDataKeys(QStringList{localUuid}, values, QByteArrayLiteral("markBookedTotal"));
    co_await std::move(job);
}

// Finds the sales in two steps: a text search narrows the synced rows, then the parsed data
// decides. Unreadable rows are logged and left out but not marked failed, since the server already
// has these sales.
QCoro::Task<QList<PendingOrder>> PendingOrderStore::getBookedAtOtherTotal(qint64 branchId, PendingOrderScope scope)
{
    auto job = [branchId](SqliteDatabase &db) {
        auto row = db.query(selectColumns
                                + QStringLiteral("WHERE +branch_id = ? AND status = ? AND order_data LIKE ? "
                                                 "ORDER BY created_at ASC, id ASC"),
                            branchId, pendingOrderStatusName(PendingOrderStatus::synced),
                            QStringLiteral("%\"") + bookedTotalKey() + QStringLiteral("\"%"));
        // The quotes around the key keep out longer names that merely contain it, yet the match is
        // still loose: "_" stands for any character in LIKE, and the word may be a value or sit in
        // a nested object.
        QList<PendingOrder> orders;
        while (row.step()) {
            try {
                orders.append(orderFromRow(row));
            } catch (const std::exception &error) {
                logFailure("getBookedAtOtherTotal", error);
            }
        }
        return orders;
    };
    try {
        auto task = PosDatabase::instance().run(job);
        QList<PendingOrder> orders = co_await std::move(task);
        // Settles what the text search left open: the key must be at the top level and hold a
        // number. The scope is checked here too, as it can only be read from the parsed data.
        orders.removeIf([&scope](const PendingOrder &order) {
            return !order.belongsTo(scope) || !order.orderData.value(bookedTotalKey()).isDouble();
        });
        co_return orders;
    } catch (const std::exception &error) {
        logFailure("getBookedAtOtherTotal", error);
        co_return {};
    }
}

// Call this only while no sale of the branch is being sent. It cannot tell an abandoned row from
// one in progress and would set both back to pending. Retry count and stored error are left alone.
QCoro::Task<int> PendingOrderStore::resetOrphanedSyncing(qint64 branchId)
{
    auto job = [branchId](SqliteDatabase &db) {
        return db.execute(QStringLiteral("UPDATE pending_orders SET status = ? "
                                         "WHERE +branch_id = ? AND status = ?"),
                          pendingOrderStatusName(PendingOrderStatus::pending), branchId,
                          pendingOrderStatusName(PendingOrderStatus::syncing));
    };
    try {
        auto task = PosDatabase::instance().run(job);
        co_return co_await std::move(task);
    } catch (const std::exception &error) {
        logFailure("resetOrphanedSyncing", error);
        co_return 0;
    }
}

// Counts everything unsent, failed sales included, so the two counts overlap: 2 pending, 1 syncing
// and 3 failed give 6 here and 3 from getFailedCount. They must not be added together.
QCoro::Task<qint64> PendingOrderStore::getPendingCount(qint64 branchId)
{
    return countRows("getPendingCount",
                     QStringLiteral("SELECT COUNT(*) as count FROM pending_orders "
                                    "WHERE +branch_id = ? AND status IN (?, ?, ?)"),
                     branchId,
                     {pendingOrderStatusName(PendingOrderStatus::pending),
                      pendingOrderStatusName(PendingOrderStatus::failed),
                      pendingOrderStatusName(PendingOrderStatus::syncing)});
}

// These rows stay in the queue table, but getPendingOrders returns them only when asked to include
// failed ones.
QCoro::Task<qint64> PendingOrderStore::getFailedCount(qint64 branchId)
{
    return countRows("getFailedCount",
                     QStringLiteral("SELECT COUNT(*) as count FROM pending_orders "
                                    "WHERE +branch_id = ? AND status = ?"),
                     branchId, {pendingOrderStatusName(PendingOrderStatus::failed)});
}

// Latest means the sale queued last, not the failure that happened last. If sales from 10:00 and
// 10:05 have both failed and the first fails again at 10:30, the text of the 10:05 sale is still
// returned.
QCoro::Task<std::optional<QString>> PendingOrderStore::getLatestError(qint64 branchId)
{
    auto job = [branchId](SqliteDatabase &db) -> std::optional<QString> {
        auto row = db.query(QStringLiteral("SELECT error_message FROM pending_orders "
                                           "WHERE +branch_id = ? AND status = ? "
                                           "AND error_message IS NOT NULL "
                                           "ORDER BY created_at DESC, id DESC LIMIT 1"),
                            branchId, pendingOrderStatusName(PendingOrderStatus::failed));
        if (!row.step())
            return std::nullopt;
        const QString text = row.columnText(0);
        // NULL errors are skipped by the SQL in favour of an older row, but a blank text in the
        // chosen row ends the search with none, so the caller gets either no error or one with
        // words in it.
        if (text.trimmed().isEmpty())
            return std::nullopt;
        return text;
    };
    try {
        auto task = PosDatabase::instance().run(job);
        co_return co_await std::move(task);
    } catch (const std::exception &error) {
        logFailure("getLatestError", error);
        co_return std::nullopt;
    }
}

