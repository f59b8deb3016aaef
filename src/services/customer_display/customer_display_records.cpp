/*
 * Turns the server's replies into orders, a cart and the board snapshot. Small helpers look a
 * value up under several spellings and hand back "absent" or an empty container, so the readers
 * above them run through without special cases. CustomerBoardSnapshot::fromReply unwraps the
 * reply, gathers the preparing and ready groups, merges them with any general order lists by
 * status, and finally has CustomerCart::fromReply read the cart from the same reply. Orders that
 * turn up in several groups are merged by deduplicated, where the later copy's content wins.
 */
#include "services/customer_display/customer_display_records.h"

#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSet>

#include "utils/json_utils.h"

namespace {

using json::exactlyTrue;
using json::objectElements;
using json::textForm;
using json::trimmedTextForm;

// The value at a key or a dotted path; absent when a step is missing, null or
// not an object.
QJsonValue at(const QJsonObject &source, const QString &path)
{
    // A plain key is a path of one step. For "restaurant.name" the first step must give an object,
    // and a null on the way counts as absent so that first() moves on to the next spelling.
    const QStringList steps = path.split(u'.');
    QJsonValue current = source;
    for (const QString &step : steps) {
        if (!current.isObject())
            return QJsonValue(QJsonValue::Undefined);
        current = current.toObject().value(step);
        if (current.isUndefined() || current.isNull())
            return QJsonValue(QJsonValue::Undefined);
    }
    return current;
}

// The first present value (even a blank one).
QJsonValue first(const QJsonObject &source, std::initializer_list<const char *> paths)
{
    // The order of the paths is their priority. A blank string counts as present and stops the
    // search, so a later spelling is not consulted.
    for (const char *path : paths) {
        const QJsonValue value = at(source, QString::fromLatin1(path));
        if (!value.isUndefined())
            return value;
    }
    return QJsonValue(QJsonValue::Undefined);
}

std::optional<QString> optionalText(const QJsonValue &value)
{
    return trimmedTextForm(value);
}

// The fallback applies only when there is no text form at all; a blank text is not replaced.
QString textOr(const QJsonValue &value, const QString &fallback)
{
    return textForm(value).value_or(fallback);
}

// An empty object in place of anything else lets callers look up keys without checking; each
// lookup then comes back undefined.
QJsonObject objectOf(const QJsonValue &value)
{
    return value.isObject() ? value.toObject() : QJsonObject();
}

QList<CustomerDisplayOrder> ordersOf(const QJsonValue &value)
{
    QList<CustomerDisplayOrder> out;
    for (const QJsonObject &entry : objectElements(value))
        out.append(CustomerDisplayOrder::fromJson(entry));
    return out;
}

// "ready_to_collect" becomes "readyToCollect"; a name without "_" stays as it is, and an empty
// part between two underscores is skipped.
QString camelCase(const QString &name)
{
    const QStringList parts = name.split(u'_');
    QString out = parts.first();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        QString part = parts[i];
        if (!part.isEmpty())
            part[0] = part[0].toUpper();
        out += part;
    }
    return out;
}

// Gathers the orders filed under the given status names, in the order of the names. An order found
// under two of them keeps its first place and takes the content of the later one.
QList<CustomerDisplayOrder> statusGroup(const QJsonObject &statuses, std::initializer_list<const char *> names)
{
    QList<CustomerDisplayOrder> out;
    for (const char *raw : names) {
        const QString name = QString::fromLatin1(raw);
        QJsonValue value = statuses.value(name);
        // The camel-case key is tried only when the first is missing or null; an empty array there
        // is an answer and ends the lookup.
        if ((value.isUndefined() || value.isNull()) && name.contains(u'_'))
            value = statuses.value(camelCase(name));
        out += ordersOf(value);
    }
    return customer_display_records::deduplicated(out);
}

// An exact comparison, so the names must be written as normalizedStatus gives them: lower case
// with underscores.
bool statusIn(const QString &normalized, std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        if (normalized == QLatin1String(name))
            return true;
    }
    return false;
}

} // namespace

namespace customer_display_records {

// When "data" is used, members beside it are not seen by the readers; an empty "data" object
// leaves the whole reply in use.
QJsonObject source(const QJsonObject &reply)
{
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (data.isObject() && !data.toObject().isEmpty())
        return data.toObject();
    return reply;
}

QList<CustomerDisplayOrder> deduplicated(const QList<CustomerDisplayOrder> &orders)
{
    QList<CustomerDisplayOrder> out;
    // Maps a key to its index in out, which holds because out only grows. For A (new), B, A
    // (ready) the result is A (ready), B.
    QHash<QString, qsizetype> where;
    for (const CustomerDisplayOrder &order : orders) {
        // fromJson gives "-" as the id when it finds neither id nor token. Such orders would all
        // collapse into one, so the order number tells them apart: "-:102" and "-:103".
        const QString key = order.id.isEmpty() || order.id == u"-" ? order.token + u':' + order.orderNumber : order.id;
        const auto found = where.constFind(key);
        if (found == where.cend()) {
            where.insert(key, out.size());
            out.append(order);
        } else {
            out[*found] = order;
        }
    }
    return out;
}

} // namespace customer_display_records

