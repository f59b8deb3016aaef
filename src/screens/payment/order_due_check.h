#pragma once

#include <QJsonObject>
#include <QString>

#include <QCoroTask>

#include <optional>

#include "models/session.h"
#include "widgets/pos_standard_dialogs.h"

// An open order that owes another amount than the payment sheet showed: a
// waiter sent a round, or another device took a part.
struct OrderDueMove
{
    double shown = 0; // what the sheet showed as due, before any tip
    double now = 0;   // what the order owes now
    // The kitchen round added since the sheet read the order, when one was.
    std::optional<qint64> round;
    QJsonObject order; // the order as read now
};

// What an order owes: its "amount_due", else its total less what was paid.
double orderAmountDue(const QJsonObject &order);
// The newest kitchen round among the order's lines; none when no line names one.
std::optional<qint64> newestKitchenRound(const QJsonObject &order);

// Compares a freshly read order with what the sheet showed. knownRound is
// the newest round of the order the sheet was opened from (none: unknown).
std::optional<OrderDueMove> orderDueMove(const QJsonObject &fresh, double shownDue, std::optional<qint64> knownRound);

// The figures of a sheet's order brought to the order as read now.
void applyOrderDueMove(QJsonObject &order, const OrderDueMove &move);

// Reads the order again just before money is taken. None when it still owes
// what the sheet showed, or when it cannot be read: the payment's own
// request then meets the same fault and says so.
QCoro::Task<std::optional<OrderDueMove>> checkOrderDue(PosSession session, qint64 orderId, double shownDue,
                                                       std::optional<qint64> knownRound);

// What the cashier reads: which round, the amount now, nothing charged.
QString orderDueMoveText(const OrderDueMove &move, const QString &currency, const QString &label);
// The notice before anything is taken, as the price notice asks: confirmed,
// the sheet opens again at the new figures.
PosConfirmRequest orderDueMoveNotice(const OrderDueMove &move, const QString &currency, const QString &label);
