#include "demo_server/demo_waiter.h"

#include <QJsonArray>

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
    order.insert("status", "confirmed");
    QJsonArray tickets = order.value("kitchen_tickets").toArray();
    tickets.append(QJsonObject{{"id", ticketId}, {"status", "pending"}, {"kot_round", round}});
    order.insert("kitchen_tickets", tickets);
    settle(order);
}

void appendRound(QJsonObject &order, const QJsonObject &round)
{
    QJsonArray items = lines(order);
    for (const QJsonValue &line : lines(round))
        items.append(line);
    order.insert("items", items);
    for (const char *key : {"subtotal", "tax", "service_charge", "total"})
        order.insert(key, roundMoney(parseJsonDouble(order.value(key)) + parseJsonDouble(round.value(key))));
    order.insert("item_count", parseJsonInt(order.value("item_count")) + parseJsonInt(round.value("item_count")));
    // The new round is owed in full; what the guests paid towards the bill (not
    // their tip) stays paid.
    const double paid = parseJsonDouble(order.value("amount_paid")) - parseJsonDouble(order.value("tip"));
    const double due = roundMoney(std::max(0.0, parseJsonDouble(order.value("total")) - paid));
    order.insert("amount_due", due);
    if (due > 0.001 && order.value("payment_status").toString() == u"paid")
        order.insert("payment_status", "partial");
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
        const QString next = elapsed >= timings.readyAfterMs       ? QStringLiteral("ready")
                             : elapsed >= timings.preparingAfterMs ? QStringLiteral("preparing")
                                                                   : status;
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
        const bool ours = !ticketId || parseJsonIntOrNull(line.value("kitchen_ticket_id")) == ticketId;
        if (ours && line.value("kitchen_status").toString() == u"ready") {
            // The kitchen's word for food that left the pass.
            line.insert("kitchen_status", "delivered");
            marked += parseJsonInt(line.value("quantity"), 1);
            items[i] = line;
        }
    }
    order.insert("items", items);
    settle(order);
    return marked;
}

void settle(QJsonObject &order)
{
    if (!order.contains("kitchen_tickets"))
        return; // a register sale: the kitchen's progress stays on its lines
    syncTickets(order);
    // A status the staff set by hand (cancelled, completed) is theirs.
    static const QStringList kitchenFlow{"confirmed", "preparing", "ready", "served"};
    if (!kitchenFlow.contains(order.value("status").toString()))
        return;
    // The order is as far as its open lines: ready when every one of them is,
    // preparing once the kitchen has started on any, served when none is open.
    bool open = false;
    bool allReady = true;
    bool started = false;
    for (const QJsonValue &value : lines(order)) {
        const QString status = value.toObject().value("kitchen_status").toString();
        if (isDone(status) || status == u"cancelled")
            continue;
        open = true;
        allReady = allReady && status == u"ready";
        started = started || status == u"preparing" || status == u"ready";
    }
    order.insert("status", !open ? "served" : allReady ? "ready" : started ? "preparing" : "confirmed");
}

void requestBill(QJsonObject &order, const QJsonObject &body)
{
    const QString mode = body.value("mode").toString(QStringLiteral("full"));
    order.insert("bill_requested", true);
    order.insert("bill_requested_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    order.insert("bill_request", QJsonObject{{"is_split", mode != u"full"},
                                             {"mode", mode},
                                             {"parts", body.value("parts")},
                                             {"order_item_ids", body.value("order_item_ids")},
                                             {"note", body.value("note")}});
}

void clearBill(QJsonObject &order)
{
    order.insert("bill_requested", false);
    order.insert("bill_requested_at", QJsonValue());
    order.insert("bill_request", QJsonValue());
}

QString tableStatus(const std::optional<QString> &chosen, bool hasOpenOrder)
{
    if (hasOpenOrder && (!chosen || *chosen == u"available" || *chosen == u"reserved"))
        return QStringLiteral("occupied");
    return chosen.value_or(QStringLiteral("available"));
}

bool isTableStatus(const QString &status)
{
    return status == u"available" || status == u"occupied" || status == u"billing" || status == u"reserved"
           || status == u"cleaning";
}

} // namespace demo_waiter
