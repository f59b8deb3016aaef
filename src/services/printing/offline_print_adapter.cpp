/*
 * Turns a pending sale into the order and venue data that a receipt is printed from, using only
 * the sale's own data and the bootstrap. Items come from the cart snapshot when it has lines;
 * otherwise they are priced from the menu. In orderFromPending each step feeds the next: line
 * totals make the subtotal, the subtotal sizes the discount, both go into the totals preview, and
 * its total sets the amount paid. The strict readers let an absent value pass as none but throw on
 * one of the wrong kind, so malformed order data stops the conversion.
 */
#include "services/printing/offline_print_adapter.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

#include "models/bootstrap.h"
#include "models/cart.h"
#include "services/offline/pending_order.h"
#include "utils/json_utils.h"
#include "utils/totals.h"

namespace {

// The bootstrap menu by item id; a popular item wins over its category copy.
class MenuCatalog
{
public:
    explicit MenuCatalog(const PosBootstrap &bootstrap)
    {
        for (const MenuCategory &category : bootstrap.categories) {
            for (const MenuItem &item : category.items)
                items.insert(item.id, item);
        }
        // Runs after the categories because QHash::insert replaces the value of an existing key;
        // swapping the loops would let the category copy win.
        for (const MenuItem &item : bootstrap.popularItems)
            items.insert(item.id, item);
    }

