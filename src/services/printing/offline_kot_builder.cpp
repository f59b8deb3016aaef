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
    return qint64(std::trunc(std::clamp(number, -9.0e15, 9.0e15)));
}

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

QByteArray OfflineKotBuilder::buildBytes(const PosBootstrap &bootstrap, const PendingOrder &order)
{
    const QJsonObject &data = order.orderData;
    const QJsonValue snapshot = data.value(QStringLiteral("cart_snapshot"));
    if (!snapshot.isArray() || snapshot.toArray().isEmpty())
        throw PosStateError(QString::fromLatin1(noItemsMessage));

    const PosReceiptSettings &settings = bootstrap.receiptSettings;
    EscPosBuilder builder(ReceiptTypography(ReceiptTypography::capToHead(settings.paper), settings.fontSize), true);
    builder.initialize();

    builder.alignCenter();
    builder.applyBlockStyle(QStringLiteral("title"));
    builder.text(QStringLiteral("KITCHEN ORDER"));
    if (const std::optional<QString> token = order.offlineTokenLabel())
        builder.text(QStringLiteral("TOKEN #") + *token);
    builder.clearBlockStyle(QStringLiteral("title"));
    // The number the register shows for the sale until it syncs.
    const QString number = order.localOrderNumber.trimmed();
    if (!number.isEmpty()) {
        builder.applyBlockStyle(QStringLiteral("bold"));
        builder.text(QStringLiteral("Order ") + number);
        builder.clearBlockStyle(QStringLiteral("bold"));
    }
    builder.alignLeft();

    if (nonBlankText(data.value(QStringLiteral("type"))))
        titleLine(builder, formatOrderType(data.value(QStringLiteral("type")).toString()));
    if (const std::optional<QString> table = tableLine(data))
        builder.text(*table);
    const QString customer = json::textFormOr(data.value(QStringLiteral("customer_name"))).trimmed();
    if (!customer.isEmpty())
        builder.text(customer);
    builder.text(QStringLiteral("Date: ") + formatReceiptDatetime(order.createdAt));

    builder.hr();
    builder.applyBlockStyle(QStringLiteral("bold"));
    builder.text(QStringLiteral("Item"));
    builder.clearBlockStyle(QStringLiteral("bold"));
    builder.hr();
    for (const QJsonObject &line : json::objectElements(snapshot))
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
