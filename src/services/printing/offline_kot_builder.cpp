/*
 * Lays out kitchen tickets as printer bytes, either from the cart snapshot of a pending order or
 * from the lines of one round of a server order. Both entry points choose the lines and fill a
 * TicketHead, then ticketBytes writes heading, order details, items, notes and cut in that order.
 * All helpers write to the same builder, so each one clears the block style it applied before it
 * returns. A missing or empty snapshot, or a round without lines, throws before any layout starts.
 */
#include "services/printing/offline_kot_builder.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

#include "models/bootstrap.h"
#include "services/offline/pending_order.h"
#include "services/printing/esc_pos_builder.h"
#include "utils/formatting.h"
#include "utils/json_utils.h"
#include "utils/pos_errors.h"

namespace {

// A non-blank text value, trimmed; numbers and other kinds give none.
std::optional<QString> nonBlankText(const QJsonValue &value)
{
    if (!value.isString() || value.toString().trimmed().isEmpty())
        return std::nullopt;
    return value.toString().trimmed();
}

// Accepts a JSON number or its text form and cuts fractions toward zero, so 2.7 and "2.7" both
// give 2. An absent or unreadable quantity counts as 1, so the item still shows up in the kitchen.
qint64 quantityOf(const QJsonValue &value)
{
    if (json::isAbsent(value))
        return 1;
    bool ok = value.isDouble();
    double number = value.toDouble();
    if (!ok)
        number = json::textFormOr(value).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return 1;
    // Clamped before the cast because converting a double outside the range of qint64 is
    // undefined; up to 9.0e15 a double also still holds whole numbers exactly.
    return qint64(std::trunc(std::clamp(number, -9.0e15, 9.0e15)));
}

// A non-blank name wins over the id; with only an id of 7 the line reads "Table 7". Without
// either, the ticket has no table line.
std::optional<QString> tableLine(const QJsonObject &data)
{
    if (const std::optional<QString> name = nonBlankText(data.value(QStringLiteral("table_name"))))
        return name;
    const std::optional<QString> id = json::textForm(data.value(QStringLiteral("table_id")));
    if (id && !id->trimmed().isEmpty())
        return QStringLiteral("Table ") + *id;
    return std::nullopt;
}

void titleLine(EscPosBuilder &builder, const QString &text)
{
    builder.alignCenter();
    builder.applyBlockStyle(QStringLiteral("title"));
    builder.text(text);
    builder.clearBlockStyle(QStringLiteral("title"));
    builder.alignLeft();
}

// Prints for example "2x Burger" in bold, then its modifiers and notes indented below. A line
// without a name prints nothing at all, its modifiers and notes included.
void itemLines(EscPosBuilder &builder, const QJsonObject &line)
{
    const QString name = json::textFormOr(line.value(QStringLiteral("name"))).trimmed();
    if (name.isEmpty())
        return;
    builder.applyBlockStyle(QStringLiteral("bold"));
    builder.text(QString::number(quantityOf(line.value(QStringLiteral("quantity")))) + QStringLiteral("x ") + name);
    builder.clearBlockStyle(QStringLiteral("bold"));
    for (const QJsonObject &modifier : json::objectElements(line.value(QStringLiteral("modifiers")))) {
        QJsonValue label = modifier.value(QStringLiteral("name"));
        // Only an absent name falls back to "option_name"; a name that is present but blank leaves
        // the modifier off the ticket.
        if (json::isAbsent(label))
            label = modifier.value(QStringLiteral("option_name"));
        const QString text = json::textFormOr(label).trimmed();
        if (!text.isEmpty())
            builder.text(QStringLiteral("   + ") + text);
    }
    const QString notes = json::textFormOr(line.value(QStringLiteral("notes"))).trimmed();
    if (!notes.isEmpty())
        builder.text(QStringLiteral("   ") + notes);
}

} // namespace

