/*
 * Turns kitchen JSON into stations, tickets and a board of four status lists, and keeps tickets by
 * lane key. KitchenBoardOrder::fromJson() reads one ticket, turning to its nested "order" object
 * for the lines, type, source and payment values when the ticket itself lacks them. Badly shaped
 * lists are read as empty, while a branch or restaurant of the wrong kind makes the bootstrap
 * throw. The status words are matched exactly, and parseKitchenBoard(), forStatus() and listFor()
 * must agree on them.
 */
#include "models/kitchen_models.h"

#include <QJsonArray>
#include <QTimeZone>

#include "utils/json_utils.h"

namespace {

// Latin-1 views: the readers run over every ticket of every poll.
QLatin1StringView key(const char *name)
{
    // The view does not copy the characters, so the name must outlive it; the string literals
    // passed in this code do.
    return QLatin1StringView(name);
}

std::optional<QString> text(const QJsonObject &json, const char *name)
{
    return json::textForm(json.value(key(name)));
}

// The first value whose text is not blank, trimmed: the ticket's keys in
// order, then the nested order's. Looked up one at a time, as most tickets
// answer at the first key.
std::optional<QString> firstText(const QJsonObject &ticket, const QJsonObject &nested,
                                 std::initializer_list<const char *> names)
{
    // The ticket's keys are all tried before the nested order's, so a ticket's "order_type" wins
    // over a nested "type" even though "type" comes first in the names.
    for (const QJsonObject *source : {&ticket, &nested}) {
        for (const char *name : names) {
            if (const std::optional<QString> trimmed = json::trimmedTextForm(source->value(key(name))))
                return trimmed;
        }
    }
    return std::nullopt;
}

std::optional<QDateTime> parseDate(const QJsonValue &value)
{
    const std::optional<QString> raw = json::textForm(value);
    if (!raw)
        return std::nullopt;
    const QString trimmed = raw->trimmed();
    // Takes times with or without milliseconds; a text with no offset is read as local time.
    QDateTime parsed = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!parsed.isValid()) {
        // Falls back to the day alone when the whole text is no valid date and time. The day
        // starts at local midnight, so its UTC form can lie on the day before: at UTC+2 it is
        // 22:00 of the previous day.
        const QDate day = QDate::fromString(trimmed, Qt::ISODate);
        if (day.isValid())
            parsed = day.startOfDay();
    }
    if (!parsed.isValid())
        return std::nullopt;
    // Held as UTC: the board sorts and compares these often, and a local time
    // would be converted again at every comparison.
    return parsed.toUTC();
}

// The first of the keys whose value is not null; a value that is not a list
// ends the search with no lines.
QList<KitchenBoardItem> ticketItems(const QJsonObject &ticket, const QJsonObject &nested)
{
    for (const QJsonObject *source : {&ticket, &nested}) {
        for (const char *name : {"order_items", "orderItems"}) {
            const QJsonValue value = source->value(key(name));
            if (json::isAbsent(value))
                continue;
            // An empty list ends the search as well: a ticket with "order_items": [] has no lines
            // even when the nested order lists some. Only a null or missing value moves on to the
            // next key.
            if (!value.isArray())
                return {};
            return json::objectListSkipping<KitchenBoardItem>(value.toArray());
        }
    }
    return {};
}

// Null and missing both pass; a value of another kind, such as a string or a list, throws with the
// key in the message.
void requireObjectOrAbsent(const QJsonObject &json, const char *name)
{
    const QJsonValue value = json.value(key(name));
    if (!json::isAbsent(value) && !value.isObject())
        throw JsonFormatError(QStringLiteral("Expected an object for \"%1\"").arg(QLatin1StringView(name)));
}

QList<KitchenBoardOrder> ticketList(const QJsonObject &byStatus, const char *name)
{
    const QJsonValue value = byStatus.value(key(name));
    return value.isArray() ? json::objectListSkipping<KitchenBoardOrder>(value.toArray()) : QList<KitchenBoardOrder>();
}

} // namespace

QString KitchenStation::label() const
{
    // A counter name of spaces only counts as none. The fallback name is returned as stored,
    // without trimming.
    const QString counter = counterName.value_or(QString()).trimmed();
    return counter.isEmpty() ? name : counter;
}

KitchenStation KitchenStation::fromJson(const QJsonObject &json)
{
    KitchenStation station;
    station.id = parseJsonInt(json.value(key("id")), 0);
    station.name = text(json, "name").value_or(QString());
    station.counterName = text(json, "counter_name");
    return station;
}

