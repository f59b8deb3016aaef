/*
 * Prices a cart from its lines and the restaurant's settings. computeOrderTotalsPreview runs the
 * whole chain: it takes the discount off, adds extra charges, works out the service charge, taxes
 * the taxable part and adds the untaxed rest last. The settings of the order type pick one of
 * three sources of extra charges: the items' own surcharges, restaurant charges per cart line, or
 * restaurant charges once per order. Results depend on the arguments alone; the only thing shared
 * at file level is the order type names.
 */
#include "utils/totals.h"

#include <algorithm>
#include <cmath>

#include "utils/json_utils.h"

namespace {

const QString kDineIn = QStringLiteral("dine_in");
const QString kPickup = QStringLiteral("pickup");
const QString kDelivery = QStringLiteral("delivery");

// roundMoney for the arithmetic below: an amount that overflowed (absurdly
// large settings) is unusable and counts as 0, like any other unusable number.
double money(double amount)
{
    // Even a finite amount can overflow in the rounding: 1e307 times 100 is infinite, so it comes
    // back as 0.
    const double rounded = roundMoney(amount);
    return std::isfinite(rounded) ? rounded : 0.0;
}

// A charge can neither exceed its base nor reduce it: 150 counts as 100 and -5 as 0.
double clampPercent(double value)
{
    return std::clamp(value, 0.0, 100.0);
}

struct ActiveCharge
{
    QString label; // never blank, so the "Charge" fallback is never needed
    // Above 0 once activeCharges() has filtered it. It is a percentage when percent is set,
    // otherwise money per unit.
    double value = 0.0;
    bool percent = false;
    bool taxable = false;
};

// Enabled, labelled charges with a positive amount, in configured order.
QList<ActiveCharge> activeCharges(const QJsonArray &list)
{
    QList<ActiveCharge> out;
    for (const QJsonValue &element : list) {
        if (!element.isObject())
            continue;
        const QJsonObject charge = element.toObject();
        if (!json::notFalse(charge.value(u"enabled")))
            continue;
        const auto label = json::optionalText(charge, QStringLiteral("label"));
        if (!label || label->trimmed().isEmpty())
            continue;
        const double value = parseJsonDouble(charge.value(u"amount"));
        // Written as a negation so that NaN is skipped along with zero and negative amounts.
        if (!(value > 0))
            continue;
        // The label goes in untrimmed; trimming serves only the blank test above. A mode other
        // than "percent", or none at all, makes the charge a fixed amount.
        out.append({*label, value,
                    charge.value(u"mode") == QStringLiteral("percent"),
                    json::exactlyTrue(charge.value(u"taxable"))});
    }
    return out;
}

// The type is used directly as a key, so it must be normalized first: "takeaway" would miss the
// charges kept under "pickup".
QList<ActiveCharge> activeChargesUnder(const QJsonObject &byOrderType, const QString &type)
{
    return activeCharges(json::optionalListOrEmpty(byOrderType, type));
}

// Decides whether a cart line can carry charges at all. Lines with an id or quantity of 0 or less
// are left out by both per-line computations.
struct LineQuantity
{
    qint64 id = 0;
    qint64 quantity = 0;
    bool usable() const { return id > 0 && quantity > 0; }
};

LineQuantity lineQuantity(const QJsonObject &lineMap)
{
    return {parseJsonInt(lineMap.value(u"menu_item_id")), parseJsonInt(lineMap.value(u"quantity"))};
}

// The item's own surcharges for the order type; none when it has no object.
QList<ActiveCharge> ownSurcharges(const QJsonObject &lineMap, const QString &type)
{
    // A missing key reads as undefined, which is not an object, so such an item simply has no
    // surcharges.
    const QJsonValue own = lineMap.value(u"order_type_surcharges");
    if (!own.isObject())
        return {};
    return activeChargesUnder(own.toObject(), type);
}

// A charge on a line or order: percent of the base, or a fixed amount per unit.
double chargeAmount(const ActiveCharge &charge, double base, double quantity)
{
    // Ten percent of a base of 25.00 is 2.50, and a fixed 1.50 at quantity 3 is 4.50. The percent
    // branch ignores the quantity because a line's base already covers all its units.
    if (charge.percent)
        return base > 0 ? money(base * clampPercent(charge.value) / 100.0) : 0.0;
    return money(charge.value * quantity);
}

// Collects charge lines that come to something, with their sums.
struct ChargeSum
{
    ExtraChargeResult result;
    double taxable = 0.0;
    double total = 0.0;

