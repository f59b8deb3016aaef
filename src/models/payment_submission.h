#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

#include "models/placed_order.h"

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

    bool operator==(const PaymentSubmission &) const = default;
};

// How the payment QR sheet ended when it closed itself.
struct PosPaymentQrClose
{
    bool held = false; // parked with "Hold & New Order"
    std::optional<PlacedPosOrder> order; // the paid order; none unless paid
};
