/*
 * Stores held tickets as JSON payloads in local_held_orders and turns them back into rows for the
 * held list. The cart part comes from heldCart for both create and updateCart, so a new and an
 * edited ticket carry the same cart keys; readRow is the single way back from a table row to a
 * ticket. Each operation packs its values into a job for PosDatabase and does its logging in the
 * coroutine that awaits it. The amount due has no key of its own: it is worked out from the
 * "resume_cart" rows when asked for.
 */
#include "services/offline/local_held_order_store.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QUuid>

#include <atomic>
#include <utility>

#include "services/offline/offline_order_payload.h"
#include "services/offline/pos_database.h"
#include "utils/json_utils.h"
#include "utils/totals.h"

namespace {

// Starts at 0 with each run, so the first number of a run ends in "-1". Atomic because
// generateLocalOrderNumber is static and takes no lock.
std::atomic<qint64> heldNumberCounter{0};

// The cart as a held ticket keeps it: what is sent, what the register
// resumes from and what offline printing reads.
QJsonObject heldCart(const QList<CartLine> &lines, const QString &orderType)
{
    QJsonArray items;
    for (const CartLine &line : lines)
        items.append(line.toOrderJson());
    QJsonObject cart;
    cart.insert(QStringLiteral("items"), items);
    // amountDue and toListRow price the ticket from these rows; "items" and "cart_snapshot" play
    // no part in that.
    cart.insert(QStringLiteral("resume_cart"), cartRowsForHeldResume(lines));
    cart.insert(QStringLiteral("cart_snapshot"), offlineCartSnapshot(lines));
    cart.insert(QStringLiteral("type"), orderType);
    return cart;
}

// For new tickets: an unset extra simply leaves its key out. updateCart cannot use this, because
// it also has to clear keys that are already stored.
QJsonObject buildHeldPayload(const QList<CartLine> &lines, const QString &orderType,
                             const LocalHeldOrderExtras &extras)
{
    QJsonObject payload = heldCart(lines, orderType);
    insertOfflineOrderExtras(payload, OfflineOrderExtras{.tableId = extras.tableId,
                                                         .customerId = extras.customerId,
                                                         .customerName = extras.customerName,
                                                         .notes = extras.notes,
                                                         .discount = extras.discount});
    // The test is on the optional, not the number, so 0 lines sent is stored and stays distinct
    // from unknown.
    if (extras.kitchenSentCount)
        payload.insert(heldKitchenSentCountKey, *extras.kitchenSentCount);
    if (extras.sentToServer)
        payload.insert(heldSentToServerKey, true);
    return payload;
}

// readRow reads these columns by position, 0 to 4, so the order here and the indexes there must
// change together. The trailing space lets callers append their WHERE clause.
const QString selectColumns = QStringLiteral(
    "SELECT local_uuid, branch_id, payload, local_order_number, created_at FROM local_held_orders ");

// Throws when the row cannot be a ticket.
LocalHeldOrder readRow(const SqliteStatement &row)
{
    if (row.isNull(0))
        throw JsonFormatError(QStringLiteral("Held ticket without local_uuid"));
    const QString uuid = row.columnText(0);
    // A SQLite column can hold a value of another type than it was declared with, so the types are
    // checked on each row.
    if (row.columnType(1) != SqliteStatement::ColumnType::Integer)
        throw JsonFormatError(QStringLiteral("Held ticket %1: branch_id is not an integer").arg(uuid));
    if (row.isNull(3) || row.columnType(4) != SqliteStatement::ColumnType::Integer)
        throw JsonFormatError(QStringLiteral("Held ticket %1: missing number or creation time").arg(uuid));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(row.columnText(2).toUtf8(), &parseError);
    // Empty text fails to parse, and a JSON array parses but has no keys to look up; both are
    // turned away here.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw JsonFormatError(QStringLiteral("Held ticket %1: payload is not a JSON object").arg(uuid));

    LocalHeldOrder ticket;
    ticket.localUuid = uuid;
    ticket.payload = document.object();
    ticket.localOrderNumber = row.columnText(3);
    ticket.createdAt = QDateTime::fromMSecsSinceEpoch(row.columnInt64(4));
    return ticket;
}

// A row without a readable quantity counts as one piece, and one without a readable price as 0. So
// quantity 2 at 4.50 gives 9.00, and a row with just the price 4.50 gives 4.50. Nothing is rounded
// here.
double heldLineTotal(const QJsonObject &row)
{
    const double quantity = parseJsonDoubleOrNull(row.value(QStringLiteral("quantity"))).value_or(1.0);
    const double unitPrice = parseJsonDoubleOrNull(row.value(QStringLiteral("unit_price"))).value_or(0.0);
    return quantity * unitPrice;
}

} // namespace

