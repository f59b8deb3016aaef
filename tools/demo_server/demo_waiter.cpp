/*
 * Moves the lines of a JSON order through the kitchen and derives the states of its tickets and of
 * the order from them. Lines get their state from a new round, the passing of time, serving, or a
 * status the staff chose; settle then reads them all again and updates tickets first, order
 * second. JSON values are read out as copies, so changed lines must be put back into the order
 * before settle runs. Bill requests and table statuses stand apart from this flow.
 */
#include "demo_server/demo_waiter.h"

#include <QJsonArray>

#include "demo_server/demo_orders.h"
#include "utils/json_utils.h"
#include "utils/totals.h"

namespace demo_waiter {

namespace {

QJsonArray lines(const QJsonObject &order)
{
    return order.value(QStringLiteral("items")).toArray();
}

bool isDone(const QString &status)
{
    return status == u"delivered" || status == u"served";
}

// A ticket is as far as its slowest line; cancelled lines do not hold it back.
void syncTickets(QJsonObject &order)
{
    const QJsonArray items = lines(order);
    QJsonArray tickets = order.value("kitchen_tickets").toArray();
    for (qsizetype t = 0; t < tickets.size(); ++t) {
        QJsonObject ticket = tickets.at(t).toObject();
        // Starting at the last step means that a ticket with no open line reads as delivered. For
        // lines that are ready, cancelled and preparing, the value goes from 3 to 2, stays at 2,
        // then drops to 1, so the ticket is preparing.
        int slowest = 3;
        for (const QJsonValue &value : items) {
            const QJsonObject line = value.toObject();
            if (line.value("kitchen_ticket_id") != ticket.value("id"))
                continue;
            const QString s = line.value("kitchen_status").toString();
            if (s == u"cancelled")
                continue;
            slowest = std::min(slowest, s == u"preparing" ? 1 : s == u"ready" ? 2 : isDone(s) ? 3 : 0);
        }
        const char *names[] = {"pending", "preparing", "ready", "delivered"};
        ticket.insert("status", names[slowest]);
        tickets[t] = ticket;
    }
    order.insert("kitchen_tickets", tickets);
}

} // namespace

void markRound(QJsonObject &order, qsizetype firstLine, qint64 ticketId, const QDateTime &now)
{
    QJsonArray items = lines(order);
    qint64 round = 0;
    // The new round is one above the highest among the earlier lines: rounds 1, 1 and 2 before
    // firstLine give 3, and an order without earlier lines starts at 1.
    for (qsizetype i = 0; i < firstLine && i < items.size(); ++i)
        round = std::max(round, parseJsonInt(items.at(i).toObject().value("kot_round")));
    ++round;
    for (qsizetype i = firstLine; i < items.size(); ++i) {
        QJsonObject line = items.at(i).toObject();
        line.insert("kitchen_status", "pending");
        line.insert("kitchen_ticket_id", ticketId);
        line.insert("kot_round", round);
        line.insert("sent_at", now.toString(Qt::ISODateWithMs));
        items[i] = line;
    }
    order.insert("items", items);
    // The order has to be confirmed before settle runs, because settle leaves a status outside the
    // kitchen flow, such as held, alone. If an earlier round is already cooking, settle then moves
    // the order on to preparing.
    if (const QString before = order.value("status").toString(); before != u"confirmed") {
        order.insert("status", "confirmed");
        demo_orders::logStatus(order, before, QStringLiteral("confirmed"), QString(), QStringLiteral("waiter"));
    }
    QJsonArray tickets = order.value("kitchen_tickets").toArray();
    // The ticket is added before settle, which takes the presence of kitchen_tickets as the sign
    // of an order sent in rounds.
    tickets.append(QJsonObject{{"id", ticketId}, {"status", "pending"}, {"kot_round", round}});
    order.insert("kitchen_tickets", tickets);
    settle(order);
}

void sendWhenPaid(QJsonObject &order, const QDateTime &now, const QString &by)
{
    if (order.value("status").toString() != u"held" || order.value("payment_status").toString() != u"paid")
        return;
    QJsonArray items = lines(order);
    for (qsizetype i = 0; i < items.size(); ++i) {
        QJsonObject line = items.at(i).toObject();
        // The time stamp is what starts the clock in advance; no ticket or round is given here, so
        // the order goes to the kitchen whole.
        line.insert("sent_at", now.toString(Qt::ISODateWithMs));
        items[i] = line;
    }
    order.insert("items", items);
    order.insert("status", "confirmed");
    demo_orders::logStatus(order, QStringLiteral("held"), QStringLiteral("confirmed"), by, QStringLiteral("pos"));
}

void appendRound(QJsonObject &order, const QJsonObject &round)
{
    QJsonArray items = lines(order);
    // New lines go to the end, so the line count from before this call is the index where the
    // round begins, as markRound expects in firstLine.
    for (const QJsonValue &line : lines(round))
        items.append(line);
    order.insert("items", items);
}

void advance(QJsonObject &order, const QDateTime &now, const Timings &timings)
{
    QJsonArray items = lines(order);
    bool changed = false;
    for (qsizetype i = 0; i < items.size(); ++i) {
        QJsonObject line = items.at(i).toObject();
        const QDateTime sent = QDateTime::fromString(line.value("sent_at").toString(), Qt::ISODateWithMs);
        const QString status = line.value("kitchen_status").toString();
        // A line the kitchen display has moved is the cooks' to move on.
        if (!sent.isValid() || (status != u"pending" && status != u"preparing") || line.value("kitchen_by_hand").toBool())
            continue;
        const qint64 elapsed = sent.msecsTo(now);
        // The later limit is tested first, so a line seen late can skip a step. With the default
        // timings a pending line stays pending at 5 seconds, is preparing at 10 and goes straight
        // to ready at 25.
        const QString next = elapsed >= timings.readyAfterMs       ? QStringLiteral("ready")
                             : elapsed >= timings.preparingAfterMs ? QStringLiteral("preparing")
                                                                   : status;
        // The start time is worked out from sent_at and not from now, so it comes out the same
        // however late or often this runs.
        if (next != status) {
            line.insert("kitchen_status", next);
            // When the kitchen started on it, as the board shows it.
            line.insert("preparing_started_at",
                        sent.addMSecs(timings.preparingAfterMs).toString(Qt::ISODateWithMs));
            items[i] = line;
            changed = true;
        }
    }
    if (!changed)
        return;
    order.insert("items", items);
    settle(order);
}

qint64 markServed(QJsonObject &order, std::optional<qint64> ticketId)
{
    QJsonArray items = lines(order);
    qint64 marked = 0;
    for (qsizetype i = 0; i < items.size(); ++i) {
        QJsonObject line = items.at(i).toObject();
        // Without a ticket id every line qualifies; with one, a line that has no ticket is left
        // out.
        const bool ours = !ticketId || parseJsonIntOrNull(line.value("kitchen_ticket_id")) == ticketId;
        if (ours && line.value("kitchen_status").toString() == u"ready") {
            // The kitchen's word for food that left the pass.
            line.insert("kitchen_status", "delivered");
            // Counts portions, not lines: ready lines with quantities 2 and 1 give 3, and a
            // missing quantity counts as 1.
            marked += parseJsonInt(line.value("quantity"), 1);
            items[i] = line;
        }
    }
    order.insert("items", items);
    settle(order);
    return marked;
}

bool hasFoodToServe(const QJsonObject &order)
{
    const QString status = order.value("status").toString();
    if (status == u"cancelled" || status == u"completed")
        return false;
    for (const QJsonValue &value : lines(order)) {
        const QJsonObject line = value.toObject();
        const QString kitchen = line.value("kitchen_status").toString();
        // Only lines with a ticket count, so an order that was never sent in rounds gives false
        // here.
        if (parseJsonIntOrNull(line.value("kitchen_ticket_id")) && !isDone(kitchen) && kitchen != u"cancelled")
            return true;
    }
    return false;
}

void settle(QJsonObject &order)
{
    // A waiter's order has a ticket per round; a register or channel order
    // goes to the kitchen whole.
    const bool rounds = order.contains("kitchen_tickets");
    // Tickets are synced before the status check below, so they follow their lines even when the
    // order's own status is left alone.
    if (rounds)
        syncTickets(order);
    // A status the staff set by hand (held, cancelled, completed) is theirs.
    const QString before = order.value("status").toString();
    static const QStringList kitchenFlow{"pending", "confirmed", "preparing", "ready", "served", "delivered"};
    if (!kitchenFlow.contains(before))
        return;
    // The order is as far as its open lines: ready when every one of them is,
    // preparing once the kitchen has started on any, done when none is open.
    bool open = false;
    bool allReady = true;
    bool started = false;
    for (const QJsonValue &value : lines(order)) {
        const QString status = value.toObject().value("kitchen_status").toString();
        if (isDone(status) || status == u"cancelled")
            continue;
        open = true;
        // Done and cancelled lines never get here. One ready and one pending line give allReady
        // false and started true, so the order is preparing; one ready and one delivered line make
        // it ready.
        allReady = allReady && status == u"ready";
        started = started || status == u"preparing" || status == u"ready";
    }
    // Until the kitchen starts, an order not sent in rounds keeps the status
    // the staff gave it (an online order waits to be accepted).
    if (!rounds && open && !started)
        return;
    const QString done = rounds ? QStringLiteral("served") : QStringLiteral("delivered");
    // allReady is still true when no line is open, so open must be tested first.
    const QString now = !open ? done : allReady ? QStringLiteral("ready")
                                   : started  ? QStringLiteral("preparing")
                                              : QStringLiteral("confirmed");
    // An unchanged status ends here, which keeps repeated calls from filling the log with equal
    // entries.
    if (now == before)
        return;
    order.insert("status", now);
    demo_orders::logStatus(order, before, now, QString(), QStringLiteral("kitchen"));
}

void followStatus(QJsonObject &order, const QString &status)
{
    const auto rank = [](const QString &s) {
        return s == u"preparing" ? 1 : s == u"ready" ? 2 : isDone(s) ? 3 : 0;
    };
    const int target = rank(status);
    // Pending, confirmed and unknown statuses rank 0 and leave the lines as they are.
    if (target == 0)
        return;
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    QJsonArray items = lines(order);
    for (qsizetype i = 0; i < items.size(); ++i) {
        QJsonObject line = items.at(i).toObject();
        const QString current = line.value("kitchen_status").toString();
        // Lines only move forward: for a target of ready, pending and preparing lines change while
        // ready and delivered ones stay.
        if (current == u"cancelled" || rank(current) >= target)
            continue;
        line.insert("kitchen_status", target == 3 ? QStringLiteral("delivered") : status);
        line.insert("kitchen_by_hand", true); // the staff moved it: the clock no longer does
        // A start time that is already recorded is kept; a line that skipped preparing gets the
        // present moment.
        if (line.value("preparing_started_at").toString().isEmpty())
            line.insert("preparing_started_at", now);
        items[i] = line;
    }
    order.insert("items", items);
    // An order sent in rounds that was set to delivered ends up as served here, once its lines are
    // all delivered or cancelled.
    settle(order);
}

void requestBill(QJsonObject &order, const QJsonObject &body)
{
    const QString mode = body.value("mode").toString(QStringLiteral("full"));
    order.insert("bill_requested", true);
    order.insert("bill_requested_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    // A missing mode counts as full, so it is no split. Fields that the body lacks are undefined
    // values, which QJsonObject does not store, so their keys are absent from the request.
    order.insert("bill_request", QJsonObject{{"is_split", mode != u"full"},
                                             {"mode", mode},
                                             {"parts", body.value("parts")},
                                             {"order_item_ids", body.value("order_item_ids")},
                                             {"note", body.value("note")}});
}

void clearBill(QJsonObject &order)
{
    order.insert("bill_requested", false);
    // An empty QJsonValue is null, so the keys stay in the order with null values and are not
    // removed.
    order.insert("bill_requested_at", QJsonValue());
    order.insert("bill_request", QJsonValue());
}

QString tableStatus(const std::optional<QString> &chosen, bool hasOpenOrder, bool paidSinceChosen)
{
    // Billing and cleaning outlast an open order; no choice, available and reserved give way to
    // occupied.
    if (hasOpenOrder && (!chosen || *chosen == u"available" || *chosen == u"reserved"))
        return QStringLiteral("occupied");
    // Only a table chosen as occupied turns to billing: without payment it stays occupied, and a
    // reserved one stays reserved.
    if (!hasOpenOrder && paidSinceChosen && chosen == u"occupied")
        return QStringLiteral("billing");
    return chosen.value_or(QStringLiteral("available"));
}

bool isTableStatus(const QString &status)
{
    // The match is exact, including case. tableStatus hands an unknown choice back unchanged, so
    // it does not filter such values itself.
    return status == u"available" || status == u"occupied" || status == u"billing" || status == u"reserved"
           || status == u"cleaning";
}

} // namespace demo_waiter
