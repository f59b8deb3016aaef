#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The money side of the demo restaurant's orders: every payment taken is one
// record in the order's "payments" (method, amount, tip, cash_tendered and
// change_given for cash, note, created_at, the shift whose drawer took it and
// the staff member who took it, "taken_by"),
// and the order's paid, due and payment status follow from those records.
// The shift summary and the day's slips count the same records, so the
// drawer, the close-shift card and the paper agree.
namespace demo_payments {

// A payment as the drawer sees it: `amount` is what was kept (tip included),
// the change is what went back from the cash tendered.
QJsonObject record(const QString &method, double amount, double tip, std::optional<double> tendered,
                   const QString &note, const QJsonValue &shiftId, const QString &takenBy);

// The order's payment records; for an order saved before they were kept,
// one made from its order-level fields (and for a QR balance settled after
// part payments, one for that balance).
QList<QJsonObject> of(const QJsonObject &order);

// What is still owed towards the bill (tips are not towards it).
double owed(const QJsonObject &order);

// The payment booked under a register's idempotency key, when one was: a
// part sent again after its reply was lost is answered with it, not booked twice.
std::optional<QJsonObject> bookedUnder(const QJsonObject &order, const QString &idempotencyKey);

// Adds the payment and brings the order's figures in line with it.
void add(QJsonObject &order, const QJsonObject &payment);

// The order's amount paid, amount due, tip, change and payment status from
// its records and its total: paid in full reads "paid" with nothing due (and
// no bill waiting to be brought), anything less "partial". An order without
// records keeps its status but owes its total less what it has paid.
void settle(QJsonObject &order);

struct Shift
{
    qint64 id = 0;
    double openingFloat = 0;
    QString openedAt;
};

// The close-shift summary of one shift over the branch's orders: its sales
// (orders paid in full that it took or that were paid into it), every ticket
// the branch is still owed (earlier shifts' included), and every payment its
// drawer took, by method, with change and tips.
QJsonObject shiftSummary(const QList<QJsonObject> &branchOrders, const Shift &shift);

} // namespace demo_payments
