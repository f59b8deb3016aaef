#include "models/admin_models.h"

#include <limits>

#include "utils/json_utils.h"

namespace {

double strictNumber(const QJsonObject &object, const QString &key, double fallback)
{
    const QJsonValue value = object.value(key);
    if (json::isAbsent(value))
        return fallback;
    if (!value.isDouble())
        throw JsonFormatError(QStringLiteral("Expected a number for \"%1\"").arg(key));
    return value.toDouble();
}

qint64 strictInteger(const QJsonObject &object, const QString &key, qint64 fallback)
{
    const QJsonValue value = object.value(key);
    if (json::isAbsent(value))
        return fallback;
    constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
    const qint64 whole = value.isDouble() ? value.toInteger(sentinel) : sentinel;
    if (whole == sentinel)
        throw JsonFormatError(QStringLiteral("Expected an integer for \"%1\"").arg(key));
    return whole;
}

std::optional<QString> tableNameOf(const QJsonObject &json)
{
    const QJsonValue table = json.value(QStringLiteral("table"));
    if (table.isObject()) {
        if (const auto name = json::trimmedTextForm(table.toObject().value(QStringLiteral("name"))))
            return name;
    }
    if (const auto name = json::textForm(json.value(QStringLiteral("table_name"))))
        return name->trimmed();
    return std::nullopt;
}

} // namespace

AdminOrderSummary AdminOrderSummary::fromJson(const QJsonObject &json)
{
    AdminOrderSummary row;
    row.id = parseJsonInt(json.value(QStringLiteral("id")), 0);
    row.orderNumber = json::textForm(json.value(QStringLiteral("order_number")))
                          .value_or(QStringLiteral("#") + QString::number(row.id));
    row.status = json::optionalText(json, QStringLiteral("status"), QStringLiteral("pending"));
    row.paymentStatus =
        json::optionalText(json, QStringLiteral("payment_status"), QStringLiteral("pending"));
    row.paymentMethod = json::optionalText(json, QStringLiteral("payment_method"));
    row.type = json::optionalText(json, QStringLiteral("type"));
    row.source = json::optionalText(json, QStringLiteral("source"));
    row.total = strictNumber(json, QStringLiteral("total"), 0.0);
    row.token = json::wholeNumber(json.value(QStringLiteral("token")));
    row.customerName = json::optionalText(json, QStringLiteral("customer_name"));
    row.tableName = tableNameOf(json);
    if (const auto created = json::optionalText(json, QStringLiteral("created_at"))) {
        const QDateTime at = QDateTime::fromString(*created, Qt::ISODateWithMs);
        if (at.isValid())
            row.createdAt = at;
    }
    row.paymentHint = json::optionalText(json, QStringLiteral("payment_hint"));
    return row;
}

AdminOrderSummary AdminOrderSummary::placeholder(std::optional<QString> customerName, const QString &id,
                                                 std::optional<QString> orderNumber,
                                                 std::optional<QString> paymentStatus, std::optional<QString> source,
                                                 std::optional<QString> status, std::optional<QString> tableName,
                                                 std::optional<QString> token, std::optional<double> total,
                                                 std::optional<QString> type)
{
    AdminOrderSummary row;
    row.id = id.trimmed().toLongLong();
    const QString number = orderNumber.value_or(QString()).trimmed();
    row.orderNumber = number.isEmpty() ? QStringLiteral("#") + id : number;
    row.status = status.value_or(QStringLiteral("pending"));
    row.paymentStatus = paymentStatus.value_or(QStringLiteral("pending"));
    row.source = std::move(source);
    row.type = std::move(type);
    row.total = total.value_or(0.0);
    bool ok = false;
    const qint64 parsed = token.value_or(QString()).trimmed().toLongLong(&ok);
    if (ok)
        row.token = parsed;
    row.customerName = std::move(customerName);
    row.tableName = std::move(tableName);
    return row;
}

AdminOrdersPage AdminOrdersPage::fromJson(const QJsonObject &json)
{
    AdminOrdersPage page;
    page.data = json::objectListSkipping<AdminOrderSummary>(json::optionalListOrEmpty(json, QStringLiteral("data")));
    if (const auto meta = json::optionalObject(json, QStringLiteral("meta"))) {
        page.currentPage = strictInteger(*meta, QStringLiteral("current_page"), 1);
        page.lastPage = strictInteger(*meta, QStringLiteral("last_page"), 1);
        page.total = strictInteger(*meta, QStringLiteral("total"), 0);
    }
    return page;
}

AdminMenuPayload AdminMenuPayload::fromJson(const QJsonObject &json)
{
    AdminMenuPayload menu;
    menu.categories = json::objectElements(json.value(QStringLiteral("categories")));
    menu.timeSlots = json::objectElements(json.value(QStringLiteral("time_slots")));
    menu.modifiers = json::objectElements(json.value(QStringLiteral("modifiers")));
    menu.raw = json;
    return menu;
}

AdminPaymentCheckResult AdminPaymentCheckResult::fromJson(const QJsonObject &json)
{
    return AdminPaymentCheckResult{json};
}

AdminTablesPayload AdminTablesPayload::fromJson(const QJsonObject &json)
{
    AdminTablesPayload payload;
    payload.tableAreas = json::objectElements(json.value(QStringLiteral("table_areas")));
    payload.tablesWithoutArea = json::objectElements(json.value(QStringLiteral("tables_without_area")));
    payload.tables = json::objectElements(json.value(QStringLiteral("tables")));
    payload.raw = json;
    return payload;
}
