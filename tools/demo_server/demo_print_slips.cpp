#include "demo_server/demo_print_slips.h"

#include <QJsonArray>

#include "demo_server/demo_sample_data.h"
#include "utils/json_utils.h"

namespace {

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

QString money(const QJsonValue &amount)
{
    return QStringLiteral("Rs ") + QString::number(parseJsonDouble(amount), 'f', 2);
}

QString lineName(const QJsonObject &line)
{
    QString name = line.value("name").toString();
    const QString variant = line.value("variant_name").toString();
    if (!variant.isEmpty())
        name += QStringLiteral(" (") + variant + u')';
    return name;
}

QJsonObject printObject(const char *documentType, QJsonArray commands)
{
    commands.append(QJsonObject{{"type", "cut"}});
    return QJsonObject{{"document_type", documentType}, {"paper", "80mm"}, {"font_size", "normal"}, {"commands", commands}};
}

} // namespace

namespace demo {

QJsonObject kitchenTicketPrintObject(const QJsonObject &order)
{
    QJsonArray commands{textLine(QStringLiteral("KOT"), "center", "title"),
                        textLine(QStringLiteral("Order ") + order.value("order_number").toString(), "center", "bold"),
                        QJsonObject{{"type", "divider"}}};
    for (const QJsonValue &value : order.value("items").toArray()) {
        const QJsonObject line = value.toObject();
        commands.append(textLine(QString::number(parseJsonInt(line.value("quantity"))) + QStringLiteral(" x ")
                                 + lineName(line)));
        for (const QJsonValue &modifier : line.value("modifiers").toArray())
            commands.append(textLine(QStringLiteral("  + ") + modifier.toObject().value("name").toString()));
        if (const QString notes = line.value("notes").toString(); !notes.isEmpty())
            commands.append(textLine(QStringLiteral("  Note: ") + notes));
    }
    return printObject("kot", commands);
}

QJsonObject receiptPrintObject(const QJsonObject &order)
{
    QJsonArray commands{textLine(restaurantName(), "center", "title"),
                        textLine(QStringLiteral("Order ") + order.value("order_number").toString(), "center"),
                        QJsonObject{{"type", "divider"}}};
    for (const QJsonValue &value : order.value("items").toArray()) {
        const QJsonObject line = value.toObject();
        commands.append(row(QString::number(parseJsonInt(line.value("quantity"))) + QStringLiteral(" x ") + lineName(line),
                            money(line.value("total"))));
    }
    commands.append(QJsonObject{{"type", "divider"}});
    commands.append(row(QStringLiteral("TOTAL"), money(order.value("total"))));
    commands.append(textLine(QStringLiteral("Thank you!"), "center"));
    return printObject("receipt", commands);
}

QJsonObject paymentQrSlipPrintObject(const QJsonObject &order, const QString &upiLink)
{
    const QJsonArray commands{textLine(restaurantName(), "center", "title"),
                              textLine(QStringLiteral("Scan to pay order ") + order.value("order_number").toString(),
                                       "center"),
                              QJsonObject{{"type", "qr"}, {"data", upiLink}, {"align", "center"}},
                              textLine(QStringLiteral("Amount due ") + money(order.value("amount_due")), "center")};
    return printObject("receipt", commands);
}

} // namespace demo
