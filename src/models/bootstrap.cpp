/*
 * Builds the register's start-up record and the smaller replies around it from JSON objects. Each
 * fromJson starts from a struct with its defaults and overwrites field by field, so a key that is
 * not sent mostly keeps a usable value, while the strict readers throw JsonFormatError, which
 * nothing here catches. PosBootstrap::fromJson is the hub: it calls the other readers for the
 * nested parts and then drops languages and marketplaces without a key. Its two menu lists may
 * come from callbacks instead of the object, which lets a caller read them straight from text.
 */
#include "models/bootstrap.h"

#include "models/session.h"
#include "utils/json_utils.h"

namespace {

// Turns a missing object into a JsonFormatError that names the key, so the result can be used
// without a check.
QJsonObject requireObject(const QJsonObject &json, const QString &key)
{
    const auto object = json::optionalObject(json, key);
    if (!object)
        throw JsonFormatError(QStringLiteral("Expected object for \"%1\" but it is missing").arg(key));
    return *object;
}

QString trimmedTextForm(const QJsonValue &value)
{
    return json::textFormOr(value).trimmed();
}

// Tolerant on purpose of wrong kinds: a language or a whole value that is no object is passed
// over, never thrown on. For example {"EN": {"a": "x"}, " FR ": {"pay": "Payer", "tip": "  "}}
// gives only "fr" with "pay".
PosTranslationCatalogs readCatalogs(const QJsonValue &value)
{
    PosTranslationCatalogs catalogs;
    if (!value.isObject())
        return catalogs;
    const QJsonObject languages = value.toObject();
    for (auto language = languages.begin(); language != languages.end(); ++language) {
        if (!language.value().isObject())
            continue;
        // Normalised before the checks below, so "EN " counts as English too and lookups can rely
        // on lower-case codes.
        const QString code = language.key().trimmed().toLower();
        // English is the built-in text; the server cannot replace it.
        if (code.isEmpty() || code == u"en")
            continue;
        QMap<QString, QString> texts;
        const QJsonObject entries = language.value().toObject();
        for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
            if (json::isAbsent(entry.value()))
                continue;
            const QString text = json::textFormOr(entry.value());
            // Trimming only decides whether there is anything to show; the text itself is stored
            // with its outer spaces.
            if (!entry.key().isEmpty() && !text.trimmed().isEmpty())
                texts.insert(entry.key(), text);
        }
        // A language left without texts gets no entry. insert replaces, so of two keys that
        // normalise to the same code, such as "FR" and "fr", the one visited later stands alone
        // and the two are not merged.
        if (!texts.isEmpty())
            catalogs.insert(code, texts);
    }
    return catalogs;
}

} // namespace

PosSyncInfo PosSyncInfo::fromJson(const QJsonObject &json)
{
    PosSyncInfo sync;
    sync.menuRevision = json::optionalText(json, QStringLiteral("menu_revision"));
    sync.bootstrapRevision = json::optionalText(json, QStringLiteral("bootstrap_revision"));
    return sync;
}

// The revisions go through PosSyncInfo, so a poll and a full load read them by the same rules and
// stay comparable. Without a "sync" object both are none.
PosSyncStatus PosSyncStatus::fromJson(const QJsonObject &json)
{
    PosSyncStatus status;
    const PosSyncInfo sync = PosSyncInfo::fromJson(json::optionalObjectOrEmpty(json, QStringLiteral("sync")));
    status.menuRevision = sync.menuRevision;
    status.bootstrapRevision = sync.bootstrapRevision;
    status.appUpdate = PosAppUpdate::fromJson(mergedPosAppUpdateJson(json));
    return status;
}

PaymentGatewayOption PaymentGatewayOption::fromJson(const QJsonObject &json)
{
    PaymentGatewayOption gateway;
    // The slug is the one mandatory field and is read first, because the label falls back to it.
    gateway.slug = json::requireText(json, QStringLiteral("slug"));
    gateway.label = json::optionalText(json, QStringLiteral("label"), gateway.slug);
    gateway.type = json::optionalText(json, QStringLiteral("type"), QStringLiteral("dynamic_qr"));
    return gateway;
}

// Writes the keys fromJson reads; a label or type that was filled in by default is written out
// like a received one.
QJsonObject PaymentGatewayOption::toJson() const
{
    return QJsonObject{
        {QStringLiteral("slug"), slug},
        {QStringLiteral("label"), label},
        {QStringLiteral("type"), type},
    };
}

// A missing code gives an empty one here instead of an error; PosBootstrap::fromJson removes such
// entries afterwards.
PosLanguageOption PosLanguageOption::fromJson(const QJsonObject &json)
{
    PosLanguageOption language;
    language.code = json::optionalText(json, QStringLiteral("code"), QString()).trimmed().toLower();
    language.name = json::optionalText(json, QStringLiteral("name"), QString()).trimmed();
    language.isRtl = json::optionalFlag(json, QStringLiteral("is_rtl"), false);
    return language;
}

