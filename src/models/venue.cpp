/*
 * Turns JSON describing a restaurant, its branch, terminal, device pairing, branding and cash
 * shift into plain value structs, and writes the branch, binding and branding back out. Every
 * fromJson here starts from a default-constructed struct and overwrites its fields, so a field
 * whose block is skipped keeps the header's default. PosRestaurantInfo::fromJson is the outermost
 * reader and passes nested objects on to the tax, service charge, ordering and tip readers. The
 * toJson methods use the same keys as their fromJson, so a key renamed in one must be renamed in
 * the other.
 */
#include "models/venue.h"

#include <algorithm>

#include "utils/json_utils.h"

namespace {

// Both the terminal and the device binding read their code through this, so "t1" in one and "T1"
// in the other compare equal afterwards. A missing code becomes an empty string.
QString upperText(const QJsonObject &json, const QString &key)
{
    return json::optionalText(json, key, QString()).toUpper();
}

// Optional text, trimmed; a blank text stays (empty) rather than becoming none.
std::optional<QString> trimmedText(const QJsonObject &json, const QString &key)
{
    const auto text = json::optionalText(json, key);
    if (!text)
        return std::nullopt;
    return text->trimmed();
}

// An unset value leaves its key out instead of writing null. A text that is set but empty is still
// written, so the two cases stay apart in the JSON.
void insertIfSet(QJsonObject &json, const QString &key, const std::optional<QString> &value)
{
    if (value)
        json.insert(key, *value);
}

} // namespace

// Also the header's initial value for posOrderTypes, so a default-constructed struct and one read
// from JSON without a list agree.
QStringList PosOrderingSettings::defaultOrderTypes()
{
    return {QStringLiteral("dine_in"), QStringLiteral("takeaway"), QStringLiteral("delivery")};
}

PosOrderingSettings PosOrderingSettings::fromJson(const QJsonObject &json)
{
    PosOrderingSettings ordering;
    ordering.enablePickup = json::optionalFlag(json, QStringLiteral("enable_pickup"), true);
    ordering.enableDelivery = json::optionalFlag(json, QStringLiteral("enable_delivery"), true);
    ordering.enableDineIn = json::optionalFlag(json, QStringLiteral("enable_dine_in"), true);
    QStringList types;
    const QJsonArray list = json::optionalListOrEmpty(json, QStringLiteral("pos_order_types"));
    // Elements that are not text are dropped without an error, while texts are kept as written,
    // repeats and unknown names included: ["dine_in", 5] gives just dine_in.
    for (const QJsonValue &element : list) {
        if (element.isString())
            types.append(element.toString());
    }
    // An empty list, or one with no text in it, brings back the three defaults, so the JSON cannot
    // express "no order types" this way.
    ordering.posOrderTypes = types.isEmpty() ? defaultOrderTypes() : types;
    return ordering;
}

// The enableDelivery switch outranks the list. An empty list counts as allowing delivery, in line
// with activePosOrderTypes, which then falls back to defaults that contain it. fromJson never
// leaves the list empty, so that case concerns structs filled in by other means. The name is
// compared exactly, case included.
bool PosOrderingSettings::allowsPosDelivery() const
{
    if (!enableDelivery)
        return false;
    return posOrderTypes.isEmpty() || posOrderTypes.contains(QStringLiteral("delivery"));
}

QStringList PosOrderingSettings::activePosOrderTypes() const
{
    QStringList types = posOrderTypes.isEmpty() ? defaultOrderTypes() : posOrderTypes;
    // This changes the list only when enableDelivery is off; if the list merely lacks delivery,
    // there is nothing to remove. With the switch off, the defaults shrink to dine_in and
    // takeaway, and a list holding delivery alone comes out empty, so callers must cope with an
    // empty result.
    if (!allowsPosDelivery())
        types.removeAll(QStringLiteral("delivery"));
    return types;
}

QList<double> TipSettings::defaultPresets()
{
    return {10.0, 15.0, 18.0, 20.0};
}