KitchenBootstrap KitchenBootstrap::fromJson(const QJsonObject &json)
{
    // Checked before anything is read, so a wrong branch or restaurant fails the whole bootstrap,
    // whereas a "kitchens" value that is not a list just leaves the stations as they start.
    requireObjectOrAbsent(json, "branch");
    requireObjectOrAbsent(json, "restaurant");
    KitchenBootstrap bootstrap;
    const QJsonValue kitchens = json.value(key("kitchens"));
    if (kitchens.isArray())
        bootstrap.kitchens = json::objectListSkipping<KitchenStation>(kitchens.toArray());
    bootstrap.queueRequired = parseJsonBool(json.value(key("queue_required")), false);
    const QJsonValue branch = json.value(key("branch"));
    if (branch.isObject())
        bootstrap.branchName = json::textForm(branch.toObject().value(key("name")));
    const QJsonValue restaurant = json.value(key("restaurant"));
    if (restaurant.isObject()) {
        const QString currency = json::textFormOr(restaurant.toObject().value(key("default_currency"))).trimmed();
        // A missing or blank currency keeps the value a new KitchenBootstrap starts with.
        if (!currency.isEmpty())
            bootstrap.currency = currency;
    }
    return bootstrap;
}

// The status is replaced as given: passing nullopt clears it and does not mean "keep", unlike the
// optional arguments of CartLine::copyWith().
KitchenBoardItem KitchenBoardItem::copyWith(const std::optional<QString> &status) const
{
    KitchenBoardItem copy = *this;
    copy.kitchenStatus = status;
    return copy;
}

KitchenBoardItem KitchenBoardItem::fromJson(const QJsonObject &json)
{
    KitchenBoardItem item;
    item.id = parseJsonInt(json.value(key("id")), 0);
    item.menuItemName = text(json, "menu_item_name").value_or(QString());
    // A line sent without a quantity counts as one.
    item.quantity = parseJsonInt(json.value(key("quantity")), 1);
    item.variantName = text(json, "variant_name");
    item.notes = text(json, "notes");
    item.kitchenCounterName = text(json, "kitchen_counter_name");
    item.kitchenStatus = text(json, "kitchen_status");
    const QJsonValue modifiers = json.value(key("modifiers"));
    if (modifiers.isArray()) {
        for (const QJsonValue &element : modifiers.toArray()) {
            if (!element.isObject())
                continue;
            const QJsonObject modifier = element.toObject();
            const QString option = json::textFormOr(modifier.value(key("option_name"))).trimmed();
            const QString group = json::textFormOr(modifier.value(key("modifier_name"))).trimmed();
            // Group "Size" with option "Large" shows as "Size: Large"; when one of the two is
            // blank the other stands alone, and when both are blank nothing is added.
            const QString shown = option.isEmpty() ? group : group.isEmpty() ? option : group + QStringLiteral(": ") + option;
            if (!shown.isEmpty())
                item.modifiers.append(shown);
        }
    }
    return item;
}

// Ticket ids decide only when both sides have one above 0; otherwise the order ids do. Tickets 7
// and 8 of order 3 differ, yet each matches an entry of order 3 with no ticket id. Two entries
// that match a third may therefore differ from each other, so this does not serve as an equality
// for grouping or hashing.
bool KitchenBoardOrder::isSameTicket(const KitchenBoardOrder &other) const
{
    if (kitchenTicketId > 0 && other.kitchenTicketId > 0)
        return kitchenTicketId == other.kitchenTicketId;
    return id == other.id;
}

KitchenBoardOrder KitchenBoardOrder::copyWith(const QString &newStatus, const QList<KitchenBoardItem> &newItems) const
{
    KitchenBoardOrder copy = *this;
    copy.status = newStatus;
    copy.items = newItems;
    return copy;
}

