/*
 * Holds the rules that turn table and order JSON into what a waiter's screens show: statuses,
 * filters, sections, sort orders, labels, colors and bill amounts. The functions keep no state;
 * user, time, held orders and bill requests are passed in, and only the texts come from shared
 * localization objects. Kitchen statuses go through mapOrderStatusToPipeline() into stages, which
 * pipelineCounts() adds up for the sorting, filters, label and color of an order. Tables are
 * matched to orders by id lists such as those from myTables() and openTicketTables(), which the
 * callers hand on to the table rules. Bill amounts are worked out in billValues() alone, so the
 * rows and the total come from the same sums.
 */
#include "screens/waiter/waiter_floor_rules.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

#include "l10n/app_localizations.h"
#include "l10n/pos_translation_store.h"
#include "utils/formatting.h"
#include "utils/json_utils.h"
#include "utils/staff_age_text.h"
#include "utils/totals.h"

namespace waiter {

namespace {

QString k(const char *text)
{
    return QString::fromUtf8(text);
}

AppLocalizations *l10n()
{
    return AppLocalizations::instance();
}

QString areaText(const QJsonValue &value)
{
    // Area ids are compared as text; callers read an empty text as a table without an area.
    return json::textFormOr(value);
}

int stageRank(WaiterLinePipeline stage)
{
    // The lowest rank is listed first: ready food waits for the waiter, served lines need nothing
    // more. A value outside the enum ranks like sent.
    switch (stage) {
    case WaiterLinePipeline::ready: return 0;
    case WaiterLinePipeline::preparing: return 1;
    case WaiterLinePipeline::sent: return 2;
    case WaiterLinePipeline::served: return 3;
    }
    return 2;
}

// Serve buttons: one per kitchen ticket with ready food, on its first ready row.
void placeServeButtons(QList<CardRow> &rows)
{
    // Expects rows in display order, so the button lands on the topmost ready row of its ticket.
    // Three ready rows of tickets 7, 7 and 9 get buttons on the first and the third. A ready row
    // without a ticket id gets none.
    QSet<qint64> served;
    for (CardRow &row : rows) {
        if (row.header || row.stage != WaiterLinePipeline::ready)
            continue;
        const std::optional<qint64> ticket = parseJsonIntOrNull(row.line.value(QLatin1String("kitchen_ticket_id")));
        if (!ticket || served.contains(*ticket))
            continue;
        served.insert(*ticket);
        row.serveButton = true;
    }
}

QList<qint64> deviceHeldTables(const QList<QJsonObject> &heldOrders)
{
    // A table may appear twice; the callers only ask whether it is in the list.
    QList<qint64> out;
    for (const QJsonObject &row : heldOrders)
        if (isDeviceHeld(row))
            if (const std::optional<qint64> table = idOf(row, QStringLiteral("table_id")))
                out << *table;
    return out;
}

// A line of a held order is held until the kitchen has a ticket for it,
// whatever status the server gave it when it was priced.
bool heldLine(const QJsonObject &line, bool heldOrder)
{
    return heldOrder && !parseJsonIntOrNull(line.value(QLatin1String("kitchen_ticket_id")));
}

CardRow lineRow(const QJsonObject &line, bool heldOrder)
{
    CardRow row;
    row.line = line;
    row.stage = mapOrderStatusToPipeline(line.value(QLatin1String("kitchen_status")));
    row.held = heldLine(line, heldOrder);
    return row;
}

} // namespace

QDateTime localCreatedAt(const QJsonValue &createdAt)
{
    // Empty or unreadable text gives an invalid QDateTime, so callers have to test isValid()
    // before they use the result.
    const QString text = json::textFormOr(createdAt).trimmed();
    if (text.isEmpty())
        return {};
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(text, Qt::ISODate);
    if (!at.isValid())
        return {};
    // A zone designator gives UTC or an offset: the screens count in local time.
    return at.timeSpec() == Qt::LocalTime ? at : at.toLocalTime();
}

QString seatedLabel(const QJsonValue &createdAt, const QDateTime &now)
{
    const QDateTime at = localCreatedAt(createdAt);
    // An unknown time gives an empty label, which the callers take as a reason to leave the entry
    // out.
    if (!at.isValid())
        return {};
    return staffAgeText(at, now, StaffAgeForm::daysWithoutEnd);
}

QString lowerText(const QJsonValue &value)
{
    return json::textFormOr(value).trimmed().toLower();
}

std::optional<qint64> idOf(const QJsonObject &map, const QString &key)
{
    // A missing or unreadable id is nullopt, not 0. Two empty optionals compare equal, so code
    // that compares ids must first make sure that one side holds a value; otherwise a row without
    // an id would match a missing user or table.
    return parseJsonIntOrNull(map.value(key));
}

// --- tables ---

WaiterTableStatus tableStatus(const QJsonObject &table, const QList<qint64> &billRequested)
{
    // A table without an id cannot be looked up among the bill requests, so its own status alone
    // decides.
    const std::optional<qint64> id = idOf(table);
    return parseWaiterTableStatus(table.value(QLatin1String("status")), id && billRequested.contains(*id));
}

QList<qint64> myTables(const QList<QJsonObject> &floorOrders, std::optional<qint64> userId)
{
    QList<qint64> out;
    // Past this check userId holds a value, so an order without a user_id cannot match it below.
    if (!userId)
        return out;
    for (const QJsonObject &order : floorOrders) {
        if (idOf(order, QStringLiteral("user_id")) != userId)
            continue;
        // Ended and paid orders no longer tie the waiter to the table. Another open order of the
        // same user still can, as each order is judged by itself.
        const QString status = lowerText(order.value(QLatin1String("status")));
        if (status == u"cancelled" || status == u"abandoned" || status == u"delivered")
            continue;
        if (isPaid(order))
            continue;
        const std::optional<qint64> table = idOf(order, QStringLiteral("table_id"));
        if (table && !out.contains(*table))
            out << *table;
    }
    return out;
}

QList<qint64> openTicketTables(const QList<QJsonObject> &floorOrders, const QList<QJsonObject> &heldOrders,
                               const QList<QJsonObject> &tables)
{
    // Gathers tables from open floor orders and from held orders, each table once, and then takes
    // out those whose own status says that nobody sits there.
    QList<qint64> out;
    auto add = [&out](const QJsonObject &row) {
        const std::optional<qint64> table = idOf(row, QStringLiteral("table_id"));
        if (table && !out.contains(*table))
            out << *table;
    };
    for (const QJsonObject &order : floorOrders) {
        const QString status = lowerText(order.value(QLatin1String("status")));
        if (status == u"delivered" || status == u"cancelled" || status == u"abandoned")
            continue;
        if (isPaid(order))
            continue;
        add(order);
    }
    for (const QJsonObject &held : heldOrders) {
        // Only a draft or a row without a status adds its table; other statuses are passed over.
        const QString status = lowerText(held.value(QLatin1String("status")));
        if (status == u"draft" || status.isEmpty())
            add(held);
    }
    // Tables with a local held order are exempt from the removal below, because such an order can
    // exist while the table's status still says available. Table 4, available with an unpaid floor
    // order, is removed; with a local held order as well it stays.
    const QList<qint64> deviceHeld = deviceHeldTables(heldOrders);
    // A free table's stale order is not a ticket to show.
    for (const QJsonObject &table : tables) {
        const std::optional<qint64> id = idOf(table);
        if (!id || !out.contains(*id) || deviceHeld.contains(*id))
            continue;
        // Read without the bill requests: what counts here is whether the table itself is free or
        // being cleaned.
        const WaiterTableStatus own = parseWaiterTableStatus(table.value(QLatin1String("status")));
        if (own == WaiterTableStatus::available || own == WaiterTableStatus::cleaning)
            out.removeAll(*id);
    }
    return out;
}

bool isDeviceHeld(const QJsonObject &row)
{
    return json::exactlyTrue(row.value(QLatin1String("is_local")));
}

QList<QJsonObject> deviceHeldOrders(const QList<QJsonObject> &heldOrders, const QList<QJsonObject> &tables)
{
    QList<QJsonObject> out;
    // Each row is copied, since a name may be written into it; the caller's list stays as it was.
    for (QJsonObject held : heldOrders) {
        if (!isDeviceHeld(held))
            continue;
        const std::optional<qint64> tableId = idOf(held, QStringLiteral("table_id"));
        // A name the row already has is kept. If no table matches, the row goes out without a name
        // rather than being dropped.
        if (tableId && json::textFormOr(held.value(QLatin1String("table_name"))).isEmpty()) {
            for (const QJsonObject &table : tables)
                if (idOf(table) == tableId)
                    held.insert(QStringLiteral("table_name"), tableDisplayName(table));
        }
        out << held;
    }
    return out;
}

QList<QJsonObject> tablesWithDeviceHeld(const QList<QJsonObject> &tables, const QList<QJsonObject> &heldOrders,
                                        std::optional<qint64> seatedHere)
{
    // The table in seatedHere is treated like one with a local held order: both have to show as
    // occupied even if the status in the list says otherwise.
    QList<qint64> held = deviceHeldTables(heldOrders);
    if (seatedHere)
        held << *seatedHere;
    if (held.isEmpty())
        return tables;
    QList<QJsonObject> out;
    out.reserve(tables.size());
    for (QJsonObject table : tables) {
        const std::optional<qint64> id = idOf(table);
        // Available, reserved and cleaning are replaced by occupied. Billing is left alone because
        // it says more than occupied, and that would be lost.
        const WaiterTableStatus own = parseWaiterTableStatus(table.value(QLatin1String("status")));
        if (id && held.contains(*id) && own != WaiterTableStatus::occupied && own != WaiterTableStatus::billing)
            table.insert(QStringLiteral("status"), QStringLiteral("occupied"));
        out << table;
    }
    return out;
}

std::array<int, 5> statusCounts(const QList<QJsonObject> &tables, const QList<qint64> &billRequested)
{
    // Indexed by the number of the enum value, so the values of WaiterTableStatus must stay within
    // 0 to 4, and the order of the result is that of the enum.
    std::array<int, 5> counts{};
    for (const QJsonObject &table : tables)
        ++counts[size_t(tableStatus(table, billRequested))];
    return counts;
}

bool tablePasses(const QJsonObject &table, const TablesFilter &filter, const QList<qint64> &billRequested,
                 const QList<qint64> &mine)
{
    // Every filter that is set has to pass, and one that is not set lets all tables through. The
    // status comes from the same tableStatus() that statusCounts() uses, so a count and the list
    // filtered by that status agree.
    if (filter.status && tableStatus(table, billRequested) != *filter.status)
        return false;
    if (filter.mine) {
        const std::optional<qint64> id = idOf(table);
        if (!id || !mine.contains(*id))
            return false;
    }
    if (filter.zone) {
        const QString area = areaText(table.value(QLatin1String("table_area_id")));
        // The zone "none" stands for tables without an area; any other value has to equal the
        // table's area id.
        if (*filter.zone == u"none" ? !area.isEmpty() : area != *filter.zone)
            return false;
    }
    const QString query = filter.search.trimmed().toLower();
    if (!query.isEmpty()) {
        // The search sees the stored name only, not the label that tableDisplayName() builds from
        // the id for a table without a name.
        const std::optional<QString> name = json::textForm(table.value(QLatin1String("name")));
        if (!name || !name->toLower().contains(query))
            return false;
    }
    return true;
}

QList<TableSection> tableSections(const QList<QJsonObject> &passing, const QList<QJsonObject> &areas,
                                  const TablesFilter &filter)
{
    const QString allTables = l10n()->waiterZoneAll();
    auto areaName = [&allTables](const QJsonObject &area) {
        return json::textForm(area.value(QLatin1String("name"))).value_or(allTables);
    };
    QList<TableSection> out;
    // Without a chosen zone the sections follow the order of areas, and the tables without an area
    // come last. Areas in which no table passed give no section, so no title stands above an empty
    // space.
    if (!filter.zone && !areas.isEmpty()) {
        for (const QJsonObject &area : areas) {
            TableSection section{areaName(area), {}};
            const QString id = areaText(area.value(QLatin1String("id")));
            for (const QJsonObject &table : passing)
                if (areaText(table.value(QLatin1String("table_area_id"))) == id)
                    section.tables << table;
            if (!section.tables.isEmpty())
                out << section;
        }
        TableSection other{l10n()->waiterZoneOther(), {}};
        for (const QJsonObject &table : passing)
            if (areaText(table.value(QLatin1String("table_area_id"))).isEmpty())
                other.tables << table;
        if (!other.tables.isEmpty())
            out << other;
        return out;
    }
    // Covers a chosen zone, and the case of no areas at all. The tables in passing were filtered
    // beforehand, so only the title is looked up here; a zone id that matches no area keeps the
    // title for all tables.
    TableSection one{allTables, passing};
    if (filter.zone && *filter.zone == u"none") {
        one.title = l10n()->waiterZoneOther();
    } else if (filter.zone) {
        for (const QJsonObject &area : areas) {
            if (areaText(area.value(QLatin1String("id"))) == *filter.zone) {
                one.title = areaName(area);
                break;
            }
        }
    }
    if (!one.tables.isEmpty())
        out << one;
    return out;
}

QString statusHint(WaiterTableStatus status, bool hasTicket)
{
    switch (status) {
    case WaiterTableStatus::available:
    case WaiterTableStatus::reserved: return l10n()->waiterActionSeat();
    case WaiterTableStatus::occupied: return l10n()->waiterActionOrder();
    // Billing without a ticket leaves no bill to open, so the hint says that the ticket is closed.
    case WaiterTableStatus::billing:
        return hasTicket ? l10n()->waiterActionBill()
                         : PosTranslationStore::text(k("waiterActionTicketClosed"), k("Ticket closed"));
    case WaiterTableStatus::cleaning: return l10n()->waiterActionClean();
    }
    return {};
}

QString tableDisplayName(const QJsonObject &table)
{
    if (const std::optional<QString> name = json::textForm(table.value(QLatin1String("name"))))
        return *name;
    // Without a name the label is built from the id, and without an id from an empty text.
    const std::optional<qint64> id = idOf(table);
    return l10n()->cartTableNamed(id ? QString::number(*id) : QString());
}

QVariantMap floorInfo(const QJsonObject &table, const std::optional<QJsonObject> &activeOrder,
                      const QString &currency, const QDateTime &now)
{
    const std::optional<qint64> capacity = parseJsonIntOrNull(table.value(QLatin1String("capacity")));
    // A key is added only when it has something to show, so the view can go by its presence.
    QVariantMap info;
    if (capacity)
        info.insert(k("capacity"), *capacity);
    if (!activeOrder)
        return info;
    // amount_due comes first, and total steps in only when it is absent. A due amount of 0
    // therefore gives no label instead of showing the full total of a settled order.
    const QJsonValue due = activeOrder->value(k("amount_due"));
    const double amount = parseJsonDouble(json::isAbsent(due) ? activeOrder->value(k("total")) : due);
    if (amount > 0)
        info.insert(k("amountLabel"), formatMoney(currency, amount));
    const QString seated = seatedLabel(activeOrder->value(k("created_at")), now);
    if (!seated.isEmpty())
        info.insert(k("seatedLabel"), seated);
    return info;
}

// --- table actions ---

QString tableActionName(TableAction action)
{
    // tableActionFromName() finds an action by comparing with these very strings, so a changed
    // name changes both directions at once, and two actions must not share one.
    switch (action) {
    case TableAction::seatGuests: return k("seatGuests");
    case TableAction::addMore: return k("addMore");
    case TableAction::viewBill: return k("viewBill");
    case TableAction::clearBillRequest: return k("clearBillRequest");
    case TableAction::markCleaning: return k("markCleaning");
    case TableAction::markAvailable: return k("markAvailable");
    case TableAction::markReserved: return k("markReserved");
    }
    return {};
}

std::optional<TableAction> tableActionFromName(const QString &name)
{
    // Lists every action by hand: one added to the enum but not here would have a name and still
    // not be found by it.
    for (TableAction a : {TableAction::seatGuests, TableAction::addMore, TableAction::viewBill,
                          TableAction::clearBillRequest, TableAction::markCleaning, TableAction::markAvailable,
                          TableAction::markReserved})
        if (tableActionName(a) == name)
            return a;
    return std::nullopt;
}

QList<TableActionChoice> actionsForStatus(WaiterTableStatus status, bool hasTicket, bool nothingSent)
{
    // All choices are built first and then picked by status. The order within each picked list
    // matters, since its first entry becomes the primary one.
    AppLocalizations *l = l10n();
    const TableActionChoice startSeat{TableAction::seatGuests, k("restaurant_menu"), l->waiterTableActionStartOrder(),
                                    l->waiterTableActionStartOrderHint()};
    // Reads the same as startSeat but carries addMore: the table is already occupied, so the
    // guests need no seating, only an order.
    const TableActionChoice startAdd{TableAction::addMore, k("restaurant_menu"), l->waiterTableActionStartOrder(),
                                   l->waiterTableActionStartOrderHint()};
    const TableActionChoice addMore{TableAction::addMore, k("add_circle_outline"), l->waiterAddMore(),
                                  l->waiterTableActionAddMoreHint()};
    const TableActionChoice requestBill{TableAction::viewBill, k("request_quote"), l->waiterRequestBill(),
                                      l->waiterTableActionRequestBillHint()};
    const TableActionChoice viewBill{TableAction::viewBill, k("receipt_long"), l->waiterTableActionViewBill(),
                                   l->waiterTableActionViewBillHint()};
    const TableActionChoice clearBill{TableAction::clearBillRequest, k("undo"), l->waiterTableActionClearBill(),
                                    l->waiterTableActionClearBillHint()};
    const TableActionChoice cleaning{TableAction::markCleaning, k("cleaning_services"),
                                   l->waiterTableActionMarkCleaning(), l->waiterTableActionMarkCleaningHint()};
    // freeTable, cancelReservation and readyToSeat all carry markAvailable; they differ in text
    // and icon, to fit the status the table comes from.
    const TableActionChoice freeTable{TableAction::markAvailable, k("event_available"), l->waiterTableActionFreeTable(),
                                    l->waiterTableActionFreeTableHint()};
    const TableActionChoice reserve{TableAction::markReserved, k("event_available"), l->waiterTableActionReserve(),
                                  l->waiterTableActionReserveHint()};
    const TableActionChoice cancelReservation{TableAction::markAvailable, k("event_busy"),
                                            l->waiterTableActionCancelReservation(),
                                            l->waiterTableActionCancelReservationHint()};
    const TableActionChoice readyToSeat{TableAction::markAvailable, k("check_circle"), l->waiterTableActionReadyToSeat(),
                                      l->waiterTableActionReadyToSeatHint()};
    QList<TableActionChoice> out;
    switch (status) {
    case WaiterTableStatus::available: out = {startSeat, reserve, cleaning}; break;
    // Without a ticket the table can get an order or be freed. With one, the bill can be asked for
    // only when nothingSent is false; until then adding more is the single choice.
    case WaiterTableStatus::occupied:
        out = !hasTicket ? QList{startAdd, freeTable} : nothingSent ? QList{addMore} : QList{addMore, requestBill};
        break;
    // With a ticket the bill leads and the request can be taken back; without one only cleaning
    // and freeing the table are left.
    case WaiterTableStatus::billing:
        out = hasTicket ? QList{viewBill, clearBill, addMore, cleaning} : QList{cleaning, freeTable};
        break;
    case WaiterTableStatus::reserved: out = {startSeat, cancelReservation}; break;
    case WaiterTableStatus::cleaning: out = {readyToSeat}; break;
    }
    // first() must not be called on an empty list, which a status outside the enum would leave
    // here.
    if (!out.isEmpty())
        out.first().primary = true;
    return out;
}

QString tableStatusHint(WaiterTableStatus status, bool hasTicket)
{
    AppLocalizations *l = l10n();
    // hasTicket changes the text for occupied and billing only, the same two statuses for which it
    // changes the choices in actionsForStatus().
    switch (status) {
    case WaiterTableStatus::available: return l->waiterTableStatusHintAvailable();
    case WaiterTableStatus::occupied:
        return hasTicket ? l->waiterTableStatusHintOccupied() : l->waiterTableStatusHintOccupiedEmpty();
    case WaiterTableStatus::billing:
        return hasTicket ? l->waiterTableStatusHintBilling() : l->waiterTableStatusHintBillingDone();
    case WaiterTableStatus::reserved: return l->waiterTableStatusHintReserved();
    case WaiterTableStatus::cleaning: return l->waiterTableStatusHintCleaning();
    }
    return {};
}

QColor primaryActionAccent(TableAction action, const QColor &statusAccent)
{
    // Colors are written as 0xAARRGGBB, with FF for opaque. addMore and markReserved have no color
    // of their own and take the accent of the table's status.
    switch (action) {
    case TableAction::viewBill:
    case TableAction::clearBillRequest: return QColor::fromRgba(0xFFD97706);
    case TableAction::markCleaning: return QColor::fromRgba(0xFF64748B);
    case TableAction::markAvailable:
    case TableAction::seatGuests: return QColor::fromRgba(0xFF10B981);
    default: return statusAccent;
    }
}

QVariantList tableMetaChips(const std::optional<QJsonObject> &order, std::optional<qint64> capacity,
                            const QString &currency, const QDateTime &now)
{
    // The chips show in the order they are added: order label, seats, items, amount, time,
    // captain. The seats stand between two parts that need an order, which is why order is tested
    // twice.
    QVariantList out;
    auto chip = [&out](const char *icon, const QString &text) {
        out << QVariantMap{{k("icon"), k(icon)}, {k("text"), text}};
    };
    if (order) {
        // The order number wins and the token only fills in for it; with neither, the chip is left
        // out.
        QString label = json::textFormOr(order->value(k("order_number")));
        if (label.isEmpty()) {
            const QString token = json::textFormOr(order->value(k("token")));
            if (!token.isEmpty())
                label = l10n()->waiterOrdersToken(token);
        }
        if (!label.isEmpty())
            chip("local_offer", label);
    }
    if (capacity)
        chip("groups", l10n()->waiterTableSeatsCount(*capacity));
    if (order) {
        // The item count and the amount are shown even when they are 0, unlike in floorInfo(),
        // which drops an amount of 0.
        chip("shopping_bag", itemsCountText(parseJsonInt(order->value(k("item_count")))));
        const QJsonValue due = order->value(k("amount_due"));
        chip("payments", formatMoney(currency, parseJsonDouble(json::isAbsent(due) ? order->value(k("total")) : due)));
        const QString seated = seatedLabel(order->value(k("created_at")), now);
        if (!seated.isEmpty())
            chip("schedule", seated);
        const QString captain = json::textFormOr(order->value(k("captain_name"))).trimmed();
        if (!captain.isEmpty())
            chip("room_service", captain);
    }
    return out;
}

// --- orders ---

bool billRequested(const QJsonObject &order)
{
    // Only a JSON true counts; a 1 or the text "true" does not.
    return order.value(QLatin1String("bill_requested")).isBool() && order.value(QLatin1String("bill_requested")).toBool();
}

bool isPaid(const QJsonObject &order)
{
    return lowerText(order.value(QLatin1String("payment_status"))) == u"paid";
}

bool isHeldOrder(const QJsonObject &order)
{
    const QString status = lowerText(order.value(QLatin1String("status")));
    return status == u"held" || status == u"parked" || status == u"draft";
}

int lineQuantity(const QJsonValue &quantity)
{
    // The cast cuts toward zero: 2.7 gives 2 and 0.5 gives 0. Text is read as a number, so " 3 "
    // gives 3, and only a missing or unreadable quantity becomes 1.
    if (quantity.isDouble())
        return int(quantity.toDouble());
    if (quantity.isString()) {
        bool ok = false;
        const double v = quantity.toString().trimmed().toDouble(&ok);
        return ok ? int(v) : 1;
    }
    return 1;
}

PipelineCounts pipelineCounts(const QJsonObject &order)
{
    // Counts from the most detailed source there is: the lines, else the kitchen tickets, else the
    // status of the order itself. Lines count by quantity, a ticket or a bare order as 1.
    PipelineCounts c;
    auto add = [&c](WaiterLinePipeline stage, int n) {
        switch (stage) {
        case WaiterLinePipeline::sent: c.sent += n; break;
        case WaiterLinePipeline::preparing: c.preparing += n; break;
        case WaiterLinePipeline::ready: c.ready += n; break;
        case WaiterLinePipeline::served: c.served += n; break;
        }
    };
    // Read for every order on every rebuild of the orders tab (several times):
    // the arrays are walked in place, not copied into lists of objects.
    const QJsonValue itemsValue = order.value(QLatin1String("items"));
    const QJsonValue ticketsValue = order.value(QLatin1String("kitchen_tickets"));
    const QJsonArray items = itemsValue.isArray() ? itemsValue.toArray() : QJsonArray();
    const QJsonArray tickets = ticketsValue.isArray() ? ticketsValue.toArray() : QJsonArray();
    // Entries that are no objects are ignored, so a list such as [null] counts as having no lines.
    const auto hasObject = [](const QJsonArray &list) {
        return std::any_of(list.begin(), list.end(), [](const QJsonValueConstRef &entry) { return entry.isObject(); });
    };
    const bool anyItem = hasObject(items);
    const bool anyTicket = hasObject(tickets);
    const bool held = isHeldOrder(order);
    // A held order without content counts as one held item. With all counts at 0 its card would
    // claim to wait for the kitchen.
    if (held && !anyItem && !anyTicket) {
        c.held = 1;
        return c;
    }
    if (!anyItem && !anyTicket) {
        add(mapOrderStatusToPipeline(order.value(QLatin1String("status"))), 1);
        return c;
    }
    if (anyItem) {
        for (const QJsonValueConstRef entry : items) {
            if (!entry.isObject())
                continue;
            const QJsonObject line = entry.toObject();
            // Asked before kitchen_status is read: a line still held goes into held alone and into
            // none of the kitchen stages.
            if (heldLine(line, held)) {
                c.held += lineQuantity(line.value(QLatin1String("quantity")));
                continue;
            }
            // A line without a kitchen status takes over the status of the order, but only if it
            // has a kitchen ticket. Without one it gets a null status, so that the order's
            // progress is not credited to food the kitchen was never given.
            QJsonValue status = line.value(QLatin1String("kitchen_status"));
            if (json::textFormOr(status).trimmed().isEmpty())
                status = idOf(line, QStringLiteral("kitchen_ticket_id")) ? order.value(QLatin1String("status")) : QJsonValue();
            add(mapOrderStatusToPipeline(status), lineQuantity(line.value(QLatin1String("quantity"))));
        }
    } else {
        for (const QJsonValueConstRef entry : tickets) {
            if (entry.isObject())
                add(mapOrderStatusToPipeline(entry.toObject().value(QLatin1String("status"))), 1);
        }
    }
    // Runs only when the lines show nothing ready, and counts tickets, not portions. Three single
    // lines in preparation on one ready ticket give preparing 3 and ready 1, so the counts may add
    // up to more than the items.
    if (c.ready == 0 && anyTicket) {
        // Lines may lag behind a ticket the kitchen marked ready.
        int ready = 0;
        for (const QJsonValueConstRef entry : tickets)
            if (entry.isObject()
                && mapOrderStatusToPipeline(entry.toObject().value(QLatin1String("status"))) == WaiterLinePipeline::ready)
                ++ready;
        if (ready > 0)
            c.ready = ready;
    }
    return c;
}

QList<QJsonObject> sortedOrders(const QList<QJsonObject> &orders)
{
    struct Keyed
    {
        QJsonObject order;
        bool bill;
        PipelineCounts counts;
        QString created;
    };
    // The keys are worked out once per order, because pipelineCounts() walks the arrays and the
    // sort compares each order several times.
    QList<Keyed> keyed;
    keyed.reserve(orders.size());
    for (const QJsonObject &o : orders)
        keyed << Keyed{o, billRequested(o), pipelineCounts(o), json::textFormOr(o.value(QLatin1String("created_at")))};
    // A requested bill goes first, then more ready items, then more in preparation, then the later
    // created_at. An order with 2 ready items stands above one with 1 ready and 5 in preparation.
    // The times are compared as text, which follows the clock as long as they share one format and
    // zone. Full ties keep the order they came in.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.bill != b.bill)
            return a.bill;
        if (a.counts.ready != b.counts.ready)
            return a.counts.ready > b.counts.ready;
        if (a.counts.preparing != b.counts.preparing)
            return a.counts.preparing > b.counts.preparing;
        return a.created > b.created;
    });
    QList<QJsonObject> out;
    out.reserve(keyed.size());
    for (const Keyed &e : keyed)
        out << e.order;
    return out;
}

