#pragma once

#include <QJsonObject>
#include <QString>

// The demo restaurant's printable slips, as server print objects: the kitchen
// ticket and the customer receipt of an order, and the payment QR's slip.
namespace demo {

QJsonObject kitchenTicketPrintObject(const QJsonObject &order);
QJsonObject receiptPrintObject(const QJsonObject &order);
// upiLink: the link the QR code carries.
QJsonObject paymentQrSlipPrintObject(const QJsonObject &order, const QString &upiLink);

} // namespace demo