// --- LocalHeldOrder ------------------------------------------------------------

double LocalHeldOrder::amountDue() const
{
    double total = 0.0;
    // toArray gives an empty array when the key is missing or holds something else, so such a
    // ticket has 0 due.
    const QJsonArray rows = payload.value(QStringLiteral("resume_cart")).toArray();
    for (const QJsonValue &entry : rows) {
        if (entry.isObject())
            total += heldLineTotal(entry.toObject());
    }
    return total;
}

bool LocalHeldOrder::sentToServer() const
{
    // toBool gives false for a missing key or a value of another type, so only a stored true
    // counts.
    return payload.value(heldSentToServerKey).toBool();
}

QJsonObject LocalHeldOrder::toListRow() const
{
    const QJsonValue resumeCart = payload.value(QStringLiteral("resume_cart"));
    // A copy: the line totals added below never reach the ticket's payload.
    QJsonArray rows = resumeCart.isArray() ? resumeCart.toArray() : QJsonArray();
    // The held list prices each line by "line_total", as the server's rows carry it.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!rows.at(i).isObject())
            continue;
        // The array hands out its entries as values, so a line is taken out, changed and written
        // back at the same index.
        QJsonObject line = rows.at(i).toObject();
        line.insert(QStringLiteral("line_total"), roundMoney(heldLineTotal(line)));
        rows[i] = line;
    }
    const QJsonValue type = payload.value(QStringLiteral("type"));
    const double due = amountDue();
    // A missing key reads as Undefined, and inserting Undefined into a QJsonObject removes the
    // key. Turning it into null keeps the key in the row.
    auto payloadValue = [this](const QString &key) {
        const QJsonValue value = payload.value(key);
        return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
    };

    QJsonObject row;
    row.insert(QStringLiteral("local_uuid"), localUuid);
    row.insert(QStringLiteral("is_local"), true);
    row.insert(QStringLiteral("order_number"), localOrderNumber);
    // Fixed values, whatever the payload says: a ticket held here has no server token and counts
    // as an unpaid draft.
    row.insert(QStringLiteral("token"), QJsonValue::Null);
    row.insert(QStringLiteral("type"), type.isString() ? type.toString() : QStringLiteral("dine_in"));
    row.insert(QStringLiteral("status"), QStringLiteral("draft"));
    row.insert(QStringLiteral("payment_status"), QStringLiteral("pending"));
    row.insert(QStringLiteral("total"), due);
    row.insert(QStringLiteral("amount_due"), due);
    // Counts rows, not pieces: one row with quantity 3 adds 1.
    row.insert(QStringLiteral("item_count"), rows.size());
    row.insert(QStringLiteral("can_collect_payment"), true);
    for (const QString &key : {QStringLiteral("table_id"), QStringLiteral("customer_id"),
                               QStringLiteral("customer_name"), QStringLiteral("notes")}) {
        row.insert(key, payloadValue(key));
    }
    // For a local time this format writes no UTC offset, so whoever parses it has to take it as
    // local time.
    row.insert(QStringLiteral("created_at"), createdAt.toLocalTime().toString(Qt::ISODateWithMs));
    row.insert(QStringLiteral("items"), rows);
    return row;
}

// --- payload -------------------------------------------------------------------