QJsonObject PosLanguageOption::toJson() const
{
    return QJsonObject{
        {QStringLiteral("code"), code},
        {QStringLiteral("name"), name},
        {QStringLiteral("is_rtl"), isRtl},
    };
}

MarketplacePlatformInfo MarketplacePlatformInfo::fromJson(const QJsonObject &json)
{
    MarketplacePlatformInfo platform;
    const QJsonValue provider = json.value(QStringLiteral("provider"));
    const QJsonValue label = json.value(QStringLiteral("label"));
    platform.provider = trimmedTextForm(provider).toLower();
    // The label falls back to the provider as received, before lower-casing: a lone provider " Abc
    // " gives provider "abc" and label "Abc". The fallback depends on absence, so a label that is
    // sent blank stays empty.
    platform.label = trimmedTextForm(json::isAbsent(label) ? provider : label);
    return platform;
}

// The three flags that say ordering is possible default to true, so an empty object means open;
// only a value that reads as false closes it.
PosGuestOrdering PosGuestOrdering::fromJson(const QJsonObject &json)
{
    PosGuestOrdering guest;
    guest.open = parseJsonBool(json.value(QStringLiteral("open")), true);
    guest.offlineReason = json::optionalText(json, QStringLiteral("offline_reason"));
    guest.closedMessage = json::optionalText(json, QStringLiteral("closed_message"), QString());
    guest.restaurantOpen = parseJsonBool(json.value(QStringLiteral("restaurant_open")), true);
    guest.acceptOnlineOrders = parseJsonBool(json.value(QStringLiteral("accept_online_orders")), true);
    guest.nextOpensAt = json::optionalText(json, QStringLiteral("next_opens_at"));
    guest.nextOpensLabel = json::optionalText(json, QStringLiteral("next_opens_label"));
    guest.nextOpensIsToday = parseJsonBool(json.value(QStringLiteral("next_opens_is_today")), false);
    return guest;
}

PosOpeningHours PosOpeningHours::fromJson(const QJsonObject &json)
{
    PosOpeningHours hours;
    hours.enabled = parseJsonBool(json.value(QStringLiteral("enabled")), false);
    hours.timezone = json::optionalTrimmedText(json, QStringLiteral("timezone")).value_or(QStringLiteral("UTC"));
    hours.closedMessage = json::optionalText(json, QStringLiteral("closed_message"), QString());
    const QJsonValue schedule = json.value(QStringLiteral("schedule"));
    // An object gives seven entries in week order, whatever order its keys have; any other kind
    // leaves the schedule empty.
    if (schedule.isObject()) {
        const QJsonObject days = schedule.toObject();
        for (const char *day : {"mon", "tue", "wed", "thu", "fri", "sat", "sun"}) {
            QStringList ranges;
            const QJsonValue value = days.value(QLatin1String(day));
            if (value.isArray()) {
                const QJsonArray list = value.toArray();
                for (const QJsonValue &element : list) {
                    const auto text = json::textForm(element);
                    // The dash is the only check on a range: "09:00-17:00" is kept, "closed" is
                    // dropped, and the times themselves are not examined.
                    if (text && text->contains(u'-'))
                        ranges.append(*text);
                }
            }
            // Appended even without ranges, so a day that is missing or has no list still appears,
            // with an empty list.
            hours.schedule.append({QString::fromLatin1(day), ranges});
        }
    }
    return hours;
}

// A nested object that is not sent leaves the default record in place: hours disabled in UTC,
// guest ordering open.
PosOpeningHoursPayload PosOpeningHoursPayload::fromJson(const QJsonObject &json)
{
    PosOpeningHoursPayload payload;
    payload.acceptOnlineOrders = parseJsonBool(json.value(QStringLiteral("accept_online_orders")), true);
    if (const auto hours = json::optionalObject(json, QStringLiteral("opening_hours")))
        payload.openingHours = PosOpeningHours::fromJson(*hours);
    if (const auto guest = json::optionalObject(json, QStringLiteral("guest_ordering")))
        payload.guestOrdering = PosGuestOrdering::fromJson(*guest);
    const QJsonArray timezones = json::optionalListOrEmpty(json, QStringLiteral("timezones"));
    for (const QJsonValue &element : timezones) {
        const QString zone = json::textFormOr(element);
        if (!zone.isEmpty())
            payload.timezones.append(zone);
    }
    json::optionalText(json, QStringLiteral("restaurant_timezone")); // checked for its kind only
    return payload;
}

// Passes empty callbacks, so both menu lists are read from the object itself.
PosBootstrap PosBootstrap::fromJson(const QJsonObject &json)
{
    return fromJson(json, PosBootstrapMenuLists());
}