// --- Orders ---------------------------------------------------------------------

CustomerDisplayOrder CustomerDisplayOrder::fromJson(const QJsonObject &json)
{
    CustomerDisplayOrder order;
    // "number" comes last here and in the order number below, so an entry with nothing but
    // "number" uses it for token, id and order number alike.
    order.token = textOr(first(json, {"token", "token_no", "tokenNumber", "token_number", "display_token", "ticket_token",
                                      "ticketToken", "number"}),
                         QStringLiteral("-"));
    // The token stands in for a missing id, so it has to be read before this line.
    order.id = textOr(first(json, {"id", "order_id", "uuid"}), order.token);
    order.orderNumber = textOr(first(json, {"order_number", "orderNumber", "code", "number"}), QStringLiteral("-"));
    order.status = textOr(first(json, {"status", "kitchen_status", "kitchenStatus", "display_status", "displayStatus"}),
                          QString());
    return order;
}

QString CustomerDisplayOrder::normalizedStatus() const
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return status.trimmed().toLower().replace(blanks, QStringLiteral("_"));
}

// The three status lists share no word, so at most one of isReady, isPreparing and isHidden is
// true. A status outside them, such as "pending", gives false for all three.
bool CustomerDisplayOrder::isReady() const
{
    return statusIn(normalizedStatus(),
                    {"ready", "prepared", "ready_to_collect", "ready_for_pickup", "completed_kitchen", "done"});
}

bool CustomerDisplayOrder::isPreparing() const
{
    return statusIn(normalizedStatus(), {"new", "queued", "queue", "cooking", "preparing", "confirmed", "accepted",
                                         "in_progress", "started"});
}

bool CustomerDisplayOrder::isHidden() const
{
    return statusIn(normalizedStatus(), {"completed", "cancelled", "canceled", "served", "closed"});
}

// --- Cart -------------------------------------------------------------------------

CustomerCartItem CustomerCartItem::fromJson(const QJsonObject &json)
{
    CustomerCartItem item;
    QJsonValue quantity = json.value(QStringLiteral("quantity"));
    if (quantity.isUndefined() || quantity.isNull())
        quantity = json.value(QStringLiteral("qty"));
    // A missing quantity means 1, and zero or a negative number is raised to 1 below. raw keeps
    // the number as read because the unit price depends on it.
    const qint64 raw = quantity.isUndefined() || quantity.isNull() ? 1 : parseJsonInt(quantity, 0);
    item.quantity = raw > 0 ? int(raw) : 1;
    item.lineTotal = parseJsonDoubleOrNull(first(json, {"total", "line_total", "lineTotal", "amount_total",
                                                        "amountTotal", "subtotal"}));
    const std::optional<double> unit = parseJsonDoubleOrNull(first(json, {"unit_price", "unitPrice", "price", "amount",
                                                                          "rate"}));
    item.name = optionalText(first(json, {"name", "menu_item_name", "menuItemName", "item_name", "itemName",
                                          "product_name", "productName", "title", "menu_item.name", "menuItem.name"}))
                    .value_or(QString());
    // A stated unit price wins, even 0. Otherwise it is derived from the line total: 9.00 for a
    // quantity of 3 gives 3.00. With raw below 1 the total is taken as it is, which avoids
    // dividing by zero. With neither, the price stays 0.
    if (unit)
        item.unitPrice = *unit;
    else if (item.lineTotal && raw >= 1)
        item.unitPrice = *item.lineTotal / double(raw);
    else if (item.lineTotal)
        item.unitPrice = *item.lineTotal;
    const QJsonValue options = first(json, {"modifiers", "options"});
    // toArray gives an empty array for anything else, so a missing list means no options. An entry
    // may be an object with a name or the name itself; entries without a name are dropped.
    for (const QJsonValue &option : options.toArray()) {
        const std::optional<QString> name =
            optionalText(option.isObject() ? first(option.toObject(), {"name", "modifier_name", "option_name"}) : option);
        if (name && !name->isEmpty())
            item.options.append(*name);
    }
    return item;
}