    void add(const QString &label, double amount, bool isTaxable)
    {
        // Keeps empty lines out of the list: a percent charge on a base of 0 would otherwise be
        // listed as 0.00.
        if (!(amount > 0))
            return;
        result.lines.append({label, amount, isTaxable});
        total += amount;
        if (isTaxable)
            taxable += amount;
    }

    // The added amounts are already in cents, so rounding here only clears the binary drift of the
    // sums. The result is moved out of the collector, so call this once, after the last add().
    ExtraChargeResult done()
    {
        result.taxableAmount = money(taxable);
        result.total = money(total);
        return std::move(result);
    }
};

// Both keys are always written, and any value other than "itemized" or "per_item" becomes the
// default. An empty object therefore gives "global" and "order".
QJsonObject normalizedSetting(const QJsonObject &raw)
{
    const bool itemized = raw.value(u"strategy") == QStringLiteral("itemized");
    const bool perItem = raw.value(u"global_application") == QStringLiteral("per_item");
    return {
        {QStringLiteral("strategy"), itemized ? QStringLiteral("itemized") : QStringLiteral("global")},
        {QStringLiteral("global_application"), perItem ? QStringLiteral("per_item") : QStringLiteral("order")},
    };
}

} // namespace

double roundMoney(double amount)
{
    // 0.125 becomes 12.5, rounds to 13 and gives 0.13. A decimal half without an exact binary form
    // can fall the other way: 1.005 is stored slightly too low and gives 1.00.
    return std::round(amount * 100.0) / 100.0;
}

TaxConfig TaxConfig::fromJson(const QJsonObject &object)
{
    TaxConfig t;
    t.name = json::optionalText(object, QStringLiteral("name"), QStringLiteral("Tax"));
    // Not limited here; computeTaxFromSubtotal() passes over a tax whose rate is not above 0.
    t.rate = parseJsonDouble(object.value(u"rate"));
    t.included = parseJsonBool(object.value(u"included"), true);
    return t;
}

TaxSettings TaxSettings::fromJson(const QJsonObject &object)
{
    TaxSettings s;
    s.pricesIncludeTax = parseJsonBool(object.value(u"prices_include_tax"), true);
    // Counts only while the taxes list is empty; one entry there is enough to put this rate out of
    // use.
    s.taxRate = parseJsonDouble(object.value(u"tax_rate"));
    s.taxes = json::objectList<TaxConfig>(object, QStringLiteral("taxes"));
    return s;
}

ServiceChargeConfig ServiceChargeConfig::fromJson(const QJsonObject &object)
{
    // The fallbacks passed here repeat the member defaults in the header, so change both together.
    ServiceChargeConfig c;
    c.enabled = json::optionalFlag(object, QStringLiteral("enabled"), false);
    // Kept as read; computeServiceChargeAmount() limits it to 0 to 100 when it is applied.
    c.rate = parseJsonDouble(object.value(u"rate"));
    c.label = json::optionalText(object, QStringLiteral("label"), QStringLiteral("Service charge"));
    c.taxable = parseJsonBool(object.value(u"taxable"), false);
    return c;
}

