#pragma once

#include <QJsonObject>
#include <QString>

// The demo restaurant's printable slips, as server print objects: the kitchen
// ticket and the customer receipt of an order, and the payment QR's slip.
namespace demo {

// With a round above 0, only the lines the kitchen got in that round.
QJsonObject kitchenTicketPrintObject(const QJsonObject &order, qint64 round = 0);
QJsonObject receiptPrintObject(const QJsonObject &order);
// upiLink: the link the QR code carries.
QJsonObject paymentQrSlipPrintObject(const QJsonObject &order, const QString &upiLink);

} // namespace demo