KitchenBoardOrder KitchenBoardOrder::fromJson(const QJsonObject &json)
{
    const QJsonValue nestedValue = json.value(key("order"));
    // An empty object stands in for a missing order, so the lookups below find nothing in it and
    // need no check of their own.
    const QJsonObject nested = nestedValue.isObject() ? nestedValue.toObject() : QJsonObject();
    KitchenBoardOrder order;
    order.id = parseJsonInt(json.value(key("id")), 0);
    order.kitchenTicketId = parseJsonInt(json.value(key("kitchen_ticket_id")), 0);
    // A ticket without a status counts as pending. The nested order's status is not consulted, as
    // it is not for the ids, names and dates.
    order.status = text(json, "status").value_or(QStringLiteral("pending"));
    order.orderNumber = text(json, "order_number").value_or(QString());
    order.kotRound = parseJsonInt(json.value(key("kot_round")), 1);
    order.kitchenPriority = parseJsonInt(json.value(key("kitchen_priority")), 0);
    order.items = ticketItems(json, nested);
    order.token = text(json, "token");
    order.orderType = firstText(json, nested, {"type", "order_type", "orderType"});
    order.source = firstText(json, nested, {"source", "order_source", "orderSource", "channel"});
    order.tableName = text(json, "table_name");
    order.customerName = text(json, "customer_name");
    order.customerAddress = text(json, "customer_address");
    order.notes = text(json, "notes");
    order.kitchenName = text(json, "kitchen_name");
    order.createdAt = parseDate(json.value(key("created_at")));
    order.preparingStartedAt = parseDate(json.value(key("preparing_started_at")));
    for (const char *name : {"payment_status", "amount_due", "total", "amount_paid"}) {
        // Presence decides here, not the value: a ticket with "total": null hides a nested total
        // of 12, and the null is then dropped. The line search in ticketItems() differs, since it
        // passes over nulls.
        const QJsonValue value = json.contains(key(name)) ? json.value(key(name)) : nested.value(key(name));
        // Only real values are stored, so a key found in payment was sent with a value.
        if (!value.isUndefined() && !value.isNull())
            order.payment.insert(key(name), value);
    }
    return order;
}

const QList<KitchenBoardOrder> &KitchenBoard::forStatus(const QString &status) const
{
    // Static so that the reference returned for an unknown status stays valid after the call. The
    // other references point into this board and last only as long as it does.
    static const QList<KitchenBoardOrder> none;
    if (status == u"pending")
        return pending;
    if (status == u"confirmed")
        return confirmed;
    if (status == u"preparing")
        return preparing;
    if (status == u"ready")
        return ready;
    return none;
}

// Hands out the board's own list so that the caller can change it in place. An unknown status
// gives nullptr, where forStatus() gives an empty list, so the result must be checked before use.
QList<KitchenBoardOrder> *KitchenBoard::listFor(const QString &status)
{
    if (status == u"pending")
        return &pending;
    if (status == u"confirmed")
        return &confirmed;
    if (status == u"preparing")
        return &preparing;
    if (status == u"ready")
        return &ready;
    return nullptr;
}

KitchenBoard parseKitchenBoard(const std::optional<QJsonObject> &ordersByStatus)
{
    KitchenBoard board;
    if (!ordersByStatus)
        return board;
    // The list a ticket arrives in decides its place, not its own status field: one marked "ready"
    // inside "pending" lands in pending.
    board.pending = ticketList(*ordersByStatus, "pending");
    board.confirmed = ticketList(*ordersByStatus, "confirmed");
    board.preparing = ticketList(*ordersByStatus, "preparing");
    board.ready = ticketList(*ordersByStatus, "ready");
    return board;
}

// Replaces the tickets of a known key where it stands and appends a new key at the end. Keys thus
// stay unique and in order of first insertion: inserting A, B and then A again leaves A, B with
// A's newer tickets.
void KitchenLaneMap::insert(const QString &laneKey, QList<KitchenBoardOrder> orders)
{
    for (KitchenLaneTickets &entry : m_entries) {
        if (entry.key == laneKey) {
            entry.orders = std::move(orders);
            return;
        }
    }
    m_entries.append(KitchenLaneTickets{laneKey, std::move(orders)});
}

bool KitchenLaneMap::contains(const QString &laneKey) const
{
    for (const KitchenLaneTickets &entry : m_entries) {
        if (entry.key == laneKey)
            return true;
    }
    return false;
}

// An unknown key and a lane without tickets both give an empty list; contains() tells them apart.
// The result is a copy, so changing it leaves the map as it was.
QList<KitchenBoardOrder> KitchenLaneMap::value(const QString &laneKey) const
{
    for (const KitchenLaneTickets &entry : m_entries) {
        if (entry.key == laneKey)
            return entry.orders;
    }
    return {};
}

// The keys come in the order the entries are held, not sorted.
QStringList KitchenLaneMap::keys() const
{
    QStringList out;
    for (const KitchenLaneTickets &entry : m_entries)
        out.append(entry.key);
    return out;
}