    // Null for an unknown id. The pointer leads into the catalog's own hash, so it must not
    // outlive the catalog.
    const MenuItem *findItem(qint64 id) const
    {
        const auto found = items.constFind(id);
        return found == items.constEnd() ? nullptr : &*found;
    }

private:
    QHash<qint64, MenuItem> items;
};

// None means the key is absent, which leaves the default to the caller. A number written as text,
// such as "2", is not converted but raises a format error.
std::optional<double> strictNumber(const QJsonObject &object, const char *key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (json::isAbsent(value))
        return std::nullopt;
    if (!value.isDouble())
        throw JsonFormatError(QStringLiteral("Expected a number for \"%1\"").arg(QLatin1String(key)));
    return value.toDouble();
}

// Cuts fractions toward zero, so 2.9 gives 2 and -2.9 gives -2. The clamp keeps the cast within
// the range of qint64, since converting a larger double is undefined.
std::optional<qint64> strictInteger(const QJsonObject &object, const char *key)
{
    const std::optional<double> number = strictNumber(object, key);
    if (!number || !std::isfinite(*number))
        return std::nullopt;
    return qint64(std::trunc(std::clamp(*number, -9.0e15, 9.0e15)));
}

std::optional<QString> strictText(const QJsonObject &object, const char *key)
{
    // Looked up without making a key string: a receipt reads many lines.
    const QJsonValue value = object.value(QLatin1String(key));
    if (json::isAbsent(value))
        return std::nullopt;
    if (!value.isString())
        return json::optionalText(object, QLatin1String(key)); // raises the format error
    return value.toString();
}

// A missing list gives an empty result, and elements that are not objects are skipped without an
// error.
QList<QJsonObject> objectsOf(const std::optional<QJsonArray> &list)
{
    QList<QJsonObject> out;
    if (!list)
        return out;
    for (const QJsonValue &element : *list) {
        if (element.isObject())
            out.append(element.toObject());
    }
    return out;
}

// An empty snapshot counts as none, so callers fall back to the order's "items". resolveItems and
// cartLinesForTotals both choose their source here, which keeps the printed lines and the totals
// on the same list.
std::optional<QJsonArray> snapshotLines(const QJsonObject &data)
{
    const QJsonValue snapshot = data.value(QStringLiteral("cart_snapshot"));
    if (snapshot.isArray() && !snapshot.toArray().isEmpty())
        return snapshot.toArray();
    return std::nullopt;
}

// Takes names and prices as the snapshot holds them, without looking at the menu, so a later menu
// change does not alter the receipt.
OfflinePrintItem snapshotItem(const QJsonObject &line)
{
    OfflinePrintItem item;
    item.quantity = strictInteger(line, "quantity").value_or(1);
    item.unitPrice = parseJsonDouble(line.value(QStringLiteral("unit_price")));
    // A stored line total wins even where it differs from quantity times price. Only without the
    // key is it worked out: 3 at 2.50 gives 7.50.
    item.lineTotal = line.contains(QStringLiteral("line_total")) ? parseJsonDouble(line.value(QStringLiteral("line_total")))
                                                                 : double(item.quantity) * item.unitPrice;
    for (const QJsonObject &modifier : objectsOf(json::optionalList(line, QStringLiteral("modifiers")))) {
        QString name = strictText(modifier, "name").value_or(QString());
        if (name.isEmpty())
            name = strictText(modifier, "option_name").value_or(QStringLiteral("Option"));
        // The adjustment is carried along for the modifier alone; unlike in menuItem, it is not
        // added to the unit price or the line total.
        item.modifiers.append(OfflinePrintModifier{name, parseJsonDouble(modifier.value(QStringLiteral("price_adjustment")))});
    }
    const std::optional<QString> name = strictText(line, "name");
    item.name = name && !name->trimmed().isEmpty() ? *name : QStringLiteral("Item");
    item.variantName = strictText(line, "variant_name");
    item.kitchenName = strictText(line, "kitchen_name");
    item.kitchenCounterName = strictText(line, "kitchen_counter_name");
    item.notes = strictText(line, "notes");
    item.kitchenId = strictInteger(line, "kitchen_id");
    return item;
}

// Rebuilds a line from ids alone, with names and prices from the current menu. An item the menu
// does not know still gets a line, at price 0 and without modifiers.
OfflinePrintItem menuItem(const MenuCatalog &catalog, const QJsonObject &line)
{
    OfflinePrintItem item;
    const std::optional<qint64> id = strictInteger(line, "menu_item_id");
    const MenuItem *known = id ? catalog.findItem(*id) : nullptr;
    const std::optional<qint64> variantId = strictInteger(line, "variant_id");
    const MenuVariant *variant = known && variantId ? known->variantById(*variantId) : nullptr;
    item.quantity = strictInteger(line, "quantity").value_or(1);
    // A variant's price replaces the item's price, and options are added on top. With an item at
    // 8.00, a variant at 10.00, an option of 1.50 and quantity 2, the unit price is 11.50 and the
    // line total 23.00.
    double price = variant ? variant->price : known ? known->price : 0.0;
    for (const QJsonObject &modifier : objectsOf(json::optionalList(line, QStringLiteral("modifiers")))) {
        const std::optional<qint64> optionId = strictInteger(modifier, "modifier_option_id");
        const ModifierOption *option = known && optionId ? known->modifierOption(*optionId) : nullptr;
        // An option the menu does not know is left out of both the modifiers and the price, so the
        // two stay in step.
        if (!option)
            continue;
        item.modifiers.append(OfflinePrintModifier{option->name, option->priceAdjustment});
        price += option->priceAdjustment;
    }
    item.unitPrice = price;
    item.lineTotal = double(item.quantity) * price;
    // From most to least known: "Pizza (Large)", "Pizza", "Item #42" for an id missing from the
    // menu, and "Item" when the line has no id.
    if (known && variant)
        item.name = known->name + QStringLiteral(" (") + variant->name + u')';
    else if (known)
        item.name = known->name;
    else if (id)
        item.name = QStringLiteral("Item #") + QString::number(*id);
    else
        item.name = QStringLiteral("Item");
    item.notes = strictText(line, "notes");
    return item;
}

QList<OfflinePrintItem> resolveItems(const PosBootstrap &bootstrap, const QJsonObject &data)
{
    QList<OfflinePrintItem> items;
    if (const std::optional<QJsonArray> snapshot = snapshotLines(data)) {
        for (const QJsonObject &line : objectsOf(snapshot))
            items.append(snapshotItem(line));
        return items;
    }
    // Built only on this path, since snapshot lines need no lookup and the catalog copies every
    // menu item.
    const MenuCatalog catalog(bootstrap);
    for (const QJsonObject &line : objectsOf(json::optionalList(data, QStringLiteral("items"))))
        items.append(menuItem(catalog, line));
    return items;
}

// Reduces each line to what the totals preview is given per line: id, quantity and the item's
// surcharges by order type. The surcharges come from the menu even for snapshot lines. Prices are
// left out because the subtotal is passed separately.
QList<QJsonObject> cartLinesForTotals(const PosBootstrap &bootstrap, const QJsonObject &data)
{
    const MenuCatalog catalog(bootstrap);
    std::optional<QJsonArray> lines = snapshotLines(data);
    if (!lines)
        lines = json::optionalList(data, QStringLiteral("items"));
    QList<QJsonObject> out;
    for (const QJsonObject &line : objectsOf(lines)) {
        // A line without an id is looked up as 0; when nothing is found, its surcharges are an
        // empty object and the line still counts with its quantity.
        const qint64 id = strictInteger(line, "menu_item_id").value_or(0);
        const MenuItem *known = catalog.findItem(id);
        const QJsonValue quantity = line.value(QStringLiteral("quantity"));
        out.append(QJsonObject{
            {QStringLiteral("menu_item_id"), id},
            {QStringLiteral("quantity"), json::isAbsent(quantity) ? QJsonValue(1) : quantity},
            {QStringLiteral("order_type_surcharges"),
             known ? known->orderTypeSurcharges.value_or(QJsonObject()) : QJsonObject()},
        });
    }
    return out;
}

std::optional<QString> tableName(const QJsonObject &data)
{
    const std::optional<QString> name = strictText(data, "table_name");
    if (name && !name->trimmed().isEmpty())
        return name->trimmed();
    if (const std::optional<QString> id = json::textForm(data.value(QStringLiteral("table_id"))))
        return QStringLiteral("Table ") + *id;
    return std::nullopt;
}

// Blank text becomes none, so a field of spaces is treated like a missing one.
std::optional<QString> trimmedOrNone(const QJsonObject &data, const char *key)
{
    const std::optional<QString> text = strictText(data, key);
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text->trimmed();
}

} // namespace