bool ordersFilterPasses(const QJsonObject &order, OrdersFilter filter, std::optional<qint64> userId)
{
    // ordersFilterCounts() repeats these tests, so a change has to be made in both, or a count
    // will not agree with its list.
    switch (filter) {
    case OrdersFilter::all: return true;
    case OrdersFilter::billing: return billRequested(order);
    case OrdersFilter::ready: return pipelineCounts(order).ready >= 1;
    case OrdersFilter::preparing: return pipelineCounts(order).preparing >= 1;
    // The test of userId comes first because an empty userId would equal the missing user_id of an
    // order.
    case OrdersFilter::mine: return userId && idOf(order, QStringLiteral("user_id")) == userId;
    }
    return true;
}

bool ordersQueryMatches(const QJsonObject &order, const QString &query)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return true;
    // One field that contains the query is enough, wherever it stands in the text: "12" also finds
    // order number 3120.
    for (const char *key : {"table_name", "order_number", "token", "captain_name"})
        if (json::textFormOr(order.value(QLatin1String(key))).toLower().contains(q))
            return true;
    return false;
}

std::array<int, 5> ordersFilterCounts(const QList<QJsonObject> &sorted, std::optional<qint64> userId)
{
    // Indexed by the number of the enum value, so those of OrdersFilter must stay within 0 to 4.
    // An order may add to several counts, which therefore need not sum up to the count for all.
    std::array<int, 5> counts{};
    for (const QJsonObject &order : sorted) {
        // Taken once per order and used for two filters; going through ordersFilterPasses() would
        // walk the lines again for each of them.
        const PipelineCounts c = pipelineCounts(order);
        ++counts[size_t(OrdersFilter::all)];
        counts[size_t(OrdersFilter::preparing)] += c.preparing >= 1;
        counts[size_t(OrdersFilter::ready)] += c.ready >= 1;
        counts[size_t(OrdersFilter::billing)] += billRequested(order);
        counts[size_t(OrdersFilter::mine)] += userId && idOf(order, QStringLiteral("user_id")) == userId;
    }
    return counts;
}

