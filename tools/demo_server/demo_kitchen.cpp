/*
 * Plays the kitchen's part of the demo server: it shows a branch's orders as tickets and lets the
 * display move tickets and lines or raise an order's priority. Each request passes the
 * authentication wrapper, which supplies the branch, before its handler runs. Tickets are not
 * stored anywhere; they are grouped afresh from the order's lines whenever they are needed.
 * Changes are written through pointers into the server's own orders, so the next board request
 * shows them. After a line's status changes, the new lines go back into the order first and the
 * waiter's side settles it afterwards.
 */
#include "demo_server/demo_kitchen.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>

#include "demo_server/demo_sample_data.h"
#include "demo_server/demo_waiter.h"
#include "models/kitchen_models.h"
#include "utils/json_utils.h"
#include "utils/kitchen_board.h"

namespace {

const QByteArray kitchenBase = "/api/v1/kitchen";
// The bootstrap hands this id to the display and the board compares its filter with it, so both
// must use the same constant.
const qint64 mainKitchenId = 1;
const qint64 barId = 2;

FakeReply message(int status, const QString &text)
{
    return FakeReply::json(status, QJsonObject{{"message", text}});
}

std::optional<qint64> pathNumber(const QString &segment)
{
    // Twelve digits at most keep the number far inside qint64, so the conversion below cannot
    // overflow; a sign, a letter or an empty segment is refused.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,12}$"));
    if (!digits.match(segment).hasMatch())
        return std::nullopt;
    return segment.toLongLong();
}

// "/api/v1/kitchen/<what>/<id>/<action>" split after the base.
QStringList pathParts(const RecordedRequest &request)
{
    // The extra 1 skips the slash after the base: "/api/v1/kitchen/tickets/12/status" gives
    // "tickets", "12", "status".
    return request.decodedPath().mid(kitchenBase.size() + 1).split(u'/');
}

bool isKitchenStatus(const QString &status)
{
    // These are the words a request may set. "served" is not among them, though a line may carry
    // it and boardLine translates it.
    static const QStringList words{"pending", "confirmed", "preparing", "ready", "delivered", "cancelled"};
    return words.contains(status);
}

bool sentToKitchen(const QJsonObject &order)
{
    const QString status = order.value("status").toString();
    // Both spellings of cancelled are excluded. A status not named here, even an empty one, counts
    // as sent.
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
    // The last three paths carry an id and an action after the prefix, which the handlers check
    // themselves.
    route("PATCH", kitchenBase + "/tickets/", &DemoKitchen::ticketStatus, FakePosServer::Match::Prefix);
    route("PATCH", kitchenBase + "/items/", &DemoKitchen::itemStatus, FakePosServer::Match::Prefix);
    route("POST", kitchenBase + "/orders/", &DemoKitchen::priority, FakePosServer::Match::Prefix);
}

void DemoKitchen::route(const QByteArray &method, const QByteArray &path, Route handler, FakePosServer::Match match)
{
    // The closure keeps a pointer to this object, so the object has to live as long as the server
    // can call its routes.
    m_server.setHandler(method, path, [this, handler](const RecordedRequest &request) {
        qint64 branchId = 0;
        if (const std::optional<FakeReply> refused = m_authenticate(request, branchId))
            return *refused;
        // The handler runs only after authentication has filled in the branch, so handlers can use
        // branchId without checking the caller again.
        return (this->*handler)(request, branchId);
    }, match);
}

FakeReply DemoKitchen::bootstrap(const RecordedRequest &, qint64 branchId)
{
    // Stays empty when the id matches no demo branch; the reply is sent all the same.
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
                           {"restaurant", QJsonObject{{"name", m_restaurantName},
                                                      {"default_currency", demo::restaurantJson().value("default_currency")}}}};
    return FakeReply::json(200, QJsonObject{{"data", data}});
}

