#pragma once

#include <QJsonObject>
#include <QString>

// Whether an order may go to the kitchen on its own. `order` is the order or
// an envelope whose "order" entry is the order; `defaultSource` stands in when
// the order names no source. A register ("pos") order needs a settled payment;
// an order from another channel goes unless its payment has failed.
bool canAutomaticallyFulfillOrder(const QJsonObject &order, const QString &defaultSource);

// Methods a sale queued offline may use (exact, case-sensitive ids).
bool isOfflineAllowedPaymentMethod(const QString &method);
// The UPI apps' gateway ids (PaymentSubmission::isUpiApp): these always need
// the server. Which method is paid by QR at all is PaymentSubmission::paysByQr.
bool isQrPaymentMethod(const QString &method);