CustomerCart CustomerCart::fromReply(const QJsonObject &reply)
{
    const QJsonObject src = customer_display_records::source(reply);
    // A reply without a cart gives an empty object here, and with it no items. The active flag,
    // the names and the terminal code are read from beside the cart, not from inside it.
    const QJsonObject cartObject = objectOf(src.value(QStringLiteral("cart")));
    CustomerCart cart;
    cart.active = exactlyTrue(src.value(QStringLiteral("active")));
    for (const QJsonObject &line : objectElements(cartObject.value(QStringLiteral("items"))))
        cart.items.append(CustomerCartItem::fromJson(line));
    cart.subtotal = parseJsonDouble(cartObject.value(QStringLiteral("subtotal")));
    cart.tax = parseJsonDouble(cartObject.value(QStringLiteral("tax")));
    cart.total = parseJsonDouble(cartObject.value(QStringLiteral("total")));
    cart.currency = textOr(cartObject.value(QStringLiteral("currency")), QStringLiteral("USD"));
    // The nested object is asked first, then the flat keys, then the branding block.
    cart.restaurantName = optionalText(first(src, {"restaurant.name", "restaurant_name", "restaurantName",
                                                   "branding.restaurant_name", "branding.restaurantName"}));
    cart.branchName = optionalText(first(src, {"branch.name", "branch_name", "branchName", "branding.branch_name",
                                               "branding.branchName"}));
    cart.terminalCode = optionalText(first(src, {"terminal.code", "terminal_code", "terminalCode"}));
    // The cart's own time goes before the reply's. The second is used only when the first is
    // missing or null, not when it fails to parse; updatedAt then stays empty.
    QJsonValue updated = cartObject.value(QStringLiteral("updated_at"));
    if (updated.isUndefined() || updated.isNull())
        updated = src.value(QStringLiteral("updated_at"));
    if (updated.isString()) {
        const QDateTime parsed = QDateTime::fromString(updated.toString().trimmed(), Qt::ISODateWithMs);
        if (parsed.isValid())
            cart.updatedAt = parsed.toLocalTime();
    }
    return cart;
}

// --- Board ------------------------------------------------------------------------

CustomerBoardSnapshot CustomerBoardSnapshot::fromReply(const QJsonObject &reply)
{
    using customer_display_records::deduplicated;
    const QJsonObject src = customer_display_records::source(reply);
    const QJsonObject statuses = objectOf(first(src, {"orders_by_status", "ordersByStatus", "statuses"}));

    QList<CustomerDisplayOrder> preparing = ordersOf(first(src, {"preparingOrders", "preparing"}));
    // Being filed under one of these names is enough to count as preparing; the order's own status
    // is not looked at here.
    preparing += statusGroup(statuses, {"new", "pending", "accepted", "confirmed", "queued", "queue", "cooking",
                                        "preparing", "in_progress"});
    for (const char *key : {"queued", "cooking", "confirmed", "pending"})
        preparing += ordersOf(src.value(QString::fromLatin1(key)));
    // The same order may come from the direct list, the status groups and the top-level keys, so
    // duplicates are removed once all three are in.
    preparing = deduplicated(preparing);

    QList<CustomerDisplayOrder> ready = ordersOf(first(src, {"readyOrders", "ready", "prepared", "ready_to_collect"}));
    ready += statusGroup(statuses, {"ready", "prepared", "ready_to_collect", "ready_for_pickup", "completed_kitchen",
                                    "done"});
    ready = deduplicated(ready);

    const QList<CustomerDisplayOrder> history = ordersOf(first(src, {"history", "order_history", "orderHistory",
                                                                     "recent_orders", "recentOrders"}));
    const QList<CustomerDisplayOrder> orders = ordersOf(first(src, {"orders", "items"}));

    CustomerBoardSnapshot snapshot;
    // Only the groups were sent. Completed, cancelled, served and closed orders are left out of
    // the two columns but stay in snapshot.orders, where the ready ones come first.
    if (history.isEmpty() && orders.isEmpty()) {
        for (const CustomerDisplayOrder &order : std::as_const(preparing)) {
            if (!order.isHidden())
                snapshot.preparing.append(order);
        }
        for (const CustomerDisplayOrder &order : std::as_const(ready)) {
            if (!order.isHidden())
                snapshot.ready.append(order);
        }
        snapshot.orders = ready + preparing;
    } else {
        // History comes second, so its copy of an order wins: one that is "preparing" in orders
        // and "ready" in history is treated as ready, at its place from orders.
        snapshot.orders = deduplicated(orders + history);
        QList<CustomerDisplayOrder> preparingAll = preparing;
        QList<CustomerDisplayOrder> readyAll = ready;
        for (const CustomerDisplayOrder &order : std::as_const(snapshot.orders)) {
            // Added behind the group entries, so deduplicated below lets the listed copy replace
            // the group's content while keeping its position.
            if (order.isPreparing())
                preparingAll.append(order);
            if (order.isReady())
                readyAll.append(order);
        }
        snapshot.preparing = deduplicated(preparingAll);
        snapshot.ready = deduplicated(readyAll);
    }
    // Takes the reply and not src, because fromReply unwraps "data" itself; passing src would
    // unwrap a nested "data" a second time.
    snapshot.cart = CustomerCart::fromReply(reply);
    return snapshot;
}