PosBootstrap PosBootstrap::fromJson(const QJsonObject &json, const PosBootstrapMenuLists &lists)
{
    PosBootstrap boot;
    boot.restaurant = PosRestaurantInfo::fromJson(requireObject(json, QStringLiteral("restaurant")));
    boot.branch = PosBranchInfo::fromJson(requireObject(json, QStringLiteral("branch")));
    // An empty std::function tests false, and the two lists are decided separately. Whatever a
    // callback throws passes through to the caller; PosBootstrapText::read relies on that to start
    // over.
    boot.categories = lists.categories ? lists.categories()
                                       : json::objectList<MenuCategory>(json, QStringLiteral("categories"));
    boot.popularItems = lists.popularItems ? lists.popularItems()
                                           : json::objectList<MenuItem>(json, QStringLiteral("popular_items"));
    boot.showPopularItems = parseJsonBool(json.value(QStringLiteral("show_popular_items")), true);
    boot.requireShiftForPos = parseJsonBool(json.value(QStringLiteral("require_shift_for_pos")), false);
    boot.posBlocked = parseJsonBool(json.value(QStringLiteral("pos_blocked")), false);
    boot.posTerminals = json::objectList<PosTerminalInfo>(json, QStringLiteral("pos_terminals"));
    // Stays none without a shift; together with require_shift_for_pos this is what closes the gate
    // in shiftGateClosed().
    if (const auto shift = json::optionalObject(json, QStringLiteral("current_shift")))
        boot.currentShift = PosShift::fromJson(*shift);
    boot.sync = PosSyncInfo::fromJson(json::optionalObjectOrEmpty(json, QStringLiteral("sync")));
    boot.receiptSettingsJson = json::optionalObject(json, QStringLiteral("receipt_settings"));
    // Read from the map stored just above, so the record and the raw settings kept for the cache
    // come from the same data.
    boot.receiptSettings = PosReceiptSettings::fromJson(boot.receiptSettingsJson);
    boot.posReceiptPrintMode = json::optionalText(json, QStringLiteral("pos_receipt_print_mode"));
    boot.paymentGateways = json::objectList<PaymentGatewayOption>(json, QStringLiteral("payment_gateways"));
    boot.paymentQrTimeoutSeconds = parseJsonInt(json.value(QStringLiteral("payment_qr_timeout_seconds")), 300);
    if (const auto platform = json::optionalObject(json, QStringLiteral("platform")))
        boot.platform = PosPlatformBranding::fromJson(*platform);
    boot.appUpdate = PosAppUpdate::fromJson(mergedPosAppUpdateJson(json));

    // Switcher, supported languages and catalogs all hang on this one object; when it is missing
    // they fall back to off, none and none.
    const QJsonObject languages = json::optionalObjectOrEmpty(json, QStringLiteral("languages"));
    boot.showLanguageSwitcher = json::optionalFlag(languages, QStringLiteral("show_switcher"), false);
    boot.languages = json::objectListSkipping<PosLanguageOption>(
        json::optionalListOrEmpty(languages, QStringLiteral("supported")));
    // The code is what the catalogs are keyed by, so an entry without one could not be matched to
    // any texts.
    boot.languages.removeIf([](const PosLanguageOption &language) { return language.code.isEmpty(); });
    boot.catalogs = readCatalogs(languages.value(QStringLiteral("catalogs")));

    boot.adminCapabilities =
        PosAdminCapabilities::fromJson(json::optionalObject(json, QStringLiteral("admin_capabilities")));
    boot.permissions = collectPermissionKeys(json);
    if (const auto guest = json::optionalObject(json, QStringLiteral("guest_ordering")))
        boot.guestOrdering = PosGuestOrdering::fromJson(*guest);
    boot.marketplacePlatforms = json::objectListSkipping<MarketplacePlatformInfo>(
        json::optionalListOrEmpty(json, QStringLiteral("marketplace_platforms")));
    // An empty provider left in the list would make marketplaceEnabled() answer true for a blank
    // name.
    boot.marketplacePlatforms.removeIf(
        [](const MarketplacePlatformInfo &platform) { return platform.provider.isEmpty(); });

    // Read so that a malformed schedule fails the load; the register does not keep it.
    if (const auto hours = json::optionalObject(json, QStringLiteral("opening_hours")))
        PosOpeningHours::fromJson(*hours);
    return boot;
}

// Replaces the guest ordering alone, for when it changes without a new load. The copy is cheap for
// the menu, since Qt lists share their data until one side is modified.
PosBootstrap PosBootstrap::copyWith(const PosGuestOrdering &guestOrdering) const
{
    PosBootstrap copy = *this;
    copy.guestOrdering = guestOrdering;
    return copy;
}

bool PosBootstrap::marketplaceEnabled(const QString &name) const
{
    // Only the argument needs normalising, because fromJson already stores providers trimmed and
    // in lower case: " ABC " finds "abc".
    const QString provider = name.trimmed().toLower();
    for (const MarketplacePlatformInfo &platform : marketplacePlatforms) {
        if (platform.provider == provider)
            return true;
    }
    return false;
}
