/*
 * Turns an order's JSON into printable slips, each an ordered list of text, row, divider and QR
 * commands that ends in a cut. The kitchen ticket, the receipt and the payment slip are assembled
 * line by line through the small command builders below, and the command order is the print order.
 * Amounts are taken as the order stores them and only formatted here, so a slip computes no totals
 * of its own. The order code in the QR and the function that reads it back share one prefix and
 * have to change together.
 */
#include "demo_server/demo_print_slips.h"

#include <QDateTime>
#include <QJsonArray>

#include "demo_server/demo_payments.h"
#include "demo_server/demo_sample_data.h"
#include "utils/formatting.h"
#include "utils/json_utils.h"
#include "utils/marketplace_platform_ui.h"
#include "utils/totals.h"

namespace {

// The style key is written only when a style is given, so a plain line carries no style at all
// rather than an empty one.
QJsonObject textLine(const QString &text, const char *align = "left", const char *style = nullptr)
{
    QJsonObject command{{"type", "text"}, {"text", text}, {"align", align}};
    if (style)
        command.insert("style", style);
    return command;
}

QJsonObject row(const QString &left, const QString &right)
{
    return QJsonObject{{"type", "row"}, {"left", left}, {"right", right}};
}

// In the restaurant's currency, as the register prints an offline sale's slip.
QString money(const QJsonValue &amount)
{
    // A function-local static: the currency is looked up on the first amount printed and kept for
    // the rest of the process, so a default currency changed later does not reach the slips.
    static const QString currency = demo::restaurantJson().value("default_currency").toString();
    return formatMoneyThermal(currency, true, parseJsonDouble(amount));
}

QString lineName(const QJsonObject &line)
{
    // A line named "Tea" with the variant "Large" prints as "Tea (Large)"; without a variant the
    // name stands alone, with no empty brackets.
    QString name = line.value("name").toString();
    const QString variant = line.value("variant_name").toString();
    if (!variant.isEmpty())
        name += QStringLiteral(" (") + variant + u')';
    return name;
}

// "Dine in · Table T2", "Takeaway".
QString serviceLine(const QJsonObject &order)
{
    QString line = formatOrderType(order.value("type").toString());
    // The separator is added together with the table, so an order without one prints just its
    // type.
    const QString table = json::textFormOr(order.value("table_name"));
    if (!table.isEmpty())
        line += QStringLiteral(" \u00b7 Table ") + table;
    return line;
}

// An empty label in the restaurant's service charge settings falls back to fixed wording, so the
// receipt row never shows an amount with nothing to its left.
QString serviceChargeLabel()
{
    const QString label = ServiceChargeConfig::fromJson(demo::restaurantJson().value("service_charge").toObject()).label;
    return label.isEmpty() ? QStringLiteral("Service charge") : label;
}

// Whoever took the last payment; an order whose payments name no one (one
// kept before they did) names whoever created it.
QString cashierOf(const QJsonObject &order)
{
    const QList<QJsonObject> payments = demo_payments::of(order);
    // Goes through the payments from the last to the first and skips those without a name: if Ana
    // took the first of two payments and the second names no one, the slip says Ana.
    for (auto payment = payments.crbegin(); payment != payments.crend(); ++payment) {
        if (const QString name = payment->value("taken_by").toString(); !name.isEmpty())
            return name;
    }
    return json::textFormOr(order.value("captain_name"));
}

// Used both to write the code and to recognise it. A different prefix would make codes on slips
// already printed read as plain order numbers, prefix included.
const QString orderCodePrefix = QStringLiteral("ORD-");

// Scanned at the counter, it prints the receipt (and clears the hand-off).
QJsonObject orderCodeQr(const QJsonObject &order)
{
    return QJsonObject{{"type", "qr"}, {"data", demo::orderCodeOf(order)}, {"align", "center"}};
}

// The commands come in by value, so the closing cut goes on this copy and the caller's array is
// left as it was. Callers must not add a cut of their own, or the paper is cut twice.
QJsonObject printObject(const char *documentType, QJsonArray commands)
{
    commands.append(QJsonObject{{"type", "cut"}});
    return QJsonObject{{"document_type", documentType}, {"paper", "80mm"}, {"font_size", "normal"}, {"commands", commands}};
}

} // namespace

