#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

// What the payment QR sheet and the customer displays show.
struct PaymentQrData
{
    QString upiUrl; // the payment link
    QString qrUrl; // a QR image from the server
    QString displayUpiId;
    QString payeeName;

    static PaymentQrData fromJson(const QJsonObject &object);
};

// How an order is to be paid online.
struct PosOrderPaymentInfo
{
    QString type = QStringLiteral("dynamic_qr");
    QString gateway; // e.g. "phonepe", "paytm"
    qint64 timeoutSeconds = 300;
    std::optional<double> amount;
    std::optional<PaymentQrData> qr;

    static PosOrderPaymentInfo fromJson(const QJsonObject &object);

    bool isDynamicQr() const;
};

// The server's answer to placing, paying, parking or sending an order.
struct PlacedPosOrder
{
    qint64 id = 0;
    QString orderNumber; // never empty: "#" and the id when the server gives none
    std::optional<QString> token;
    std::optional<double> total;
    std::optional<double> amountDue;
    std::optional<PosOrderPaymentInfo> payment;
    // The order's newest kitchen round: the highest "kot_round" of its
    // kitchen tickets and lines, or the number of its tickets when higher;
    // none when the order says nothing of rounds.
    std::optional<qint64> kotRound;
    // The cash shift the server booked the order to, when it says.
    std::optional<qint64> shiftId;

    static PlacedPosOrder fromJson(const QJsonObject &object);

    // The customer pays by QR, so the register opens the QR sheet instead of finishing.
    bool isQrPayment() const;
};