QString normalizeOrderType(const QString &orderType)
{
    // Case is ignored but surrounding spaces are not, so "Pickup" is recognised while " pickup"
    // ends as "dine_in".
    const QString type = orderType.toLower();
    if (type == u"takeaway")
        return kPickup;
    if (type == kDineIn || type == kPickup || type == kDelivery)
        return type;
    return kDineIn;
}

QJsonObject defaultSurchargeSettings()
{
    const QJsonObject global = normalizedSetting(QJsonObject());
    return {{kDineIn, global}, {kPickup, global}, {kDelivery, global}};
}

QJsonObject normalizeSurchargeSettings(const QJsonObject &settings)
{
    // Built from scratch, so keys other than the three order types are dropped and each of the
    // three is present in the result.
    QJsonObject out;
    for (const QString &type : {kDineIn, kPickup, kDelivery})
        out.insert(type, normalizedSetting(json::optionalObjectOrEmpty(settings, type)));
    return out;
}

ExtraChargeResult computeOrderLevelChargeLines(const QJsonObject &orderTypeCharges,
                                               const QString &orderType,
                                               double base)
{
    const QList<ActiveCharge> charges =
        activeChargesUnder(orderTypeCharges, normalizeOrderType(orderType));
    // A base that is negative or overflowed counts as 0. Percent charges then vanish, while fixed
    // ones still apply.
    const double rounded = money(base);
    const double b = rounded > 0 ? rounded : 0.0;

    ChargeSum sum;
    // The quantity of 1 makes a fixed amount count once per order, however many lines the cart
    // has.
    for (const ActiveCharge &charge : charges)
        sum.add(charge.label, chargeAmount(charge, b, 1.0), charge.taxable);
    return sum.done();
}

ExtraChargeResult computeGlobalPerItemChargeLines(const QJsonObject &orderTypeCharges,
                                                  const QString &orderType,
                                                  const QList<QJsonObject> &lineMaps)
{
    const QString type = normalizeOrderType(orderType);
    const QList<ActiveCharge> charges = activeChargesUnder(orderTypeCharges, type);

    ChargeSum sum;
    // Only an estimate to save regrowth. The minimum of 1 leaves room for items' own surcharges
    // when the restaurant has no charges, and the list still grows if items bring more.
    sum.result.lines.reserve(lineMaps.size() * std::max<qsizetype>(charges.size(), 1));
    for (const QJsonObject &lineMap : lineMaps) {
        const LineQuantity line = lineQuantity(lineMap);
        if (!line.usable())
            continue;
        const double qty = static_cast<double>(line.quantity);

        // An item's own surcharges replace the restaurant's charges for its line.
        const QList<ActiveCharge> own = ownSurcharges(lineMap, type);
        if (!own.isEmpty()) {
            // Own surcharges are money per unit and untaxed here, whatever mode and taxable flag
            // they carry. computeItemSurchargeLines() treats them the same way, so keep the two in
            // step.
            for (const ActiveCharge &charge : own)
                sum.add(charge.label, money(charge.value * qty), false);
            continue;
        }

        // The line's own total is preferred as the percent base. Without a positive one it is
        // rebuilt from the rounded unit price: 2.50 at quantity 3 gives 7.50.
        double lineBase = money(parseJsonDouble(lineMap.value(u"total")));
        if (!(lineBase > 0))
            lineBase = money(money(parseJsonDouble(lineMap.value(u"unit_price"))) * qty);
        // Charges are not merged by label: two cart lines under one restaurant charge give two
        // charge lines.
        for (const ActiveCharge &charge : charges)
            sum.add(charge.label, chargeAmount(charge, lineBase, qty), charge.taxable);
    }
    return sum.done();
}

