#include "demo_server/demo_kitchen.h"

#include <QDateTime>
#include <QJsonArray>
#include <QRegularExpression>

#include "demo_server/demo_sample_data.h"
#include "models/kitchen_models.h"
#include "utils/json_utils.h"
#include "utils/kitchen_board.h"

namespace {

const QByteArray kitchenBase = "/api/v1/kitchen";
const qint64 mainKitchenId = 1;
const qint64 barId = 2;

FakeReply message(int status, const QString &text)
{
    return FakeReply::json(status, QJsonObject{{"message", text}});
}

std::optional<qint64> pathNumber(const QString &segment)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,12}$"));
    if (!digits.match(segment).hasMatch())
        return std::nullopt;
    return segment.toLongLong();
}

// "/api/v1/kitchen/<what>/<id>/<action>" split after the base.
QStringList pathParts(const RecordedRequest &request)
{
    return request.decodedPath().mid(kitchenBase.size() + 1).split(u'/');
}

bool isKitchenStatus(const QString &status)
{
    static const QStringList words{"pending", "confirmed", "preparing", "ready", "delivered", "cancelled"};
    return words.contains(status);
}

bool sentToKitchen(const QJsonObject &order)
{
    const QString status = order.value("status").toString();
    return status != u"held" && status != u"cancelled" && status != u"canceled" && status != u"void";
}

} // namespace

DemoKitchen::DemoKitchen(FakePosServer &server, Authenticate authenticate, BranchOrders orders, QString restaurantName)
    : m_server(server), m_authenticate(std::move(authenticate)), m_orders(std::move(orders)),
      m_restaurantName(std::move(restaurantName))
{
}

void DemoKitchen::installRoutes()
{
    route("GET", kitchenBase + "/bootstrap", &DemoKitchen::bootstrap, FakePosServer::Match::Exact);
    route("GET", kitchenBase + "/orders", &DemoKitchen::board, FakePosServer::Match::Exact);
    route("PATCH", kitchenBase + "/tickets/", &DemoKitchen::ticketStatus, FakePosServer::Match::Prefix);
    route("PATCH", kitchenBase + "/items/", &DemoKitchen::itemStatus, FakePosServer::Match::Prefix);
    route("POST", kitchenBase + "/orders/", &DemoKitchen::priority, FakePosServer::Match::Prefix);
}

void DemoKitchen::route(const QByteArray &method, const QByteArray &path, Route handler, FakePosServer::Match match)
{
    m_server.setHandler(method, path, [this, handler](const RecordedRequest &request) {
        qint64 branchId = 0;
        if (const std::optional<FakeReply> refused = m_authenticate(request, branchId))
            return *refused;
        return (this->*handler)(request, branchId);
    }, match);
}

FakeReply DemoKitchen::bootstrap(const RecordedRequest &, qint64 branchId)
{
    QString branchName;
    for (const demo::BranchInfo &branch : demo::branches()) {
        if (branch.id == branchId)
            branchName = branch.name;
    }
    const QJsonArray kitchens{QJsonObject{{"id", mainKitchenId}, {"name", "Main kitchen"}, {"counter_name", "Hot line"}},
                              QJsonObject{{"id", barId}, {"name", "Bar"}, {"counter_name", QJsonValue()}}};
    // The second branch accepts tickets before cooking, so both lane tables can be seen.
    const QJsonObject data{{"kitchens", kitchens},
                           {"queue_required", branchId == 2},
                           {"branch", QJsonObject{{"id", branchId}, {"name", branchName}}},
                           {"restaurant", QJsonObject{{"name", m_restaurantName}}}};
    return FakeReply::json(200, QJsonObject{{"data", data}});
}

std::optional<QJsonObject> DemoKitchen::ticketFor(const QJsonObject &order) const
{
    if (!sentToKitchen(order))
        return std::nullopt;
    const qint64 id = parseJsonInt(order.value("id"));
    const Ticket ticket = m_tickets.value(id);
    QJsonObject json{{"id", id},
                     {"kitchen_ticket_id", id},
                     {"status", ticket.status},
                     {"order_number", order.value("order_number")},
                     {"kot_round", 1},
                     {"kitchen_priority", ticket.priority},
                     {"token", order.value("token")},
                     {"type", order.value("type")},
                     {"source", order.value("source")},
                     {"table_name", order.value("table_name")},
                     {"customer_name", order.value("customer_name")},
                     {"notes", order.value("notes")},
                     {"kitchen_name", "Main kitchen"},
                     {"created_at", order.value("created_at")},
                     {"preparing_started_at", ticket.preparingStartedAt.isEmpty() ? QJsonValue()
                                                                                  : QJsonValue(ticket.preparingStartedAt)},
                     {"order_items", ticketLines(order)}};
    return json;
}

QJsonArray DemoKitchen::ticketLines(const QJsonObject &order) const
{
    const Ticket ticket = m_tickets.value(parseJsonInt(order.value("id")));
    QJsonArray lines;
    for (const QJsonValue &value : order.value("items").toArray()) {
        const QJsonObject line = value.toObject();
        const qint64 lineId = parseJsonInt(line.value("id"));
        QJsonArray modifiers;
        for (const QJsonValue &chosen : line.value("modifiers").toArray())
            modifiers.append(QJsonObject{{"option_name", chosen.toObject().value("name")}});
        lines.append(QJsonObject{{"id", lineId},
                                 {"menu_item_name", line.value("name")},
                                 {"quantity", line.value("quantity")},
                                 {"variant_name", line.value("variant_name")},
                                 {"notes", line.value("notes")},
                                 {"kitchen_counter_name", "Hot line"},
                                 {"kitchen_status", ticket.lineStatus.value(lineId, ticket.status)},
                                 {"modifiers", modifiers}});
    }
    return lines;
}

