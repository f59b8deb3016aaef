#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "models/menu.h"

// The demo restaurant's order workflow: what the orders list shows about
// each order, status changes, and orders that arrive from other channels.
namespace demo_orders {

// The statuses an order may move to next ("cancelled" while it is open).
QStringList nextStatuses(const QJsonObject &order);

// An order as the lists show it: next statuses, whether the register may
// collect its payment, and each line's total as "line_total".
QJsonObject listed(const QJsonObject &order);

// Why the order cannot take this status, or none.
std::optional<QString> refusedStatusChange(const QJsonObject &order, const QString &status);
// The order with the new status; a cancel keeps its reason and note, and a
// refund marks a paid order refunded.
QJsonObject withStatus(QJsonObject order, const QString &status, bool refund, const QString &reason,
                       const QString &note);

// The channels an order can be added from: "online", "zomato", "swiggy".
bool isChannel(const QString &source);
// The body of an order from that channel, priced like any other: two lines
// from items that need no choices, as a takeaway.
QJsonObject channelOrderInput(const QString &source, const QList<MenuItem> &menu);
// Fields that set a channel order apart once it is priced: source, status
// "pending", the guest's name, and the payment (a marketplace has collected
// it and delivers the order, an online guest pays at the counter).
QJsonObject stampChannel(QJsonObject order, const QString &source, qint64 serial);

// ---- the back office's orders

// Whether the order passes the list's filters: period ("today", "yesterday",
// "last_7_days", "all", by its local day of creation), payment ("paid";
// "unpaid": still owing, so neither cancelled nor refunded; "all"), source
// and a search of number, token and guest name.
bool matchesAdminFilters(const QJsonObject &order, const QString &period, const QString &payment,
                         const QString &source, const QString &search);
// A line in the order's status log ("from_status", "to_status", "channel",
// "created_at", "user"): by the staff member named, or by the system.
void logStatus(QJsonObject &order, const QJsonValue &from, const QString &to, const QString &by,
               const QString &channel);
// The order's status log, starting with its creation (made up from the
// order for orders kept before creations were logged).
QJsonArray statusLog(const QJsonObject &order);
// The order as the back office's detail shows it: its lines, status log,
// payments with their totals, and the payment attempts and their log.
QJsonObject adminDetail(const QJsonObject &order);
// Why the back office cannot move the order to that status, or none.
std::optional<QString> refusedAdminStatus(const QJsonObject &order, const QString &status);
// The order moved on, with a line in its status log by that staff member.
QJsonObject withAdminStatus(QJsonObject order, const QString &status, const QString &reason, const QString &note,
                            const QString &by);
// The payment status changed, logged; a method given is recorded.
QJsonObject withPaymentStatus(QJsonObject order, const QString &paymentStatus, const QString &method,
                              const QString &by);
// A payment status a manager sets by hand moves the money it names: "paid"
// records a payment of what is owed (by the method given, else the order's
// own), "refunded" is the cancel-and-refund road. A status that would leave
// money taken without a word (a paid order set back to pending) or name money
// never taken (a refund of nothing) is refused; the reason, or none.
std::optional<QString> refusedHandPaymentStatus(const QJsonObject &order, const QString &paymentStatus);
QJsonObject withHandPaymentStatus(QJsonObject order, const QString &paymentStatus, const QString &method,
                                  const QString &by, const QJsonValue &shiftId);
// A cancelled order back at the status it had before.
QJsonObject reopened(QJsonObject order, const QString &by);
// The gateway asked again: a UPI order still waiting times out the first
// time and counts as paid the second; anything else has nothing to check.
QJsonObject checkedPayment(QJsonObject &order);

} // namespace demo_orders
