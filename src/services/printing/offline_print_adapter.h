#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "services/printing/receipt_payments.h"

struct PosBootstrap;
struct PendingOrder;

struct OfflinePrintModifier
{
    QString name;
    double price = 0.0; // the option's price adjustment, may be 0
};

struct OfflinePrintTaxLine
{
    QString name;
    double rate = 0.0; // percent
    double amount = 0.0;
    bool included = false;
};

struct OfflinePrintExtraCharge
{
    QString label;
    double amount = 0.0;
};

struct OfflinePrintItem
{
    QString name;
    std::optional<QString> variantName;
    qint64 quantity = 1;
    double unitPrice = 0.0;
    double lineTotal = 0.0;
    QList<OfflinePrintModifier> modifiers;
    std::optional<qint64> kitchenId;
    std::optional<QString> kitchenName;
    std::optional<QString> kitchenCounterName;
    std::optional<QString> notes;
};

// A sale kept offline, flattened for printing: names, prices and totals are
// resolved once so the renderers never read the payload or the menu again.
struct OfflinePrintOrder
{
    QString orderNumber; // empty until the sale is synchronised
    std::optional<QString> token; // as the guest holds it ("L3-58")
    QString orderType = QStringLiteral("dine_in");
    QDateTime createdAt;
    std::optional<QString> tableName;
    std::optional<QString> customerName;
    std::optional<QString> notes;
    QString paymentStatus = QStringLiteral("pending");
    std::optional<QString> paymentMethod;
    QList<ReceiptPayment> payments;
    double tip = 0.0; // paid on top of the total, inside the payments
    double subtotal = 0.0;
    double discount = 0.0; // taken off the subtotal before charges and taxes
    double total = 0.0;
    QList<OfflinePrintTaxLine> taxLines;
    QList<OfflinePrintExtraCharge> extraCharges;
    double serviceCharge = 0.0;
    QString serviceChargeLabel;
    QList<OfflinePrintItem> items;
    bool isOffline = true;
};

struct PrintVenueContext
{
    QString restaurantName;
    QString currency = QStringLiteral("USD");
    QString branchName;
    std::optional<QString> taxId;
    std::optional<QString> logoUrl;
    std::optional<QString> printLogoUrl;
    std::optional<QString> branchAddress;
};

class OfflinePrintAdapter
{
public:
    // Throws JsonFormatError when a payload value is of another kind than
    // the offline payload writes.
    static OfflinePrintOrder orderFromPending(const PosBootstrap &bootstrap, const PendingOrder &order);
    static PrintVenueContext venueFromBootstrap(const PosBootstrap &bootstrap);
};
