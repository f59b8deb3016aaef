#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// The waiter's side of the demo restaurant: rounds sent to the kitchen with
// their ticket and round on every line, lines that the kitchen moves from
// sent to preparing to ready as time passes (until the kitchen display takes
// them in hand), food marked served, bill requests, and the table statuses
// the waiter sets. The lines' "kitchen_status" is the one kitchen state that
// the kitchen display (demo_kitchen) reads and changes too.
namespace demo_waiter {

struct Timings
{
    qint64 preparingAfterMs = 8000;
    qint64 readyAfterMs = 20000;
};

// The lines from `firstLine` on are one round: a kitchen ticket of its own,
// the next round number, sent now.
void markRound(QJsonObject &order, qsizetype firstLine, qint64 ticketId, const QDateTime &now);
// A held ticket paid in full is a live order from then on: it goes to the
// kitchen now, its lines sent at this moment. Anything else is left as it is.
void sendWhenPaid(QJsonObject &order, const QDateTime &now, const QString &by);
// A further round: the priced lines of `round` added to the order (its
// totals are the caller's to work out again).
void appendRound(QJsonObject &order, const QJsonObject &round);
// Sent lines move on with the time since their round went out, except
// those the kitchen display has moved.
void advance(QJsonObject &order, const QDateTime &now, const Timings &timings);
// Ready food served (of one ticket, or all); the quantity marked.
qint64 markServed(QJsonObject &order, std::optional<qint64> ticketId);
// After a line changed: an order's tickets and status follow its lines
// (preparing, ready when every open line is, served (a register or channel
// order: delivered) once every line is delivered or cancelled, open again
// when the kitchen takes a line back); each change is logged.
void settle(QJsonObject &order);
// The staff moved the order to "preparing", "ready" or "delivered": its
// lines that are behind go there too, so the kitchen sees what they see.
void followStatus(QJsonObject &order, const QString &status);
// A round of the order went to the kitchen and some of it has not been
// served: it stays on the waiter's floor whatever it has paid.
bool hasFoodToServe(const QJsonObject &order);
void requestBill(QJsonObject &order, const QJsonObject &body);
void clearBill(QJsonObject &order);
// The table's status: the waiter's choice, except that a table with an open
// order is occupied unless it is being billed or cleaned, and an occupied
// table whose party has paid and has no open order is billing (its ticket closed).
QString tableStatus(const std::optional<QString> &chosen, bool hasOpenOrder, bool paidSinceChosen);
bool isTableStatus(const QString &status);

} // namespace demo_waiter
