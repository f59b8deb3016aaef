#include "demo_server/demo_orders.h"

#include <QJsonArray>

#include <algorithm>

#include "utils/json_utils.h"

namespace demo_orders {

namespace {

struct Step
{
    const char *status;
    QStringList next;
};

const QList<Step> &workflow()
{
    static const QList<Step> steps{
        {"pending", {"confirmed", "cancelled"}},
        {"confirmed", {"preparing", "ready", "cancelled"}},
        {"preparing", {"ready", "delivered", "cancelled"}},
        {"ready", {"delivered", "cancelled"}},
        {"held", {"cancelled"}},
    };
    return steps;
}

const QStringList guests{"Asha", "Ravi", "Meera", "Kabir", "Zoya", "Imran"};

} // namespace

QStringList nextStatuses(const QJsonObject &order)
{
    const QString status = order.value("status").toString();
    for (const Step &step : workflow()) {
        if (status == QLatin1String(step.status))
            return step.next;
    }
    return {};
}

QJsonObject listed(const QJsonObject &order)
{
    QJsonObject out = order;
    out.insert("next_statuses", QJsonArray::fromStringList(nextStatuses(order)));
    const QString status = order.value("status").toString();
    const QString payment = order.value("payment_status").toString();
    out.insert("can_collect_payment", status != u"cancelled" && status != u"held" && payment != u"paid"
                                          && payment != u"refunded");
    QJsonArray items;
    for (const QJsonValue &value : order.value("items").toArray()) {
        QJsonObject line = value.toObject();
        if (!line.contains("line_total"))
            line.insert("line_total", line.value("total"));
        items.append(line);
    }
    out.insert("items", items);
    return out;
}

std::optional<QString> refusedStatusChange(const QJsonObject &order, const QString &status)
{
    if (!nextStatuses(order).contains(status))
        return QStringLiteral("This order cannot move to %1.").arg(status);
    return std::nullopt;
}

QJsonObject withStatus(QJsonObject order, const QString &status, bool refund, const QString &reason,
                       const QString &note)
{
    order.insert("status", status);
    if (status == u"cancelled") {
        order.insert("cancel_reason", reason.isEmpty() ? QJsonValue() : QJsonValue(reason));
        order.insert("cancel_note", note.isEmpty() ? QJsonValue() : QJsonValue(note));
        if (refund && order.value("payment_status").toString() == u"paid")
            order.insert("payment_status", "refunded");
    }
    return order;
}

bool isChannel(const QString &source)
{
    return source == u"online" || source == u"zomato" || source == u"swiggy";
}

QJsonObject channelOrderInput(const QString &source, const QList<MenuItem> &menu)
{
    QJsonArray items;
    for (const MenuItem &item : menu) {
        const bool needsChoice = std::any_of(item.modifiers.cbegin(), item.modifiers.cend(), [](const MenuModifier &m) {
            return m.isRequired || m.minSelections > 0;
        });
        if (!item.isAvailable || !item.isOrderable || needsChoice)
            continue;
        items.append(QJsonObject{{"menu_item_id", item.id}, {"quantity", items.isEmpty() ? 2 : 1}});
        if (items.size() == 2)
            break;
    }
    // Priced as a takeaway: the branch's register takes no deliveries itself.
    Q_UNUSED(source);
    return QJsonObject{{"items", items}, {"type", "takeaway"}};
}

QJsonObject stampChannel(QJsonObject order, const QString &source, qint64 serial)
{
    order.insert("source", source);
    order.insert("status", "pending");
    order.insert("customer_name", guests.at(int(serial % guests.size())));
    const double total = parseJsonDouble(order.value("total"));
    if (source == u"online") {
        order.insert("payment_status", "unpaid");
        order.insert("payment_method", QJsonValue());
        order.insert("amount_paid", 0);
        order.insert("amount_due", total);
    } else {
        order.insert("type", "delivery"); // the marketplace's rider takes it
        order.insert("payment_status", "paid");
        order.insert("payment_method", source);
        order.insert("amount_paid", total);
        order.insert("amount_due", 0);
        order.insert("external_id", QStringLiteral("%1-%2").arg(source.left(3).toUpper()).arg(70000 + serial));
    }
    return order;
}

} // namespace demo_orders
