#pragma once

#include <QJsonObject>
#include <QString>

#include <QList>

#include <optional>

#include "models/placed_order.h"

struct PaymentGatewayOption;

// How a payment sheet hands a payment back to its caller, who places or pays
// the order with it.
struct PaymentSubmission
{
    QString method; // "cash", "card", "wallet", "other", "pay_later" or a gateway slug
    std::optional<double> cashTendered; // only for "cash", in cents
    std::optional<double> tip; // only when above 0

    // Keeps the cash tendered (rounded to cents) only for "cash", the tip only when above 0.
    static PaymentSubmission make(const QString &method, std::optional<double> cashTendered = std::nullopt,
                                  std::optional<double> tip = std::nullopt);

    // {"method", "cash_tendered" when present, "tip" when above 0}.
    QJsonObject toPaymentMap() const;

    // The one rule of which payment is a QR payment: the guest pays that
    // method by scanning a QR: "upi", a UPI app, or one of these gateways
    // whose payment is a QR ("Card by QR"). Taking it records no payment yet.
    // Compared trimmed and in any case.
    static bool paysByQr(const QString &method, const QList<PaymentGatewayOption> &gateways);
    // The UPI apps' gateways, "phonepe" and "paytm": shown by the screens as
    // UPI, where another QR gateway shows its own label.
    static bool isUpiApp(const QString &method);

    bool operator==(const PaymentSubmission &) const = default;
};

// What the cashier had set on a payment sheet, so that a sheet opened anew
// at another amount (a price moved) comes back as they left it.
struct PaymentSheetChoice
{
    QString method;
    std::optional<double> tipPercent; // a preset chip
    std::optional<double> customTip;  // an amount typed
    // Cash counted in by hand; none while it was the exact amount, which
    // follows the new total.
    std::optional<double> tendered;
    // What the sheet showed as due, before any tip: the payment is taken
    // only while the order still owes it.
    std::optional<double> amountDue;

    bool operator==(const PaymentSheetChoice &) const = default;
};

// How the payment QR sheet ended when it closed itself.
struct PosPaymentQrClose
{
    bool held = false; // parked with "Hold & New Order"
    std::optional<PlacedPosOrder> order; // the paid order; none unless paid
};
