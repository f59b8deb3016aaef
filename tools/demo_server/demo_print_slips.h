#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The demo restaurant's printable slips, as server print objects: the kitchen
// ticket and the customer receipt of an order, and the payment QR's slip.
namespace demo {

// With a round above 0, only the lines the kitchen got in that round.
QJsonObject kitchenTicketPrintObject(const QJsonObject &order, qint64 round = 0);
QJsonObject receiptPrintObject(const QJsonObject &order);
// The code a receipt and a kitchen ticket carry for scan to print: the order
// number as an order reference ("ORD-1002").
QString orderCodeOf(const QJsonObject &order);
// The order number such a code names, any letter case ("ord-1002" gives
// "1002"); any other text is taken as the number itself.
QString orderNumberOfCode(const QString &code);
// upiLink: the link the QR code carries.
QJsonObject paymentQrSlipPrintObject(const QJsonObject &order, const QString &upiLink);

// The print settings of a branch's bootstrap ("receipt_settings"), none for a
// branch that prints with the defaults. Harbour Front prints on 58 mm paper
// with its own header, footer and labels, and a counter token per line.
std::optional<QJsonObject> receiptSettings(qint64 branchId);

} // namespace demo
