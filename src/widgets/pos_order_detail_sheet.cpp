/*
 * Turns a loose order map into the id and summary that an order panel needs, runs the panel
 * supplied by the caller, and passes its final map first to the callback and then to the awaiting
 * coroutine. How the order is shown is left to the panel function.
 */
#include "widgets/pos_order_detail_sheet.h"

#include "utils/json_utils.h"

AdminOrderSummary PosOrderDetailSheet::summaryOf(const QJsonObject &order, qint64 id)
{
    try {
        return AdminOrderSummary::fromJson(order);
    } catch (const std::exception &) {
    }
    const auto loose = [&order](const char *key) { return json::textForm(order.value(QLatin1String(key))); };
    // The flat "table_name" wins; the name inside a nested "table" object is read only when it is
    // missing.
    std::optional<QString> table = loose("table_name");
    if (!table && order.value(QStringLiteral("table")).isObject())
        table = json::textForm(order.value(QStringLiteral("table")).toObject().value(QStringLiteral("name")));
    // A total held as text, such as "12.50", is not parsed: the placeholder then has none.
    const QJsonValue total = order.value(QStringLiteral("total"));
    return AdminOrderSummary::placeholder(loose("customer_name"), QString::number(id), loose("order_number"),
                                          loose("payment_status"), loose("source"), loose("status"), table,
                                          loose("token"), total.isDouble() ? std::optional(total.toDouble()) : std::nullopt,
                                          loose("type"));
}

QCoro::Task<std::optional<QJsonObject>> PosOrderDetailSheet::open(QJsonObject order, std::optional<qint64> orderId,
                                                                  std::function<void(const QJsonObject &)> onUpdated,
                                                                  Panel panel)
{
    if (!orderId) {
        bool ok = false;
        // Text such as " 42 " gives 42, while "A12" leaves the id empty and ends the call below.
        const qint64 parsed = json::textFormOr(order.value(QStringLiteral("id"))).trimmed().toLongLong(&ok);
        if (ok)
            orderId = parsed;
    }
    if (!orderId || !panel)
        co_return std::nullopt;
    const AdminOrderSummary summary = summaryOf(order, *orderId);
    const std::optional<QJsonObject> latest = co_await panel(order, *orderId, summary);
    if (latest && onUpdated)
        onUpdated(*latest);
    co_return latest;
}
