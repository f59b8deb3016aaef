#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

#include "widgets/pos_standard_dialogs.h"

// What an order handed over now would leave owing ("payment_status",
// "amount_due", else "total" less "amount_paid"), or none when it is paid.
std::optional<double> orderStillOwed(const QJsonObject &order);

// The question asked before an unpaid order is marked delivered, wherever
// it is handed over (the orders sheet, the kitchen display). The message
// names the button pressed; without one, the orders sheet's Done.
PosConfirmRequest handOverUnpaidQuestion(const QString &orderLabel, const QString &amountDue,
                                         const QString &actionLabel = QString());