namespace {

// The kitchen ticket a line belongs to: its round's, or the order's own for a
// register sale sent whole.
qint64 ticketIdOf(const QJsonObject &order, const QJsonObject &line)
{
    // A line without a ticket id on order 7 belongs to ticket 7. The board and the status change
    // both group lines through this function, so a ticket shown on the board can be found again by
    // its id.
    const std::optional<qint64> id = parseJsonIntOrNull(line.value("kitchen_ticket_id"));
    return id ? *id : parseJsonInt(order.value("id"));
}

bool isFinal(const QString &status)
{
    return status == u"ready" || status == u"delivered" || status == u"cancelled";
}

// A line moved on the board: from now on only people move it, not the clock.
void moveLine(QJsonObject &line, const QString &status)
{
    line.insert("kitchen_status", status);
    line.insert("kitchen_by_hand", true);
    // Only the first start is stamped, so a line put back to preparing keeps its original time.
    // The format is the one ticketsFor parses.
    if (status == u"preparing" && line.value("preparing_started_at").toString().isEmpty())
        line.insert("preparing_started_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
}

// Builds the display's view of a line under the field names it expects, such as "option_name" for
// a modifier's "name". The stored line is left as it is, so the translated status exists only in
// the reply.
QJsonObject boardLine(const QJsonObject &line)
{
    QJsonArray modifiers;
    for (const QJsonValue &chosen : line.value("modifiers").toArray())
        modifiers.append(QJsonObject{{"option_name", chosen.toObject().value("name")}});
    // A line nobody has touched has no status yet and shows as pending.
    QString status = line.value("kitchen_status").toString();
    if (status.isEmpty())
        status = QStringLiteral("pending");
    else if (status == u"served") // a waiter's older word for it
        status = QStringLiteral("delivered");
    return QJsonObject{{"id", line.value("id")},
                       {"menu_item_name", line.value("name")},
                       {"quantity", line.value("quantity")},
                       {"variant_name", line.value("variant_name")},
                       {"notes", line.value("notes")},
                       {"kitchen_counter_name", "Hot line"},
                       {"kitchen_status", status},
                       {"modifiers", modifiers}};
}

} // namespace

// Walks the lines once, collecting for each ticket its lines, round, earliest send and earliest
// start, then builds one object per ticket. For example, three lines with ticket ids 11, 11 and 12
// give two tickets, the first with two lines.
QList<QJsonObject> DemoKitchen::ticketsFor(const QJsonObject &order)
{
    if (!sentToKitchen(order))
        return {};
    const qint64 id = parseJsonInt(order.value("id"));
    // The list keeps the tickets in the order their lines first appear; the hashes beside it have
    // no order of their own.
    QList<qint64> ticketIds;
    QHash<qint64, QJsonArray> lines;
    QHash<qint64, qint64> rounds;
    QHash<qint64, QDateTime> started;
    QHash<qint64, QDateTime> sent;
    for (const QJsonValue &value : order.value("items").toArray()) {
        const QJsonObject line = value.toObject();
        const qint64 ticketId = ticketIdOf(order, line);
        if (!ticketIds.contains(ticketId))
            ticketIds.append(ticketId);
        // A round's ticket is as old as its send, not as its order.
        const QDateTime sentAt = QDateTime::fromString(line.value("sent_at").toString(), Qt::ISODateWithMs);
        // The earliest valid send wins: lines sent at 12:05 and 12:03 make a ticket created at
        // 12:03. A ticket with no valid time falls back to the order's "created_at" below.
        if (sentAt.isValid() && (!sent.value(ticketId).isValid() || sentAt < sent.value(ticketId)))
            sent.insert(ticketId, sentAt);
        lines[ticketId].append(boardLine(line));
        // Each line overwrites the round, so the ticket takes it from its last line. A missing
        // round counts as 1, and 0 or less is raised to 1.
        rounds.insert(ticketId, std::max<qint64>(1, parseJsonInt(line.value("kot_round"), 1)));
        const QDateTime at = QDateTime::fromString(line.value("preparing_started_at").toString(), Qt::ISODateWithMs);
        // Cooking time counts from the first line started, whichever place it has in the order.
        if (at.isValid() && (!started.value(ticketId).isValid() || at < started.value(ticketId)))
            started.insert(ticketId, at);
    }
    QList<QJsonObject> tickets;
    for (const qint64 ticketId : std::as_const(ticketIds)) {
        // A ticket with no started line gets an invalid time here, which is sent as null.
        const QDateTime at = started.value(ticketId);
        // "id" is the order's and "kitchen_ticket_id" the ticket's: the priority route takes the
        // first, the ticket status route the second.
        QJsonObject json{{"id", id},
                         {"kitchen_ticket_id", ticketId},
                         {"order_number", order.value("order_number")},
                         {"kot_round", rounds.value(ticketId)},
                         {"kitchen_priority", parseJsonInt(order.value("kitchen_priority"), 0)},
                         {"token", order.value("token")},
                         {"type", order.value("type")},
                         {"source", order.value("source")},
                         {"table_name", order.value("table_name")},
                         {"customer_name", order.value("customer_name")},
                         {"notes", order.value("notes")},
                         {"kitchen_name", "Main kitchen"},
                         {"created_at", sent.contains(ticketId)
                                            ? QJsonValue(sent.value(ticketId).toString(Qt::ISODateWithMs))
                                            : order.value("created_at")},
                         {"preparing_started_at", at.isValid() ? QJsonValue(at.toString(Qt::ISODate)) : QJsonValue()},
                         {"payment_status", order.value("payment_status")},
                         {"total", order.value("total")},
                         {"amount_due", order.value("amount_due")},
                         {"order_items", lines.value(ticketId)}};
        // The ticket's status is not stored but worked out from its lines with the app's own board
        // code. The lines must already be in the object, because the model is parsed from it.
        json.insert("status", aggregateKitchenTicketStatus(KitchenBoardOrder::fromJson(json).items));
        tickets.append(json);
    }
    return tickets;
}

FakeReply DemoKitchen::board(const RecordedRequest &request, qint64 branchId)
{
    const QString station = request.queryValue(QStringLiteral("kitchen"));
    // The keys put here do two jobs: an empty column is still sent as an empty array, and a ticket
    // whose status is not a key is left out.
    QJsonObject byStatus{{"pending", QJsonArray()}, {"confirmed", QJsonArray()}, {"preparing", QJsonArray()},
                         {"ready", QJsonArray()}};
    // Every demo dish is cooked in the main kitchen; the bar has no tickets.
    const bool shown = station.isEmpty() || station == QString::number(mainKitchenId);
    const QList<QJsonObject *> orders = shown ? m_orders(branchId) : QList<QJsonObject *>();
    for (const QJsonObject *order : orders) {
        for (const QJsonObject &ticket : ticketsFor(*order)) {
            const QString status = ticket.value("status").toString();
            if (!byStatus.contains(status))
                continue; // delivered or cancelled: off the board
            // toArray() returns a copy, so the longer list has to be put back under its status.
            QJsonArray list = byStatus.value(status).toArray();
            list.append(ticket);
            byStatus.insert(status, list);
        }
    }
    // Null tells the display that no single kitchen was selected.
    const QJsonValue selected = station.isEmpty() ? QJsonValue() : QJsonValue(station.toLongLong());
    return FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"orders_by_status", byStatus},
                                                                  {"selected_kitchen_id", selected}}}});
}