namespace {

// The parts of the heading that the two callers fill differently: an offline sale has no round, a
// server round has no token.
struct TicketHead
{
    std::optional<QString> token;
    QString number;
    qint64 round = 0; // printed from 2 on
    QDateTime at;
};

QByteArray ticketBytes(const PosBootstrap &bootstrap, const TicketHead &head, const QJsonObject &data,
                       const QList<QJsonObject> &lines)
{
    const PosReceiptSettings &settings = bootstrap.receiptSettings;
    EscPosBuilder builder(ReceiptTypography(ReceiptTypography::capToHead(settings.paper), settings.fontSize), true);
    builder.initialize();

    builder.alignCenter();
    builder.applyBlockStyle(QStringLiteral("title"));
    builder.text(QStringLiteral("KITCHEN ORDER"));
    if (head.token)
        builder.text(QStringLiteral("TOKEN #") + *head.token);
    builder.clearBlockStyle(QStringLiteral("title"));
    if (!head.number.isEmpty()) {
        builder.applyBlockStyle(QStringLiteral("bold"));
        builder.text(QStringLiteral("Order ") + head.number);
        if (head.round > 1)
            builder.text(QStringLiteral("Round ") + QString::number(head.round));
        builder.clearBlockStyle(QStringLiteral("bold"));
    }
    builder.alignLeft();

    // A type that is blank or not text gets no title line, so formatOrderType is called only with
    // real text.
    if (nonBlankText(data.value(QStringLiteral("type"))))
        titleLine(builder, formatOrderType(data.value(QStringLiteral("type")).toString()));
    if (const std::optional<QString> table = tableLine(data))
        builder.text(*table);
    const QString customer = json::textFormOr(data.value(QStringLiteral("customer_name"))).trimmed();
    if (!customer.isEmpty())
        builder.text(customer);
    builder.text(QStringLiteral("Date: ") + formatReceiptDatetime(head.at));

    builder.hr();
    builder.applyBlockStyle(QStringLiteral("bold"));
    builder.text(QStringLiteral("Item"));
    builder.clearBlockStyle(QStringLiteral("bold"));
    builder.hr();
    for (const QJsonObject &line : lines)
        itemLines(builder, line);
    builder.hr();

    const QString notes = json::textFormOr(data.value(QStringLiteral("notes"))).trimmed();
    if (!notes.isEmpty()) {
        builder.hr();
        builder.text(notes);
    }
    builder.feed(4);
    builder.raw(EscPosBuilder::cutSequence(4));
    return builder.build();
}

} // namespace

QByteArray OfflineKotBuilder::buildBytes(const PosBootstrap &bootstrap, const PendingOrder &order)
{
    const QJsonObject &data = order.orderData;
    const QJsonValue snapshot = data.value(QStringLiteral("cart_snapshot"));
    // A missing key reads as an undefined value, which is no array, so it ends in the same error
    // as an empty snapshot.
    if (!snapshot.isArray() || snapshot.toArray().isEmpty())
        throw PosStateError(QString::fromLatin1(noItemsMessage));
    TicketHead head;
    head.token = order.offlineTokenLabel();
    // The number the register shows for the sale until it syncs.
    head.number = order.localOrderNumber.trimmed();
    head.at = order.createdAt;
    return ticketBytes(bootstrap, head, data, json::objectElements(snapshot));
}

QByteArray OfflineKotBuilder::buildRoundBytes(const PosBootstrap &bootstrap, const QJsonObject &order, qint64 round)
{
    QList<QJsonObject> lines;
    QDateTime sentAt;
    for (const QJsonObject &line : json::objectElements(order.value(QStringLiteral("items")))) {
        // A line without a readable "kot_round" counts as round 0, so it never lands on the ticket
        // of round 1 or later.
        if (parseJsonIntOrNull(line.value(QStringLiteral("kot_round"))).value_or(0) != round)
            continue;
        lines.append(line);
        const QDateTime at = QDateTime::fromString(json::textFormOr(line.value(QStringLiteral("sent_at"))), Qt::ISODate);
        // The ticket carries the latest valid time among its lines: sent at 12:00 and 12:05, it
        // shows 12:05. Lines with an unreadable time are still printed but have no say in the
        // date.
        if (at.isValid() && (!sentAt.isValid() || at > sentAt))
            sentAt = at;
    }
    if (lines.isEmpty())
        throw PosStateError(QStringLiteral("The order has no lines of round %1.").arg(round));
    TicketHead head;
    head.number = json::textFormOr(order.value(QStringLiteral("order_number"))).trimmed();
    head.round = round;
    // The stamp may carry UTC or another offset, so it is converted to the register's local time;
    // if no line had a valid one, the time of printing stands in.
    head.at = sentAt.isValid() ? sentAt.toLocalTime() : QDateTime::currentDateTime();
    return ticketBytes(bootstrap, head, order, lines);
}