// --- order card ---

QString cardStatusLabel(const PipelineCounts &c, bool bill)
{
    // The first match wins, so a requested bill hides even ready food in the label.
    if (bill)
        return l10n()->waiterCardBillPending();
    if (c.ready >= 1)
        return l10n()->waiterCardNeedsYou();
    // Held shows only while nothing is with the kitchen: held 2 and served 3 gives held, but held
    // 2 and sent 1 falls through to waiting for the kitchen, as do counts that are all 0.
    if (c.held > 0 && c.preparing < 1 && c.sent < 1)
        return l10n()->waiterCardHeld();
    if (c.preparing < 1 && c.sent < 1 && c.served > 0)
        return l10n()->waiterCardDelivered();
    return l10n()->waiterCardWaitingKitchen();
}

QColor cardAccent(const PipelineCounts &c, bool bill)
{
    if (bill)
        return QColor::fromRgba(0xFFD97706);
    if (c.ready > 0)
        return QColor::fromRgba(0xFF059669);
    // Preparing has a color of its own here, though cardStatusLabel() gives it the same text as
    // sent lines.
    if (c.preparing >= 1)
        return QColor::fromRgba(0xFFD97706);
    // Bill, ready and preparing are ruled out by now, so only sent lines can keep a held order
    // from this color.
    if (c.held > 0 && c.sent == 0)
        return QColor::fromRgba(0xFFB45309);
    if (c.served < 1 || c.sent != 0)
        return QColor::fromRgba(0xFF64748B);
    // Reached only when there are served lines and nothing is held, sent, in preparation or ready.
    return QColor::fromRgba(0xFFFF6200);
}