TipSettings TipSettings::fromJson(const QJsonObject &json)
{
    TipSettings tips;
    tips.enabled = json::notFalse(json.value(QStringLiteral("enabled")));
    const QJsonValue presets = json.value(QStringLiteral("presets"));
    QList<double> kept;
    // A value that is missing or not an array counts as no presets and ends in the defaults below.
    if (presets.isArray()) {
        const QJsonArray list = presets.toArray();
        for (const QJsonValue &element : list) {
            // Numbers are used directly. Other elements are turned into text and parsed from that,
            // so a preset sent as "15" is not lost for being quoted.
            const double value = element.isDouble()
                ? element.toDouble()
                : parseJsonDouble(QJsonValue(json::textFormOr(element)));
            // Zero and negative values are dropped; order and repeats are kept, so [0, 12, 12]
            // gives 12, 12.
            if (value > 0)
                kept.append(value);
        }
    }
    // If nothing usable is left, as with [0, -5], the presets become 10, 15, 18 and 20. To offer
    // no tips, the enabled flag has to be used, not an empty list.
    tips.presets = kept.isEmpty() ? defaultPresets() : kept;
    return tips;
}

PosRestaurantInfo PosRestaurantInfo::fromJson(const QJsonObject &json)
{
    PosRestaurantInfo restaurant;
    restaurant.id = parseJsonInt(json.value(QStringLiteral("id")));
    restaurant.name = json::requireText(json, QStringLiteral("name"));
    restaurant.logoUrl = json::optionalText(json, QStringLiteral("logo_url"));
    restaurant.printLogoUrl = json::optionalText(json, QStringLiteral("print_logo_url"));
    restaurant.taxId = json::optionalTrimmedText(json, QStringLiteral("tax_id"));
    restaurant.primaryColor = json::optionalText(json, QStringLiteral("primary_color"));
    restaurant.defaultCurrency =
        json::optionalText(json, QStringLiteral("default_currency"), QStringLiteral("USD"));
    restaurant.taxSettings =
        TaxSettings::fromJson(json::optionalObjectOrEmpty(json, QStringLiteral("tax_settings")));
    // Service charge, surcharge settings and tips are assigned only when their object is there,
    // otherwise the member's default stands. Tax settings and ordering are read from an empty
    // object instead, which leaves the fallback to their own readers.
    if (const auto serviceCharge = json::optionalObject(json, QStringLiteral("service_charge")))
        restaurant.serviceCharge = ServiceChargeConfig::fromJson(*serviceCharge);
    restaurant.orderTypeCharges = json::optionalObjectOrEmpty(json, QStringLiteral("order_type_charges"));
    // A given object replaces defaultSurchargeSettings() as a whole. Nothing is merged, so a key
    // it lacks is not filled in from the defaults here.
    if (const auto surcharge = json::optionalObject(json, QStringLiteral("order_type_surcharge_settings")))
        restaurant.orderTypeSurchargeSettings = *surcharge;
    restaurant.ordering =
        PosOrderingSettings::fromJson(json::optionalObjectOrEmpty(json, QStringLiteral("ordering")));
    if (const auto tips = json::optionalObject(json, QStringLiteral("tips")))
        restaurant.tips = TipSettings::fromJson(*tips);
    return restaurant;
}

PosBranchInfo PosBranchInfo::fromJson(const QJsonObject &json)
{
    PosBranchInfo branch;
    branch.id = parseJsonInt(json.value(QStringLiteral("id")));
    branch.name = json::requireText(json, QStringLiteral("name"));
    branch.address = json::optionalTrimmedText(json, QStringLiteral("address"));
    return branch;
}

// The result can be given to fromJson again. An unset address is left out and so reads back as
// unset.
QJsonObject PosBranchInfo::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("id"), id);
    json.insert(QStringLiteral("name"), name);
    insertIfSet(json, QStringLiteral("address"), address);
    return json;
}