namespace demo {

QString orderCodeOf(const QJsonObject &order)
{
    // An order number of "1002" gives "ORD-1002". Spaces around the number are removed so that
    // they do not end up inside the QR code.
    return orderCodePrefix + json::textFormOr(order.value("order_number")).trimmed();
}

QString orderNumberOfCode(const QString &code)
{
    const QString trimmed = code.trimmed();
    // The length has to exceed the prefix's four characters, so a bare "ORD-" comes back unchanged
    // instead of as an empty number. " ord-1002 " is trimmed to eight characters, matches in any
    // letter case and yields "1002".
    if (trimmed.size() > orderCodePrefix.size() && trimmed.startsWith(orderCodePrefix, Qt::CaseInsensitive))
        return trimmed.mid(orderCodePrefix.size());
    return trimmed;
}

// Builds the heading first, then the time, the lines and the notes. The round limits both the time
// shown and the lines listed; the token, customer, order note and QR code are printed whatever the
// round.
QJsonObject kitchenTicketPrintObject(const QJsonObject &order, qint64 round)
{
    QJsonArray commands{textLine(QStringLiteral("KOT"), "center", "title"),
                        textLine(QStringLiteral("Order ") + order.value("order_number").toString(), "center", "bold")};
    const QString token = json::textFormOr(order.value("token"));
    if (!token.isEmpty())
        commands.append(textLine(QStringLiteral("Token ") + token, "center", "bold"));
    // Only later rounds are marked: neither a first round nor a ticket for the whole order (round
    // 0) carries this line.
    if (round > 1)
        commands.append(textLine(QStringLiteral("Round ") + QString::number(round), "center", "bold"));
    commands.append(textLine(serviceLine(order), "center"));
    // A partner's rider asks for the order by the partner's own id.
    const std::optional<QString> source = json::textForm(order.value("source"));
    if (isMarketplaceOrderSource(source)) {
        // With a partner id the line reads as the partner's label, " order " and the id; without
        // one the label is printed alone, so the kitchen still sees where the order came from.
        const QString partnerId = json::textFormOr(order.value("external_id")).trimmed();
        const QString partner = marketplaceSourceDisplayLabel(source);
        commands.append(textLine(partnerId.isEmpty() ? partner : partner + QStringLiteral(" order ") + partnerId,
                                 "center", "bold"));
    }
    if (const QString customer = json::textFormOr(order.value("customer_name")).trimmed(); !customer.isEmpty())
        commands.append(textLine(QStringLiteral("Customer: ") + customer));
    // When the round went to the kitchen (a held ticket's lines when it was
    // sent, not when it was held); the order's creation before any send.
    QString sentAt = order.value("created_at").toString();
    // Starts out invalid so that the first readable time wins; after that only a later one
    // replaces it. With lines sent at 12:05 and 12:20 the ticket shows 12:20. The winner's
    // original text is kept in sentAt, since the formatter below takes text and not a date.
    QDateTime latest;
    for (const QJsonValue &value : order.value("items").toArray()) {
        const QJsonObject line = value.toObject();
        // A line without a round, or with one below 1, belongs to round 1. A round of 0 switches
        // the filter off and takes every line.
        if (round > 0 && std::max<qint64>(1, parseJsonInt(line.value("kot_round"), 1)) != round)
            continue;
        const QDateTime at = QDateTime::fromString(line.value("sent_at").toString(), Qt::ISODateWithMs);
        if (at.isValid() && (!latest.isValid() || at > latest)) {
            latest = at;
            sentAt = line.value("sent_at").toString();
        }
    }
    commands.append(textLine(formatReceiptDatetimeRaw(sentAt)));
    commands.append(QJsonObject{{"type", "divider"}});
    for (const QJsonValue &value : order.value("items").toArray()) {
        const QJsonObject line = value.toObject();
        // Must stay the same test as in the loop above; otherwise the ticket would show the send
        // time of lines it does not list.
        if (round > 0 && std::max<qint64>(1, parseJsonInt(line.value("kot_round"), 1)) != round)
            continue;
        commands.append(textLine(QString::number(parseJsonInt(line.value("quantity"))) + QStringLiteral(" x ")
                                     + lineName(line),
                                 "left", "bold"));
        for (const QJsonValue &modifier : line.value("modifiers").toArray())
            commands.append(textLine(QStringLiteral("  + ") + modifier.toObject().value("name").toString()));
        if (const QString notes = line.value("notes").toString(); !notes.isEmpty())
            commands.append(textLine(QStringLiteral("  Note: ") + notes));
    }
    // This note belongs to the order, not to a line, so it repeats on the ticket of each round.
    if (const QString notes = json::textFormOr(order.value("notes")); !notes.isEmpty()) {
        commands.append(QJsonObject{{"type", "divider"}});
        commands.append(textLine(QStringLiteral("Order note: ") + notes));
    }
    commands.append(orderCodeQr(order));
    return printObject("kot", commands);
}

// Prints from top to bottom: who and where, the lines, the sums that lead to the total, then the
// payments. Rows that may be zero, such as discount, charges, taxes and tip, are left out unless
// their amount is above zero.
QJsonObject receiptPrintObject(const QJsonObject &order)
{
    QJsonArray commands{textLine(restaurantName(), "center", "title")};
    // Order numbers run across the branches and tokens restart in each: the slip says which one.
    for (const BranchInfo &branch : branches()) {
        // An order whose branch id matches no known branch simply prints without branch lines.
        if (branch.id != parseJsonInt(order.value("branch_id")))
            continue;
        commands.append(textLine(branch.name, "center"));
        if (!branch.address.isEmpty())
            commands.append(textLine(branch.address, "center"));
    }
    commands.append(textLine(QStringLiteral("Order ") + order.value("order_number").toString(), "center"));
    const QString token = json::textFormOr(order.value("token"));
    if (!token.isEmpty())
        commands.append(textLine(QStringLiteral("Token ") + token, "center"));
    // The time on the receipt is when the order was created, not when it was paid, so a reprint
    // shows the same time.
    commands.append(textLine(formatReceiptDatetimeRaw(order.value("created_at").toString())));
    if (const QString cashier = cashierOf(order); !cashier.isEmpty())
        commands.append(textLine(QStringLiteral("Cashier: ") + cashier));
    commands.append(textLine(serviceLine(order)));
    if (const QString customer = json::textFormOr(order.value("customer_name")); !customer.isEmpty())
        commands.append(textLine(QStringLiteral("Customer: ") + customer));
    commands.append(QJsonObject{{"type", "divider"}});
    for (const QJsonValue &value : order.value("items").toArray()) {
        const QJsonObject line = value.toObject();
        const qint64 quantity = parseJsonInt(line.value("quantity"));
        commands.append(row(QString::number(quantity) + QStringLiteral(" x ") + lineName(line),
                            money(line.value("total"))));
        // The modifiers are inside the unit price: named, not added again.
        for (const QJsonValue &modifier : line.value("modifiers").toArray())
            commands.append(textLine(QStringLiteral("  + ") + modifier.toObject().value("name").toString()));
        // The right-hand figure above is the line total, so for several pieces the price of one is
        // added: 3 at 40.00 show 120.00 with "@ 40.00 each" beneath, in the restaurant's currency.
        if (quantity > 1)
            commands.append(textLine(QStringLiteral("  @ ") + money(line.value("unit_price")) + QStringLiteral(" each")));
    }
    commands.append(QJsonObject{{"type", "divider"}});
    commands.append(row(QStringLiteral("Subtotal"), money(order.value("subtotal"))));
    // The order holds its discount as a positive amount; the minus sign is put on here, for print
    // only.
    if (parseJsonDouble(order.value("discount")) > 0)
        commands.append(row(QStringLiteral("Discount"), QStringLiteral("-") + money(order.value("discount"))));
    for (const QJsonValue &value : order.value("extra_charges").toArray()) {
        const QJsonObject charge = value.toObject();
        if (parseJsonDouble(charge.value("amount")) > 0)
            commands.append(row(charge.value("label").toString(), money(charge.value("amount"))));
    }
    if (parseJsonDouble(order.value("service_charge")) > 0)
        commands.append(row(serviceChargeLabel(), money(order.value("service_charge"))));
    for (const QJsonValue &value : order.value("tax_breakdown").toArray()) {
        const QJsonObject tax = value.toObject();
        if (parseJsonDouble(tax.value("amount")) <= 0)
            continue;
        // An included tax is already inside the prices above: shown, not added.
        const bool included = tax.value("included").toBool();
        // The rate prints without trailing zeros, so a VAT of 5.0 reads "VAT (5%)", or "VAT (5%
        // incl.)" when the prices already contain it.
        commands.append(row(tax.value("name").toString() + QStringLiteral(" (")
                                + QString::number(parseJsonDouble(tax.value("rate"))) + QStringLiteral("%")
                                + (included ? QStringLiteral(" incl.)") : QStringLiteral(")")),
                            money(tax.value("amount"))));
    }
    commands.append(QJsonObject{{"type", "divider"}});
    // Written out by hand because this file's row helper has no style to set.
    commands.append(QJsonObject{{"type", "row"}, {"left", "TOTAL"}, {"right", money(order.value("total"))},
                                {"style", "bold"}});
    // Each payment as it was taken; cash with what was handed over and given back.
    const QList<QJsonObject> payments = demo_payments::of(order);
    if (parseJsonDouble(order.value("tip")) > 0)
        commands.append(row(QStringLiteral("Tip"), money(order.value("tip"))));
    for (const QJsonObject &payment : payments) {
        commands.append(row(QStringLiteral("Paid by ") + formatPaymentMethod(payment.value("method").toString()),
                            money(payment.value("amount"))));
        // Tests for the key and not for its value, so a tendered amount of zero still prints both
        // rows, while a payment without the key, such as one by card, prints neither.
        if (payment.contains("cash_tendered")) {
            commands.append(row(QStringLiteral("Tendered"), money(payment.value("cash_tendered"))));
            commands.append(row(QStringLiteral("Change"), money(payment.value("change_given"))));
        }
    }
    // Every status other than exactly "paid" shows what is still owed, a missing status included.
    if (order.value("payment_status").toString() != u"paid")
        commands.append(row(QStringLiteral("Amount due"), money(order.value("amount_due"))));
    commands.append(textLine(QStringLiteral("Thank you!"), "center"));
    commands.append(orderCodeQr(order));
    return printObject("receipt", commands);
}

QJsonObject paymentQrSlipPrintObject(const QJsonObject &order, const QString &upiLink)
{
    // The payment link is the only QR code on this slip. The order code is left off, so a guest's
    // phone and the counter scanner cannot pick up the wrong one.
    const QJsonArray commands{textLine(restaurantName(), "center", "title"),
                              textLine(QStringLiteral("Scan to pay order ") + order.value("order_number").toString(),
                                       "center"),
                              QJsonObject{{"type", "qr"}, {"data", upiLink}, {"align", "center"}},
                              textLine(QStringLiteral("Amount due ") + money(order.value("amount_due")), "center")};
    return printObject("receipt", commands);
}

std::optional<QJsonObject> receiptSettings(qint64 branchId)
{
    // Branch 2 alone has settings of its own; for every other id the empty result tells the caller
    // to use the defaults.
    if (branchId != 2)
        return std::nullopt;
    // The nested token block has its own channels, header and footer: here receipts cover "pos"
    // and "kiosk", but tokens only "pos". The width is text, not a number.
    return QJsonObject{
        {"receipt_width", "58"},
        {"header_line", "  Welcome to Harbour Front  "},
        {"footer_line", "See you on the quay!"},
        {"order_number_label", "Order #"},
        {"channels", QJsonArray{"pos", "kiosk"}},
        {"token", QJsonObject{{"enabled", true},
                              {"channels", QJsonArray{"pos"}},
                              {"grouping_mode", "per_item"},
                              {"cut_mode", "partial_then_full"},
                              {"header_line", "Collect at the counter"},
                              {"footer_line", "Keep this slip"}}},
    };
}

} // namespace demo