QList<ExtraChargeLine> computeItemSurchargeLines(const QList<QJsonObject> &lineMaps,
                                                 const QString &orderType)
{
    const QString type = normalizeOrderType(orderType);
    QList<ExtraChargeLine> lines;
    for (const QJsonObject &lineMap : lineMaps) {
        const LineQuantity line = lineQuantity(lineMap);
        if (!line.usable())
            continue;
        const double qty = static_cast<double>(line.quantity);
        for (const ActiveCharge &charge : ownSurcharges(lineMap, type)) {
            const double amount = money(charge.value * qty);
            // A tiny surcharge can round away: 0.004 at quantity 1 gives 0 and adds no line.
            if (amount > 0)
                lines.append({charge.label, amount, false});
        }
    }
    return lines;
}

ExtraChargeResult computeExtraCharges(const QList<QJsonObject> &lineMaps,
                                      const QString &orderType,
                                      const QJsonObject &orderTypeCharges,
                                      const QJsonObject &surchargeSettings,
                                      double base)
{
    const QString type = normalizeOrderType(orderType);
    // Normalizing here lets callers pass raw settings and guarantees that both keys read below
    // hold a known word.
    const QJsonObject settings = normalizeSurchargeSettings(surchargeSettings).value(type).toObject();

    if (settings.value(u"strategy") == QStringLiteral("itemized")) {
        // The restaurant's order-type charges play no part in this branch: an item without its own
        // surcharges costs nothing extra.
        ChargeSum sum;
        for (const ExtraChargeLine &line : computeItemSurchargeLines(lineMaps, orderType))
            sum.add(line.label, line.amount, line.taxable);
        return sum.done();
    }
    // This form works from the cart lines and never sees base, so an order discount does not lower
    // its charges.
    if (settings.value(u"global_application") == QStringLiteral("per_item"))
        return computeGlobalPerItemChargeLines(orderTypeCharges, orderType, lineMaps);
    return computeOrderLevelChargeLines(orderTypeCharges, orderType, base);
}

double computeServiceChargeAmount(const ServiceChargeConfig &config, double base)
{
    if (!config.enabled || !(base > 0))
        return 0.0;
    const double rate = clampPercent(config.rate);
    // The negated test also turns a NaN rate into no charge.
    if (!(rate > 0))
        return 0.0;
    return money(base * rate / 100.0);
}

TaxComputation computeTaxFromSubtotal(const TaxSettings &settings, double amount)
{
    TaxComputation result;
    if (settings.taxes.isEmpty()) {
        // A single rate of 8 on top of 50.00 adds a tax of 4.00 and makes the total 54.00.
        if (!settings.pricesIncludeTax && settings.taxRate > 0) {
            const double tax = money(amount * settings.taxRate / 100.0);
            result.lines.append({QStringLiteral("Tax"), settings.taxRate, tax, false});
            result.tax = tax;
            result.total = money(amount + tax);
        } else {
            // A single rate inside the prices is not broken out.
            result.total = money(amount);
        }
        return result;
    }

    double includedRates = 0.0;
    for (const TaxConfig &tax : settings.taxes) {
        if (tax.included && tax.rate > 0)
            includedRates += tax.rate;
    }
    double lineSum = 0.0;
    if (includedRates > 0) {
        // All included rates are taken out in one division. With 10 and 5 percent inside 115.00,
        // the net is 115 / 1.15 = 100.00 and the taxes are 10.00 and 5.00. Dividing by one rate
        // after the other would compound them and give a lower net.
        const double net = money(amount / (includedRates / 100.0 + 1.0));
        for (const TaxConfig &tax : settings.taxes) {
            if (!tax.included || !(tax.rate > 0))
                continue;
            // Each tax is rounded by itself, so net plus taxes may differ from the amount by a
            // cent. The total is therefore built from the amount and not from these parts.
            const double value = money(net * tax.rate / 100.0);
            result.lines.append({tax.name, tax.rate, value, true});
            lineSum += value;
        }
    }
    double addedSum = 0.0;
    for (const TaxConfig &tax : settings.taxes) {
        if (tax.included || !(tax.rate > 0))
            continue;
        // Added taxes are each taken on the full amount, included taxes and all, and do not stack
        // on one another: 2 percent on the 115.00 above adds 2.30.
        const double value = money(amount * tax.rate / 100.0);
        result.lines.append({tax.name, tax.rate, value, false});
        lineSum += value;
        addedSum += value;
    }
    // The tax figure covers both kinds, but only added taxes raise the total. In the same example
    // the tax is 17.30 and the total 117.30.
    result.tax = money(lineSum);
    result.total = money(amount + addedSum);
    return result;
}