QList<QJsonObject> linesNewestFirst(const QList<QJsonObject> &input)
{
    struct Keyed
    {
        int rank;
        qint64 round;
        qint64 id;
        // Points into the caller's list, so that sorting moves small keys and not whole objects;
        // the list has to stay unchanged until the result is copied out.
        const QJsonObject *line;
    };
    QList<Keyed> keyed;
    keyed.reserve(input.size());
    for (const QJsonObject &line : input)
        keyed << Keyed{stageRank(mapOrderStatusToPipeline(line.value(QLatin1String("kitchen_status")))),
                       parseJsonIntOrNull(line.value(QLatin1String("kot_round"))).value_or(0), idOf(line).value_or(0), &line};
    // The stage outweighs the round: a ready line of round 1 comes before a line of round 3 in
    // preparation. Within a stage the later round leads, then the higher id. A missing round or id
    // counts as 0 and so comes after the positive ones.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.rank != b.rank)
            return a.rank < b.rank;
        if (a.round != b.round)
            return a.round > b.round;
        return a.id > b.id;
    });
    QList<QJsonObject> out;
    out.reserve(keyed.size());
    for (const Keyed &e : keyed)
        out << *e.line;
    return out;
}

QString lineDetail(const QJsonObject &line)
{
    // Joins size, options and quoted note and leaves out what is empty, so a line may read: Large
    // · 2× Cheese, Olives · “no salt”. The result is empty when none of the three is there.
    QStringList parts;
    const QString size = json::textFormOr(line.value(QLatin1String("variant_name"))).trimmed();
    if (!size.isEmpty())
        parts << size;
    QStringList options;
    // toArray() gives an empty array for anything that is no array, so a line without modifiers
    // needs no check of its own.
    for (const QJsonValueConstRef entry : line.value(QLatin1String("modifiers")).toArray()) {
        QString name;
        // An option may be an object or a plain string. Other entries leave the name empty and are
        // skipped, which keeps stray commas out of the list.
        if (entry.isObject()) {
            const QJsonObject option = entry.toObject();
            name = json::textFormOr(option.value(QLatin1String("name"))).trimmed();
            if (name.isEmpty())
                name = json::textFormOr(option.value(QLatin1String("option_name"))).trimmed();
            // A missing quantity reads as 1, and the count is shown only above 1.
            const int count = lineQuantity(option.value(QLatin1String("quantity")));
            if (!name.isEmpty() && count > 1)
                name = QString::number(count) + QStringLiteral("× ") + name;
        } else if (entry.isString()) {
            name = entry.toString().trimmed();
        }
        if (!name.isEmpty())
            options << name;
    }
    if (!options.isEmpty())
        parts << options.join(QStringLiteral(", "));
    const QString note = json::textFormOr(line.value(QLatin1String("notes"))).trimmed();
    if (!note.isEmpty())
        parts << QStringLiteral("“") + note + QStringLiteral("”");
    return parts.join(QStringLiteral(" · "));
}