FakeReply DemoKitchen::board(const RecordedRequest &request, qint64 branchId)
{
    const QString station = request.queryValue(QStringLiteral("kitchen"));
    QJsonObject byStatus{{"pending", QJsonArray()}, {"confirmed", QJsonArray()}, {"preparing", QJsonArray()},
                         {"ready", QJsonArray()}};
    // Every demo dish is cooked in the main kitchen; the bar has no tickets.
    const bool shown = station.isEmpty() || station == QString::number(mainKitchenId);
    const QList<QJsonObject> orders = shown ? m_orders(branchId) : QList<QJsonObject>();
    for (const QJsonObject &order : orders) {
        const std::optional<QJsonObject> ticket = ticketFor(order);
        if (!ticket)
            continue;
        const QString status = ticket->value("status").toString();
        if (!byStatus.contains(status))
            continue; // delivered or cancelled: off the board
        QJsonArray list = byStatus.value(status).toArray();
        list.append(*ticket);
        byStatus.insert(status, list);
    }
    const QJsonValue selected = station.isEmpty() ? QJsonValue() : QJsonValue(station.toLongLong());
    return FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"orders_by_status", byStatus},
                                                                  {"selected_kitchen_id", selected}}}});
}

std::optional<QJsonObject> DemoKitchen::branchOrder(qint64 branchId, qint64 orderId) const
{
    for (const QJsonObject &order : m_orders(branchId)) {
        if (parseJsonInt(order.value("id")) == orderId && sentToKitchen(order))
            return order;
    }
    return std::nullopt;
}

void DemoKitchen::setTicketStatus(qint64 orderId, const QJsonObject &order, const QString &status)
{
    Ticket &ticket = m_tickets[orderId];
    ticket.status = status;
    if (status == u"preparing" && ticket.preparingStartedAt.isEmpty())
        ticket.preparingStartedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    const bool final = status == u"ready" || status == u"delivered" || status == u"cancelled";
    for (const QJsonValue &value : order.value("items").toArray()) {
        const qint64 lineId = parseJsonInt(value.toObject().value("id"));
        const QString current = ticket.lineStatus.value(lineId);
        if (final || !(current == u"ready" || current == u"delivered" || current == u"cancelled"))
            ticket.lineStatus.insert(lineId, status);
    }
}

FakeReply DemoKitchen::ticketStatus(const RecordedRequest &request, qint64 branchId)
{
    const QStringList parts = pathParts(request);
    const std::optional<qint64> id = parts.size() == 3 && parts.at(2) == u"status" ? pathNumber(parts.at(1)) : std::nullopt;
    const std::optional<QJsonObject> order = id ? branchOrder(branchId, *id) : std::nullopt;
    if (!order)
        return message(404, QStringLiteral("Kitchen ticket not found."));
    const QString status = request.jsonBody().value("status").toString();
    if (!isKitchenStatus(status))
        return message(422, QStringLiteral("The status is invalid."));
    setTicketStatus(*id, *order, status);
    return FakeReply::json(200, QJsonObject{{"data", *ticketFor(*order)}});
}

FakeReply DemoKitchen::itemStatus(const RecordedRequest &request, qint64 branchId)
{
    const QStringList parts = pathParts(request);
    const std::optional<qint64> lineId =
        parts.size() == 3 && parts.at(2) == u"status" ? pathNumber(parts.at(1)) : std::nullopt;
    const QString status = request.jsonBody().value("status").toString();
    if (!lineId)
        return message(404, QStringLiteral("Kitchen item not found."));
    if (!isKitchenStatus(status))
        return message(422, QStringLiteral("The status is invalid."));
    for (const QJsonObject &order : m_orders(branchId)) {
        const std::optional<QJsonObject> ticket = ticketFor(order);
        if (!ticket)
            continue;
        const KitchenBoardOrder parsed = KitchenBoardOrder::fromJson(*ticket);
        for (const KitchenBoardItem &item : parsed.items) {
            if (item.id != *lineId)
                continue;
            Ticket &state = m_tickets[parsed.id];
            state.lineStatus.insert(*lineId, status);
            QList<KitchenBoardItem> items = parsed.items;
            for (KitchenBoardItem &line : items)
                line.kitchenStatus = state.lineStatus.value(line.id, state.status);
            state.status = aggregateKitchenTicketStatus(items);
            if (state.status == u"preparing" && state.preparingStartedAt.isEmpty())
                state.preparingStartedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
            return FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"id", *lineId}, {"kitchen_status", status}}}});
        }
    }
    return message(404, QStringLiteral("Kitchen item not found."));
}

FakeReply DemoKitchen::priority(const RecordedRequest &request, qint64 branchId)
{
    const QStringList parts = pathParts(request);
    const std::optional<qint64> id =
        parts.size() == 3 && parts.at(2) == u"priority" ? pathNumber(parts.at(1)) : std::nullopt;
    if (!id || !branchOrder(branchId, *id))
        return message(404, QStringLiteral("Order not found."));
    Ticket &ticket = m_tickets[*id];
    ++ticket.priority;
    return FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"id", *id}, {"kitchen_priority", ticket.priority}}}});
}