QJsonArray cartRowsForHeldResume(const QList<CartLine> &lines)
{
    // Names and prices are kept beside the ids, so toListRow can pass these rows on as "items"
    // without looking anything up in the menu.
    QJsonArray rows;
    for (const CartLine &line : lines) {
        QJsonObject row;
        row.insert(QStringLiteral("menu_item_id"), line.item.id);
        row.insert(QStringLiteral("menu_item_name"), line.item.name);
        // A line without a variant has neither key, rather than nulls.
        if (line.variant) {
            row.insert(QStringLiteral("variant_id"), line.variant->id);
            row.insert(QStringLiteral("variant_name"), line.variant->name);
        }
        // heldLineTotal multiplies this price by the quantity and does not read the
        // price_adjustment values of the modifiers written below.
        row.insert(QStringLiteral("unit_price"), line.unitPrice());
        row.insert(QStringLiteral("quantity"), line.quantity);
        if (line.notes && !line.notes->isEmpty())
            row.insert(QStringLiteral("notes"), *line.notes);
        if (!line.modifiers.isEmpty()) {
            QJsonArray options;
            for (const ModifierOption &option : line.modifiers) {
                QJsonObject entry;
                entry.insert(QStringLiteral("modifier_option_id"), option.id);
                entry.insert(QStringLiteral("option_name"), option.name);
                entry.insert(QStringLiteral("price_adjustment"), option.priceAdjustment);
                options.append(entry);
            }
            row.insert(QStringLiteral("modifiers"), options);
        }
        rows.append(row);
    }
    return rows;
}

// --- store ---------------------------------------------------------------------

QString LocalHeldOrderStore::generateLocalOrderNumber()
{
    // Epoch milliseconds have 13 digits today, so six are left: 1700000123456 gives "123456", and
    // as the fifth number of a run it becomes "H123456-5". The six digits come round again every
    // 1,000 seconds; within a run the counter keeps such numbers apart.
    const QString millis = QString::number(QDateTime::currentMSecsSinceEpoch());
    return QStringLiteral("H") + millis.mid(7) + QLatin1Char('-') + QString::number(++heldNumberCounter);
}

QCoro::Task<LocalHeldOrder> LocalHeldOrderStore::create(qint64 branchId, QList<CartLine> lines,
                                                        QString orderType, LocalHeldOrderExtras extras,
                                                        std::optional<QString> localUuid)
{
    LocalHeldOrder ticket;
    ticket.localUuid = localUuid.value_or(QUuid::createUuid().toString(QUuid::WithoutBraces));
    ticket.localOrderNumber = generateLocalOrderNumber();
    // One reading of the clock serves created_at, updated_at and the returned ticket, so a later
    // read gives the same time to the millisecond.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    ticket.createdAt = QDateTime::fromMSecsSinceEpoch(now);
    ticket.payload = buildHeldPayload(lines, orderType, extras);

    try {
        // The job gets its own copies, so it shares nothing with this coroutine and the ticket
        // stays whole for the co_return.
        auto job = [branchId, now, uuid = ticket.localUuid, payload = ticket.payload,
                    number = ticket.localOrderNumber](SqliteDatabase &db) {
            db.execute(QStringLiteral("INSERT INTO local_held_orders "
                                      "(local_uuid, branch_id, payload, local_order_number, created_at, "
                                      "updated_at) VALUES (?, ?, ?, ?, ?, ?)"),
                       uuid, branchId, payload, number, now, now);
        };
        co_await PosDatabase::instance().run(job);
    } catch (const std::exception &error) {
        qWarning().noquote() << "LocalHeldOrderStore create failed: " + PosDatabase::errorText(error);
        throw;
    }
    co_return ticket;
}

QCoro::Task<QList<LocalHeldOrder>> LocalHeldOrderStore::listForBranch(qint64 branchId)
{
    try {
        auto job = [branchId](SqliteDatabase &db) {
            SqliteStatement rows = db.query(
                selectColumns + QStringLiteral("WHERE branch_id = ? ORDER BY created_at DESC"), branchId);
            // Messages about bad rows travel back beside the tickets, so the job itself does no
            // logging.
            std::pair<QList<LocalHeldOrder>, QStringList> result;
            // step() stands outside the inner try: a database error there ends the whole read and
            // leads to the empty list below, while a bad row costs only itself.
            while (rows.step()) {
                // One damaged row must not hide every other held ticket.
                try {
                    result.first.append(readRow(rows));
                } catch (const JsonFormatError &error) {
                    result.second.append(error.message());
                }
            }
            return result;
        };
        auto [tickets, skipped] = co_await PosDatabase::instance().run(job);
        for (const QString &problem : skipped)
            qWarning().noquote() << "LocalHeldOrderStore listForBranch skipped a row: " + problem;
        co_return tickets;
    } catch (const std::exception &error) {
        qWarning().noquote() << "LocalHeldOrderStore listForBranch failed: " + PosDatabase::errorText(error);
        // To the caller this looks the same as a branch without tickets; only the log tells the
        // two apart.
        co_return QList<LocalHeldOrder>();
    }
}