QList<CardRow> fullTicketRows(const QList<QJsonObject> &input, bool heldOrder)
{
    const QList<QJsonObject> sorted = linesNewestFirst(input);
    // Collects the distinct rounds first, because whether headers are needed depends on all lines.
    // A line without a round counts as round 1 here.
    QSet<qint64> rounds;
    for (const QJsonObject &line : sorted)
        rounds.insert(parseJsonIntOrNull(line.value(QLatin1String("kot_round"))).value_or(1));
    // A ticket that has only round 1 needs no headers. Rounds 1 and 2 get them, and so does round
    // 2 alone, since it tells that the lines are a later addition.
    const bool headers = rounds.size() >= 2 || (rounds.size() == 1 && *rounds.begin() > 1);
    QList<CardRow> rows;
    std::optional<qint64> lastHeader;
    for (const QJsonObject &line : sorted) {
        const qint64 round = parseJsonIntOrNull(line.value(QLatin1String("kot_round"))).value_or(1);
        // A header goes wherever the round differs from that of the line above; lastHeader starts
        // out empty, so the first line gets one too. Because the lines are sorted by stage first,
        // a round can have several headers: ready lines of rounds 2 and 1 followed by a sent line
        // of round 2 give the headers 2, 1, 2.
        if (headers && lastHeader != round) {
            CardRow header;
            header.header = true;
            header.round = int(round);
            rows << header;
            lastHeader = round;
        }
        CardRow row = lineRow(line, heldOrder);
        row.round = int(round);
        rows << row;
    }
    // Comes last, since the buttons depend on the final order of the rows.
    placeServeButtons(rows);
    return rows;
}

