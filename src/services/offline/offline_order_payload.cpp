/*
 * Builds the JSON payload of a sale queued offline, along with the parts that held tickets reuse:
 * the cart snapshot and the optional keys. The cart goes in twice, as "items" in the form
 * CartLine::toOrderJson gives and as "cart_snapshot" rows that already carry names and line
 * totals. offlineSoldTotal reads back the figure that insertOfflineOrderExtras stored.
 */
#include "services/offline/offline_order_payload.h"

#include <QJsonArray>

namespace {

QJsonObject snapshotRow(const CartLine &line)
{
    QJsonObject row;
    row.insert(QStringLiteral("menu_item_id"), line.item.id);
    // Asks for the English name outright, so the row does not depend on the language the register
    // is set to.
    row.insert(QStringLiteral("name"), line.displayNameFor(QStringLiteral("en")));
    row.insert(QStringLiteral("quantity"), line.quantity);
    row.insert(QStringLiteral("unit_price"), line.unitPrice());
    row.insert(QStringLiteral("line_total"), line.lineTotal());
    if (line.notes && !line.notes->isEmpty())
        row.insert(QStringLiteral("notes"), *line.notes);
    if (!line.modifiers.isEmpty()) {
        QJsonArray options;
        for (const ModifierOption &option : line.modifiers) {
            // The option's name is under "name" here but under "option_name" in
            // cartRowsForHeldResume, so code reading one kind of row cannot take the other
            // unchanged.
            options.append(QJsonObject{{QStringLiteral("modifier_option_id"), option.id},
                                       {QStringLiteral("name"), option.name},
                                       {QStringLiteral("price_adjustment"), option.priceAdjustment}});
        }
        row.insert(QStringLiteral("modifiers"), options);
    }
    return row;
}

} // namespace

QJsonArray offlineCartSnapshot(const QList<CartLine> &lines)
{
    QJsonArray snapshot;
    for (const CartLine &line : lines)
        snapshot.append(snapshotRow(line));
    return snapshot;
}

void insertOfflineOrderExtras(QJsonObject &payload, const OfflineOrderExtras &extras)
{
    if (extras.terminalId)
        payload.insert(QStringLiteral("pos_terminal_id"), *extras.terminalId);
    if (extras.tableId)
        payload.insert(QStringLiteral("table_id"), *extras.tableId);
    if (extras.customerId)
        payload.insert(QStringLiteral("customer_id"), *extras.customerId);
    if (extras.customerName && !extras.customerName->isEmpty())
        payload.insert(QStringLiteral("customer_name"), *extras.customerName);
    if (extras.notes && !extras.notes->isEmpty())
        payload.insert(QStringLiteral("notes"), *extras.notes);
    if (extras.discount)
        payload.insert(QStringLiteral("discount"), *extras.discount);
    if (extras.shiftId)
        payload.insert(QStringLiteral("shift_id"), *extras.shiftId);
    // A total of 0 is written too, which keeps a free sale apart from one whose total was not
    // kept.
    if (extras.soldTotal)
        payload.insert(QStringLiteral("sold_total"), *extras.soldTotal);
}

std::optional<double> offlineSoldTotal(const QJsonObject &orderData)
{
    // A missing key reads as Undefined, not as 0, so a sale without the figure gives nullopt and
    // is not compared with the server's total.
    const QJsonValue total = orderData.value(QStringLiteral("sold_total"));
    return total.isDouble() ? std::optional(total.toDouble()) : std::nullopt;
}

QJsonObject buildOfflineOrderPayload(const QList<CartLine> &lines, const QString &orderType,
                                     const QJsonObject &registerPayment,
                                     const OfflineOrderExtras &extras)
{
    QJsonArray items;
    for (const CartLine &line : lines)
        items.append(line.toOrderJson());

    QJsonObject payload;
    payload.insert(QStringLiteral("items"), items);
    payload.insert(QStringLiteral("cart_snapshot"), offlineCartSnapshot(lines));
    payload.insert(QStringLiteral("type"), orderType);
    insertOfflineOrderExtras(payload, extras);
    payload.insert(QStringLiteral("pos_register_payment"), registerPayment);
    return payload;
}