OrderTotalsPreview computeOrderTotalsPreview(const QList<QJsonObject> &lineMaps,
                                             const QString &orderType,
                                             const QJsonObject &orderTypeCharges,
                                             const ServiceChargeConfig &serviceCharge,
                                             const QJsonObject &surchargeSettings,
                                             const TaxSettings &taxSettings,
                                             double subtotal,
                                             double discountAmount)
{
    // A discount larger than the subtotal leaves a base of 0, not a negative order.
    const double discounted = subtotal - discountAmount;
    const double base = money(discounted > 0 ? discounted : 0.0);

    const ExtraChargeResult extras =
        computeExtraCharges(lineMaps, orderType, orderTypeCharges, surchargeSettings, base);
    // Rounding matters to the test further down: the difference of two equal-looking sums could
    // leave a tiny remainder that counts as above 0.
    const double nonTaxableExtras = money(extras.total - extras.taxableAmount);

    // Taken on the discounted base, not on base plus charges.
    const double service = computeServiceChargeAmount(serviceCharge, base);
    // With a base of 100.00, a taxable charge of 10.00, an untaxed one of 2.00 and a taxable
    // service charge of 10.00, tax is taken on 120.00. An added tax of 10 percent makes 132.00,
    // and the untaxed 2.00 then brings the total to 134.00.
    const double taxBase =
        money((base + extras.taxableAmount) + (serviceCharge.taxable ? service : 0.0));
    const TaxComputation computation = computeTaxFromSubtotal(taxSettings, taxBase);

    double total = computation.total;
    if (nonTaxableExtras > 0)
        total = money(total + nonTaxableExtras);
    // An untaxed service charge joins only after tax. A taxable one is already inside the tax base
    // and would be counted twice here.
    if (service > 0 && !serviceCharge.taxable)
        total = money(total + service);

    OrderTotalsPreview preview;
    preview.extraCharges = extras.lines;
    preview.serviceCharge = service;
    preview.computation = {computation.lines, computation.tax, total};
    return preview;
}

double exclusiveAmount(double amount, double rate)
{
    // 11.50 at 15 percent gives 10.00. For several included taxes pass the sum of their rates, as
    // the two functions below compute it, instead of calling this once per tax.
    if (rate > 0)
        return money(amount / (rate / 100.0 + 1.0));
    return money(amount);
}

double includedTaxRateSum(const QList<TaxBreakdownLine> &lines)
{
    double sum = 0.0;
    for (const TaxBreakdownLine &line : lines) {
        if (line.included && line.rate > 0)
            sum += line.rate;
    }
    return sum;
}

double includedTaxRateSumFromMaps(const QJsonArray &taxLines)
{
    double sum = 0.0;
    for (const QJsonValue &element : taxLines) {
        if (!element.isObject())
            continue;
        const QJsonObject line = element.toObject();
        if (!json::exactlyTrue(line.value(u"included")))
            continue;
        const QJsonValue rateValue = line.value(u"rate");
        if (json::isAbsent(rateValue))
            continue;
        if (!rateValue.isDouble())
            throw JsonFormatError(QStringLiteral("Expected a number for \"rate\" of a tax line"));
        const double rate = rateValue.toDouble();
        // One infinite rate would make the sum infinite and push an amount divided by it down to
        // 0.
        if (rate > 0 && std::isfinite(rate))
            sum += rate;
    }
    return sum;
}