QList<CardRow> previewRows(const QList<QJsonObject> &input, bool heldOrder)
{
    const QList<QJsonObject> sorted = linesNewestFirst(input);
    QList<CardRow> rows;
    // Ready lines are sorted to the front, so they are the first to get one of the three places.
    // previewMoreText() starts counting at index 3, and both limits have to change together.
    for (int i = 0; i < sorted.size() && i < 3; ++i)
        rows << lineRow(sorted.at(i), heldOrder);
    // Works on the shortened list: a ticket whose ready lines all come after the third gets no
    // button in the preview.
    placeServeButtons(rows);
    return rows;
}

QString previewMoreText(const QList<QJsonObject> &input, bool *ready)
{
    const QList<QJsonObject> sorted = linesNewestFirst(input);
    // Ready food among the hidden lines takes precedence over the plain number of hidden lines. It
    // is counted in portions: of five lines, four ready with quantity 2 each and one sent, the
    // fourth and fifth are hidden and the text speaks of 2 ready. Five sent lines give 2 more
    // items.
    int hiddenReady = 0;
    for (int i = 3; i < sorted.size(); ++i)
        if (mapOrderStatusToPipeline(sorted.at(i).value(QLatin1String("kitchen_status"))) == WaiterLinePipeline::ready)
            hiddenReady += lineQuantity(sorted.at(i).value(QLatin1String("quantity")));
    // The output pointer is optional. It is written on each call that passes one, also when the
    // returned text is empty.
    if (ready)
        *ready = hiddenReady >= 1;
    if (hiddenReady >= 1)
        return l10n()->waiterCardMoreReady(hiddenReady);
    if (sorted.size() > 3)
        return l10n()->waiterOrdersMoreItems(sorted.size() - 3);
    return {};
}

