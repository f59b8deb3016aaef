#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// Cart pricing before the server prices the order. Every amount is rounded to
// cents after each step; the order of the steps decides the cents, so keep it.

// Cents, halves away from zero.
double roundMoney(double amount);

struct TaxConfig
{
    QString name = QStringLiteral("Tax");
    double rate = 0.0; // percent
    bool included = true; // inside the prices

    static TaxConfig fromJson(const QJsonObject &object);
};

struct TaxSettings
{
    bool pricesIncludeTax = true;
    double taxRate = 0.0; // percent
    QList<TaxConfig> taxes;

    static TaxSettings fromJson(const QJsonObject &object);
};

// Default constructed: disabled, rate 0, "Service charge", not taxable.
struct ServiceChargeConfig
{
    bool enabled = false;
    double rate = 0.0; // percent
    QString label = QStringLiteral("Service charge");
    bool taxable = false;

    static ServiceChargeConfig fromJson(const QJsonObject &object);
};

struct ExtraChargeLine
{
    QString label;
    double amount = 0.0;
    bool taxable = false;
};

struct TaxBreakdownLine
{
    QString name;
    double rate = 0.0;
    double amount = 0.0;
    bool included = false;
};

struct TaxComputation
{
    QList<TaxBreakdownLine> lines; // included taxes first, then added ones
    double tax = 0.0;
    double total = 0.0;
};

struct OrderTotalsPreview
{
    QList<ExtraChargeLine> extraCharges;
    double serviceCharge = 0.0;
    TaxComputation computation; // its total is the order's grand total
};

// Charge lines with the taxable part of their sum and the whole sum.
struct ExtraChargeResult
{
    QList<ExtraChargeLine> lines;
    double taxableAmount = 0.0;
    double total = 0.0;
};

// Line maps: one object per cart line with "menu_item_id", "quantity",
// "order_type_surcharges" and optionally "total" / "unit_price".
// Order-type charges: {"dine_in"|"pickup"|"delivery": [charge, ...]}.
// Badly typed settings throw JsonFormatError.

OrderTotalsPreview computeOrderTotalsPreview(const QList<QJsonObject> &lineMaps,
                                             const QString &orderType,
                                             const QJsonObject &orderTypeCharges,
                                             const ServiceChargeConfig &serviceCharge,
                                             const QJsonObject &surchargeSettings,
                                             const TaxSettings &taxSettings,
                                             double subtotal,
                                             double discountAmount = 0.0);

TaxComputation computeTaxFromSubtotal(const TaxSettings &settings, double amount);
double computeServiceChargeAmount(const ServiceChargeConfig &config, double base);

ExtraChargeResult computeExtraCharges(const QList<QJsonObject> &lineMaps,
                                      const QString &orderType,
                                      const QJsonObject &orderTypeCharges,
                                      const QJsonObject &surchargeSettings,
                                      double base);
ExtraChargeResult computeOrderLevelChargeLines(const QJsonObject &orderTypeCharges,
                                               const QString &orderType,
                                               double base);
ExtraChargeResult computeGlobalPerItemChargeLines(const QJsonObject &orderTypeCharges,
                                                  const QString &orderType,
                                                  const QList<QJsonObject> &lineMaps);
QList<ExtraChargeLine> computeItemSurchargeLines(const QList<QJsonObject> &lineMaps,
                                                 const QString &orderType);

// "dine_in", "pickup" or "delivery"; "takeaway" is "pickup", anything else "dine_in".
QString normalizeOrderType(const QString &orderType);
QJsonObject defaultSurchargeSettings();
QJsonObject normalizeSurchargeSettings(const QJsonObject &settings);

// The amount without its included tax at the given percent rate.
double exclusiveAmount(double amount, double rate);
double includedTaxRateSum(const QList<TaxBreakdownLine> &lines);
// Same over a server order's tax lines; a rate that is not a number throws.
double includedTaxRateSumFromMaps(const QJsonArray &taxLines);