PosTerminalInfo PosTerminalInfo::fromJson(const QJsonObject &json)
{
    PosTerminalInfo terminal;
    terminal.id = parseJsonInt(json.value(QStringLiteral("id")));
    terminal.code = upperText(json, QStringLiteral("code"));
    terminal.name = json::optionalText(json, QStringLiteral("name"), QString());
    terminal.displayUrl = json::optionalText(json, QStringLiteral("display_url"));
    terminal.syncToken = json::optionalText(json, QStringLiteral("sync_token"));
    return terminal;
}

// The three names may be missing, while the ids and the code get a value regardless. toJson
// follows the same split: it writes ids and code unconditionally and the names only when set.
PosDeviceBinding PosDeviceBinding::fromJson(const QJsonObject &json)
{
    PosDeviceBinding binding;
    binding.restaurantId = parseJsonInt(json.value(QStringLiteral("restaurant_id")));
    binding.branchId = parseJsonInt(json.value(QStringLiteral("branch_id")));
    binding.terminalCode = upperText(json, QStringLiteral("terminal_code"));
    binding.restaurantName = json::optionalText(json, QStringLiteral("restaurant_name"));
    binding.branchName = json::optionalText(json, QStringLiteral("branch_name"));
    binding.terminalName = json::optionalText(json, QStringLiteral("terminal_name"));
    return binding;
}

QJsonObject PosDeviceBinding::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("restaurant_id"), restaurantId);
    json.insert(QStringLiteral("branch_id"), branchId);
    json.insert(QStringLiteral("terminal_code"), terminalCode);
    insertIfSet(json, QStringLiteral("restaurant_name"), restaurantName);
    insertIfSet(json, QStringLiteral("branch_name"), branchName);
    insertIfSet(json, QStringLiteral("terminal_name"), terminalName);
    return json;
}

PosPairingStartResult PosPairingStartResult::fromJson(const QJsonObject &json)
{
    PosPairingStartResult result;
    result.pairingCode = json::optionalText(json, QStringLiteral("pairing_code"), QString());
    result.deviceUuid = json::optionalText(json, QStringLiteral("device_uuid"), QString());
    json::optionalText(json, QStringLiteral("expires_at")); // checked for its kind only
    return result;
}

// The single table of spellings: posWorkModeFromName compares against it. A new mode needs a case
// here and an entry in that function's loop, or its stored name will not read back.
QString posWorkModeName(PosWorkMode mode)
{
    switch (mode) {
    case PosWorkMode::register_: return QStringLiteral("register");
    case PosWorkMode::waiter: return QStringLiteral("waiter");
    case PosWorkMode::kitchen: return QStringLiteral("kitchen");
    }
    // Reached only for a value outside the enumerators, such as one made by a cast.
    return QString();
}

std::optional<PosWorkMode> posWorkModeFromName(const QString &name)
{
    const QString key = name.trimmed().toLower();
    // Comparing with the generated names keeps reading and writing in step. " Waiter " has become
    // "waiter" by now and matches; an empty text matches nothing.
    for (PosWorkMode mode : {PosWorkMode::register_, PosWorkMode::waiter, PosWorkMode::kitchen}) {
        if (key == posWorkModeName(mode))
            return mode;
    }
    return std::nullopt;
}

QString PosPlatformBranding::defaultName()
{
    return QStringLiteral("KOVRA POS");
}

// Whatever width the JSON holds, logoWidth ends up between 24 and 360: 10 becomes 24 and 1000
// becomes 360, while 40 is the fallback handed to the number parser.
PosPlatformBranding PosPlatformBranding::fromJson(const QJsonObject &json)
{
    PosPlatformBranding branding;
    branding.name = json::optionalTrimmedText(json, QStringLiteral("name")).value_or(defaultName());
    // A blank tagline stays set, as an empty text, so it can be told from a missing one, and
    // toJson writes it back that way. The other texts read through trimmedText behave alike.
    branding.tagline = trimmedText(json, QStringLiteral("tagline"));
    branding.adminLogoUrl = trimmedText(json, QStringLiteral("admin_logo_url"));
    branding.showName = parseJsonBool(json.value(QStringLiteral("show_name")), true);
    // Clamped as a 64-bit value first so a huge width cannot wrap into range.
    branding.logoWidth = static_cast<int>(std::clamp<qint64>(
        parseJsonInt(json.value(QStringLiteral("logo_width")), 40), minLogoWidth, maxLogoWidth));
    branding.poweredByText = trimmedText(json, QStringLiteral("powered_by_text"));
    branding.poweredByLogoUrl = trimmedText(json, QStringLiteral("powered_by_logo_url"));
    branding.poweredByVisible = parseJsonBool(json.value(QStringLiteral("powered_by_visible")), false);
    return branding;
}

