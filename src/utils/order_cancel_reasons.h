#pragma once

#include <QString>
#include <QStringList>

// The reasons for cancelling an order, in the order the cancel dialog offers
// them, and the payment methods staff can record by hand.

QStringList orderCancelReasonCodes();
// The label of a reason code (compared exactly); any other code unchanged.
QString orderCancelReasonLabel(const QString &code);

// One of cash, card, wallet, other, phonepe, paytm after trimming and lower-casing.
bool isManualPaymentMethod(const QString &method);
// The label of a method (compared exactly); any other value unchanged.
QString manualPaymentMethodLabel(const QString &method);
// cash, card, wallet, other, then phonepe and paytm when enabled (compared
// trimmed and lower-cased); other enabled methods are never offered.
QStringList markPaidPaymentMethods(const QStringList &enabledMethods);