OfflinePrintOrder OfflinePrintAdapter::orderFromPending(const PosBootstrap &bootstrap, const PendingOrder &pending)
{
    const QJsonObject &data = pending.orderData;
    OfflinePrintOrder order;
    order.items = resolveItems(bootstrap, data);
    // Summed from the same line totals that the receipt lists, so the subtotal agrees with its
    // lines.
    for (const OfflinePrintItem &item : order.items)
        order.subtotal += item.lineTotal;
    // Settled before the preview, which takes the order type as input; a sale without a type is
    // charged as dine-in.
    order.orderType = strictText(data, "type").value_or(QStringLiteral("dine_in"));

    // The discount the register took off when it charged the sale: without it
    // the receipt and the drawer would expect the undiscounted amount.
    if (const std::optional<QJsonObject> discount = json::optionalObject(data, QStringLiteral("discount"))) {
        // Needs the finished subtotal, since the amount is worked out from it. A discount that
        // cannot be parsed leaves the order's discount at its default.
        if (const std::optional<CartDiscount> parsed = CartDiscount::tryParse(*discount))
            order.discount = parsed->amountFor(order.subtotal);
    }

    const PosRestaurantInfo &restaurant = bootstrap.restaurant;
    const OrderTotalsPreview preview = computeOrderTotalsPreview(
        cartLinesForTotals(bootstrap, data), order.orderType, restaurant.orderTypeCharges, restaurant.serviceCharge,
        restaurant.orderTypeSurchargeSettings, restaurant.taxSettings, order.subtotal, order.discount);
    for (const TaxBreakdownLine &line : preview.computation.lines) {
        // Taxes that come to nothing are not listed, and neither are such extra charges below; the
        // total is taken from the preview, not added up from the listed lines.
        if (line.amount > 0)
            order.taxLines.append(OfflinePrintTaxLine{line.name, line.rate, line.amount, line.included});
    }
    for (const ExtraChargeLine &line : preview.extraCharges) {
        if (line.amount > 0)
            order.extraCharges.append(OfflinePrintExtraCharge{line.label, line.amount});
    }
    order.serviceCharge = preview.serviceCharge;
    order.serviceChargeLabel = restaurant.serviceCharge.label;
    order.total = preview.computation.total;

    const std::optional<QJsonObject> payment = json::optionalObject(data, QStringLiteral("pos_register_payment"));
    // The presence of a payment object alone makes the sale paid; its amounts are not compared
    // with the total.
    order.paymentStatus = payment ? QStringLiteral("paid") : QStringLiteral("pending");
    if (payment) {
        order.paymentMethod = strictText(*payment, "method");
        // A negative tip counts as 0, so it cannot lower the amount paid below.
        order.tip = roundMoney(std::max(0.0, parseJsonDouble(payment->value(QStringLiteral("tip")))));
        // Shaped like an order so that ReceiptPayment::listFromOrder can read it. The amount paid
        // includes the tip: a total of 23.00 with a tip of 2.00 gives 25.00.
        QJsonObject paid{{QStringLiteral("payment_method"), order.paymentMethod.value_or(QString())},
                         {QStringLiteral("amount_paid"), roundMoney(order.total + order.tip)}};
        // Copied only when the register recorded it, so a payment without cash tendered does not
        // gain an empty entry.
        if (payment->contains(QStringLiteral("cash_tendered")))
            paid.insert(QStringLiteral("cash_tendered"), payment->value(QStringLiteral("cash_tendered")));
        order.payments = ReceiptPayment::listFromOrder(paid);
    }
    // Only the server's number is a bill number; until then the token matches the slips.
    order.orderNumber = pending.serverOrderNumber.value_or(QString()).trimmed();
    order.token = pending.offlineTokenLabel();
    order.createdAt = pending.createdAt;
    order.tableName = tableName(data);
    order.customerName = trimmedOrNone(data, "customer_name");
    order.notes = trimmedOrNone(data, "notes");
    order.isOffline = !pending.isSynced();
    return order;
}

// Copies the names, currency, tax id, logos and address straight from the bootstrap; it needs no
// order and can be called independently of orderFromPending.
PrintVenueContext OfflinePrintAdapter::venueFromBootstrap(const PosBootstrap &bootstrap)
{
    PrintVenueContext venue;
    venue.restaurantName = bootstrap.restaurant.name;
    venue.currency = bootstrap.restaurant.defaultCurrency;
    venue.branchName = bootstrap.branch.name;
    venue.taxId = bootstrap.restaurant.taxId;
    venue.logoUrl = bootstrap.restaurant.logoUrl;
    venue.printLogoUrl = bootstrap.restaurant.printLogoUrl;
    venue.branchAddress = bootstrap.branch.address;
    return venue;
}