QJsonObject PosPlatformBranding::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("name"), name);
    insertIfSet(json, QStringLiteral("tagline"), tagline);
    insertIfSet(json, QStringLiteral("admin_logo_url"), adminLogoUrl);
    json.insert(QStringLiteral("show_name"), showName);
    json.insert(QStringLiteral("logo_width"), logoWidth);
    insertIfSet(json, QStringLiteral("powered_by_text"), poweredByText);
    insertIfSet(json, QStringLiteral("powered_by_logo_url"), poweredByLogoUrl);
    json.insert(QStringLiteral("powered_by_visible"), poweredByVisible);
    return json;
}

PosShift PosShift::fromJson(const QJsonObject &json)
{
    PosShift shift;
    shift.id = parseJsonInt(json.value(QStringLiteral("id")));
    // Optional, so that a float that is not known stays distinct from a drawer opened with 0.
    shift.openingFloat = parseJsonDoubleOrNull(json.value(QStringLiteral("opening_float")));
    shift.openedAt = json::optionalText(json, QStringLiteral("opened_at"));
    // Only the name is taken from the nested object; without that object openedByName stays unset.
    if (const auto openedBy = json::optionalObject(json, QStringLiteral("opened_by")))
        shift.openedByName = json::optionalText(*openedBy, QStringLiteral("name"));
    return shift;
}

PosShiftPaymentMethodTotal PosShiftPaymentMethodTotal::fromJson(const QJsonObject &json)
{
    PosShiftPaymentMethodTotal total;
    total.count = parseJsonInt(json.value(QStringLiteral("count")));
    total.total = parseJsonDouble(json.value(QStringLiteral("total")));
    return total;
}

PosShiftCloseSummary PosShiftCloseSummary::fromJson(const QJsonObject &json)
{
    // These two capture json by reference, which is fine because they are used only within this
    // call. The keys must stay plain Latin-1 for QLatin1String.
    const auto amount = [&json](const char *key) {
        return parseJsonDouble(json.value(QLatin1String(key)));
    };
    const auto count = [&json](const char *key) {
        return parseJsonInt(json.value(QLatin1String(key)));
    };
    PosShiftCloseSummary summary;
    summary.openingFloat = amount("opening_float");
    summary.ordersCount = count("orders_count");
    summary.ordersTotal = amount("orders_total");
    summary.unpaidOrdersCount = count("unpaid_orders_count");
    summary.unpaidOrdersTotal = amount("unpaid_orders_total");
    summary.tipsTotal = amount("tips_total");
    summary.cashFromSales = amount("cash_from_sales");
    summary.changeGivenTotal = amount("change_given_total");
    // Taken from the JSON like the other figures, not worked out from them, so no check here ties
    // it to the float, sales and change.
    summary.expectedCash = amount("expected_cash");
    const QJsonValue methods = json.value(QStringLiteral("payment_methods"));
    // Without an object here, both the map and the key list stay empty.
    if (methods.isObject()) {
        const QJsonObject object = methods.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // Entries that are not objects are skipped for both containers. The two inserts belong
            // together: each key in paymentMethodOrder must be found in paymentMethods.
            if (it.value().isObject()) {
                summary.paymentMethods.insert(it.key(), PosShiftPaymentMethodTotal::fromJson(it.value().toObject()));
                summary.paymentMethodOrder.append(it.key());
            }
        }
    }
    return summary;
}