// Returns a pointer into the server's own order, not a copy, so the caller's change is kept.
// Orders that never went to the kitchen are treated as not found.
QJsonObject *DemoKitchen::branchOrder(qint64 branchId, qint64 orderId) const
{
    for (QJsonObject *order : m_orders(branchId)) {
        if (parseJsonInt(order->value("id")) == orderId && sentToKitchen(*order))
            return order;
    }
    return nullptr;
}

// Moves all the lines of one ticket. With one line ready and one pending, "preparing" changes only
// the pending one, while "delivered" changes both, because a final status may overwrite another
// final one.
FakeReply DemoKitchen::ticketStatus(const RecordedRequest &request, qint64 branchId)
{
    const QStringList parts = pathParts(request);
    const std::optional<qint64> id = parts.size() == 3 && parts.at(2) == u"status" ? pathNumber(parts.at(1)) : std::nullopt;
    const QString status = request.jsonBody().value("status").toString();
    if (!id)
        return message(404, QStringLiteral("Kitchen ticket not found."));
    const qint64 ticketId = *id;
    for (QJsonObject *order : m_orders(branchId)) {
        if (!sentToKitchen(*order))
            continue;
        // The array is a copy; nothing reaches the order until it is inserted again below.
        QJsonArray items = order->value("items").toArray();
        bool found = false;
        for (qsizetype i = 0; i < items.size(); ++i) {
            QJsonObject line = items.at(i).toObject();
            if (ticketIdOf(*order, line) != ticketId)
                continue;
            // Set before the status is looked at, so a ticket whose lines all stay put is still
            // found and answered, not reported as missing.
            found = true;
            // Lines already ready or done are not put back by a step of the whole ticket.
            if (isKitchenStatus(status) && (isFinal(status) || !isFinal(line.value("kitchen_status").toString()))) {
                moveLine(line, status);
                items[i] = line;
            }
        }
        if (!found)
            continue;
        // The word is checked only once the ticket is known, so an unknown ticket answers 404 even
        // with a bad status. No line has been moved at this point.
        if (!isKitchenStatus(status))
            return message(422, QStringLiteral("The status is invalid."));
        order->insert("items", items);
        // Needs the new lines in the order already, since it is given the order alone.
        demo_waiter::settle(*order);
        // The tickets are built again so that the reply carries the status worked out from the
        // moved lines.
        for (const QJsonObject &ticket : ticketsFor(*order)) {
            if (parseJsonInt(ticket.value("kitchen_ticket_id")) == ticketId)
                return FakeReply::json(200, QJsonObject{{"data", ticket}});
        }
    }
    return message(404, QStringLiteral("Kitchen ticket not found."));
}

// Moves a single line by its own id. Unlike the ticket route it checks the status before
// searching, so a bad word answers 422 even for an unknown line.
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
    for (QJsonObject *order : m_orders(branchId)) {
        if (!sentToKitchen(*order))
            continue;
        QJsonArray items = order->value("items").toArray();
        for (qsizetype i = 0; i < items.size(); ++i) {
            QJsonObject line = items.at(i).toObject();
            if (parseJsonInt(line.value("id")) != *lineId)
                continue;
            // There is no guard for finished lines here: a line marked ready by mistake can be set
            // back to preparing.
            moveLine(line, status);
            items[i] = line;
            order->insert("items", items);
            demo_waiter::settle(*order);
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
    QJsonObject *order = id ? branchOrder(branchId, *id) : nullptr;
    if (!order)
        return message(404, QStringLiteral("Order not found."));
    // Each request raises the priority by one: a missing value counts as 0 and becomes 1, the next
    // call makes it 2. It belongs to the order, so all of its tickets show it.
    const qint64 priority = parseJsonInt(order->value("kitchen_priority"), 0) + 1;
    order->insert("kitchen_priority", priority);
    return FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"id", *id}, {"kitchen_priority", priority}}}});
}