QString itemsCountText(qint64 count)
{
    // Only exactly 1 takes the singular text; 0 goes with the larger counts.
    return count == 1 ? l10n()->ordersItemCount(count) : l10n()->waiterItemsCount(count);
}

QString markServedToast(qint64 marked)
{
    // A count of 0 also gets the text without a number.
    return marked <= 1 ? l10n()->waiterMarkServedDone() : l10n()->waiterMarkServedDoneCount(marked);
}

// --- bill ---

BillValues billValues(const std::optional<QJsonObject> &maybeOrder)
{
    // No order is treated as an empty object, so all sums still run, and the subtitle ends up
    // saying that there is no ticket.
    const QJsonObject order = maybeOrder.value_or(QJsonObject());
    // Adds up the rates of taxes marked as included: two included ones of 5 and 8 give 13, and a
    // tax not marked so adds nothing. The subtotal and the discount go through exclusiveAmount()
    // with this same rate, so that both stand on one basis.
    double rate = 0;
    for (const QJsonObject &tax : json::objectElements(order.value(QLatin1String("tax_breakdown")))) {
        const double r = parseJsonDouble(tax.value(QLatin1String("rate")));
        if (json::exactlyTrue(tax.value(QLatin1String("included"))) && r > 0)
            rate += r;
    }
    const double subtotal = parseJsonDouble(order.value(QLatin1String("subtotal")));
    const double total = parseJsonDouble(order.value(QLatin1String("total")));
    const double due = order.contains(k("amount_due")) ? parseJsonDouble(order.value(QLatin1String("amount_due"))) : total;
    BillValues v;
    v.subtotal = exclusiveAmount(subtotal, rate);
    // The server's own discount when it gives one; else whatever brings the subtotal down to the total.
    const QJsonValue discount = order.value(QLatin1String("discount"));
    // A given discount counts even when it is 0, and a negative one becomes 0. With none given, a
    // subtotal of 100 and a total of 90 give 10 before the rate is applied; a total at or above
    // the subtotal gives none.
    if (discount.isDouble() || discount.isString())
        v.discount = exclusiveAmount(std::max(0.0, parseJsonDouble(discount)), rate);
    else
        v.discount = subtotal > 0 && subtotal > total ? exclusiveAmount(subtotal - total, rate) : 0;
    const double service = parseJsonDouble(order.value(QLatin1String("service_charge")));
    // An amount up to 0.004 would round to 0.00 at two decimals, so it gets no row.
    if (service > 0.004)
        v.charges << BillCharge{QString(), service};
    for (const QJsonObject &charge : json::objectElements(order.value(QLatin1String("extra_charges")))) {
        const double amount = parseJsonDouble(charge.value(QLatin1String("amount")));
        // Measured by its size without the sign, so a negative extra charge that lowers the bill
        // keeps its row.
        if (std::abs(amount) > 0.004)
            v.charges << BillCharge{json::textFormOr(charge.value(QLatin1String("label"))).trimmed(), amount};
    }
    v.tax = parseJsonDouble(order.value(QLatin1String("tax")));
    // Adds up the rows as the bill lists them; a negative tax is left out because totalsRows()
    // gives it no row. With a rate of 0, a subtotal of 100, discount of 10, tax of 9 and charge of
    // 5 give 104, so a total of 106 leaves 2 for v.other. Differences below 0.01 are taken as
    // rounding.
    double lines = v.subtotal - v.discount + std::max(0.0, v.tax);
    for (const BillCharge &charge : std::as_const(v.charges))
        lines += charge.amount;
    // Lines the server keeps that the bill does not name still show, so the rows add up.
    if (total > 0 && std::abs(total - lines) >= 0.01)
        v.other = roundMoney(total - lines);
    // Only money the server says was paid; the gap between total and due is no
    // payment when the server's due lags behind a new round.
    const QJsonValue paid = order.value(QLatin1String("amount_paid"));
    // amount_paid decides when it is there; the gap between total and due is used only when it is
    // absent.
    const double taken = json::isAbsent(paid) ? total - due : parseJsonDouble(paid);
    // With total 100, due 60 and amount_paid 40 this gives 40. The payment is capped at the total,
    // so the row cannot show more than the bill came to.
    v.paid = due > 0 && taken > 0.004 ? roundMoney(std::min(taken, total)) : 0;
    // Depends on due above 0 just as v.paid does. With nothing due, the bill shows its full total
    // and no paid row; with a part still due, it shows that part below the payment.
    v.total = due > 0 ? due : total;
    const QString number = json::textFormOr(order.value(QLatin1String("order_number")));
    const QString token = json::textFormOr(order.value(QLatin1String("token")));
    v.subtitle = !number.isEmpty() ? number
                 : !token.isEmpty() ? l10n()->waiterOrdersToken(token)
                                    : l10n()->waiterBillNoTicket();
    return v;
}

QString billSplitHint(const QJsonObject &order)
{
    // A missing request reads as an empty object, whose empty mode leads to the plain hint, as an
    // unknown mode does.
    const QJsonObject request = order.value(QLatin1String("bill_request")).toObject();
    const QString mode = json::textFormOr(request.value(QLatin1String("mode")));
    const QString note = json::textFormOr(request.value(QLatin1String("note")));
    QString hint;
    // A missing number of parts counts as 2, the least that the bill dialog can send.
    if (mode == u"equal")
        hint = l10n()->registerSplitBillEqualHint(parseJsonIntOrNull(request.value(QLatin1String("parts"))).value_or(2));
    else if (mode == u"items")
        hint = l10n()->registerSplitBillItemsHint();
    else
        hint = l10n()->waiterBillAlreadyRequestedHint();
    // The note follows whichever hint was chosen, so it also shows when the mode is unknown.
    if (!note.isEmpty())
        hint += k(" · ") + note;
    return hint;
}

} // namespace waiter
