/*
 * Turns a marketplace key into what the screens show for it: label, letter, colour and empty-list
 * text. Except for the letter, each lookup tries one small table of built-in platforms first and
 * falls back to the caller's own data or a neutral default. The table holds getters instead of
 * texts, so a label is fetched from the localizations at each call.
 */
#include "utils/marketplace_platform_ui.h"

#include "l10n/app_localizations.h"

namespace {

struct BuiltInPlatform
{
    const char *key;
    QString (AppLocalizationTexts::*label)() const;
    QString (AppLocalizationTexts::*emptyList)() const;
    quint32 brand;
};

// Keys must be lower case, because builtIn compares them exactly.
const BuiltInPlatform builtInPlatforms[] = {
    {"zomato", &AppLocalizationTexts::ordersFilterZomato, &AppLocalizationTexts::ordersEmptyZomato, 0xFFE23744},
    {"swiggy", &AppLocalizationTexts::ordersFilterSwiggy, &AppLocalizationTexts::ordersEmptySwiggy, 0xFFFC8019},
};

// The result points into the static table, so it stays valid and is never freed; null means the
// key is not built in.
const BuiltInPlatform *builtIn(const QString &key)
{
    for (const BuiltInPlatform &platform : builtInPlatforms) {
        if (key == QLatin1String(platform.key))
            return &platform;
    }
    return nullptr;
}

QString textOf(QString (AppLocalizationTexts::*getter)() const)
{
    return (AppLocalizations::instance()->*getter)();
}

} // namespace

bool isMarketplaceOrderSource(const std::optional<QString> &source)
{
    return source && builtIn(source->trimmed().toLower()) != nullptr;
}

QString marketplaceSourceDisplayLabel(const std::optional<QString> &source)
{
    const QString key = source.value_or(QString()).trimmed().toLower();
    if (const BuiltInPlatform *platform = builtIn(key))
        return textOf(platform->label);
    if (key.isEmpty())
        return AppLocalizations::instance()->ordersFilterPartners();
    // The key is already lower-cased, so "FOO bar" reads "Foo bar".
    return key.left(1).toUpper() + key.mid(1);
}

QString marketplacePlatformDisplayLabel(const MarketplacePlatformInfo &platform)
{
    // The provider is compared as it stands, so a differently cased one takes the platform's own
    // label.
    if (const BuiltInPlatform *known = builtIn(platform.provider))
        return textOf(known->label);
    return platform.label.isEmpty() ? platform.provider : platform.label;
}

QString marketplacePlatformLetter(const QString &label)
{
    const QString trimmed = label.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // A character outside the basic plane is two code units.
    const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(length).toUpper();
}

quint32 marketplaceBrandColor(const QString &key, bool dark)
{
    // Case is evened out here, but surrounding blanks are not trimmed.
    if (const BuiltInPlatform *platform = builtIn(key.toLower()))
        return platform->brand;
    return dark ? 0xFF94A3B8 : 0xFF64748B;
}

QString marketplaceEmptySubtitle(const MarketplacePlatformInfo &platform, const QString &key)
{
    if (const BuiltInPlatform *known = builtIn(key))
        return textOf(known->emptyList);
    return QStringLiteral("No ") + marketplacePlatformDisplayLabel(platform) + QStringLiteral(" orders today.");
}