QCoro::Task<std::optional<LocalHeldOrder>> LocalHeldOrderStore::get(QString localUuid)
{
    try {
        auto job = [localUuid](SqliteDatabase &db) {
            SqliteStatement row = db.query(selectColumns + QStringLiteral("WHERE local_uuid = ? LIMIT 1"), localUuid);
            // A row that is found but damaged makes readRow throw, so a half-filled ticket is
            // never returned.
            return row.step() ? std::optional<LocalHeldOrder>(readRow(row)) : std::nullopt;
        };
        co_return co_await PosDatabase::instance().run(job);
    } catch (const std::exception &error) {
        qWarning().noquote() << "LocalHeldOrderStore get failed: " + PosDatabase::errorText(error);
        co_return std::nullopt;
    }
}

QCoro::Task<bool> LocalHeldOrderStore::updateCart(QString localUuid, QList<CartLine> lines, QString orderType,
                                                  LocalHeldOrderExtras extras)
{
    QJsonObject changes = heldCart(lines, orderType);
    // Null marks a key for removal in the merge below. Each of these extras is named even when
    // unset, so a ticket stored with notes loses them when extras.notes is empty of a value.
    changes.insert(QStringLiteral("table_id"), json::valueOrNull(extras.tableId));
    changes.insert(QStringLiteral("customer_id"), json::valueOrNull(extras.customerId));
    changes.insert(QStringLiteral("customer_name"), json::valueOrNull(extras.customerName));
    changes.insert(QStringLiteral("notes"), json::valueOrNull(extras.notes));
    changes.insert(QStringLiteral("discount"), json::valueOrNull(extras.discount));
    changes.insert(heldKitchenSentCountKey, json::valueOrNull(extras.kitchenSentCount));
    // No null is written for false, because that would remove a flag the stored ticket already
    // has.
    if (extras.sentToServer)
        changes.insert(heldSentToServerKey, true);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();

    try {
        // Read and write in one transaction so a concurrent change is never overwritten with a stale payload.
        auto job = [localUuid, changes, now](SqliteDatabase &db) {
            SqliteStatement row = db.query(selectColumns + QStringLiteral("WHERE local_uuid = ? LIMIT 1"), localUuid);
            // Leaving with false ends the job normally, before anything has been written.
            if (!row.step())
                return false;
            QJsonObject payload = readRow(row).payload;
            // Stored keys that changes does not name keep their values, which is how an earlier
            // sent_to_server survives.
            for (auto it = changes.begin(); it != changes.end(); ++it)
                payload.insert(it.key(), it.value());
            // keys() returns a separate list, so removing entries during the loop does not disturb
            // it. Dropping the nulls leaves a cleared extra without a key, as in a ticket that
            // never had it.
            for (const QString &key : payload.keys()) {
                if (payload.value(key).isNull())
                    payload.remove(key);
            }
            // created_at is left alone, so an edited ticket keeps its place in the list, which is
            // sorted by that column.
            db.execute(QStringLiteral("UPDATE local_held_orders SET payload = ?, updated_at = ? WHERE local_uuid = ?"),
                       payload, now, localUuid);
            return true;
        };
        co_return co_await PosDatabase::instance().runTransaction(job);
    } catch (const std::exception &error) {
        qWarning().noquote() << "LocalHeldOrderStore updateCart failed: " + PosDatabase::errorText(error);
        throw;
    }
}

QCoro::Task<void> LocalHeldOrderStore::remove(QString localUuid)
{
    try {
        auto job = [localUuid](SqliteDatabase &db) {
            // A uuid without a row matches nothing, which is not an error, so removing a ticket
            // twice does no harm.
            db.execute(QStringLiteral("DELETE FROM local_held_orders WHERE local_uuid = ?"), localUuid);
        };
        co_await PosDatabase::instance().run(job);
    } catch (const std::exception &error) {
        qWarning().noquote() << "LocalHeldOrderStore delete failed: " + PosDatabase::errorText(error);
    }
}
