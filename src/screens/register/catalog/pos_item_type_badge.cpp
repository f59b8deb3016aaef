/*
 * Maps an item's free-text type to one canonical spelling, and that to the symbol, colours and
 * label used for its mark and badge. Every entry point normalizes first, so styles are looked up
 * by canonical text only. A type outside the five named ones keeps its own text and gets the
 * neutral style, whose empty label key tells the label code to show that text instead of a
 * translation. Blank input gives no label and an invisible mark or badge.
 */
#include "screens/register/catalog/pos_item_type_badge.h"

#include "l10n/pos_translation_store.h"
#include "theme/pos_theme.h"

std::optional<QString> normalizePosItemType(const std::optional<QString> &type)
{
    if (!type)
        return std::nullopt;
    // " Non-Veg " becomes "non_veg" here. Blanks are replaced one by one, not collapsed: "non -
    // veg" turns into "non___veg", matches no alias and ends up as a custom type.
    QString text = type->trimmed().toLower();
    text.replace(u'-', u'_');
    text.replace(u' ', u'_');
    if (text.isEmpty())
        return std::nullopt;
    // Compared with the whole text, so "veg burger" is not taken for "veg". Keys must be written
    // as the steps above leave them: lower case, with "_" for "-" and blanks.
    static const std::pair<const char16_t *, const char *> aliases[] = {
        {u"veg", "veg"},       {u"vegetarian", "veg"}, {u"non_veg", "non_veg"},
        {u"nonveg", "non_veg"}, {u"non_vegetarian", "non_veg"}, {u"vegan", "vegan"},
        {u"egg", "egg"},       {u"eggetarian", "egg"}, {u"drink", "drink"},
        {u"beverage", "drink"}, {u"drinks", "drink"},
    };
    for (const auto &[input, canonical] : aliases) {
        if (text == QStringView(input))
            return QString::fromLatin1(canonical);
    }
    return text;
}

PosItemTypeStyle PosItemTypeStyle::of(const QString &canonicalType)
{
    using S = PosItemTypeStyle::Symbol;
    const auto style = [](S symbol, const char *icon, double share, QRgb mark, QRgb fill, QRgb text,
                          const char *key, const char *english) {
        return PosItemTypeStyle{symbol,          QString::fromLatin1(icon), share,
                                QColor::fromRgba(mark), QColor::fromRgba(fill), QColor::fromRgba(text),
                                QString::fromLatin1(key), QString::fromLatin1(english)};
    };
    if (canonicalType == u"veg")
        return style(S::Dot, "", 0.38, 0xFF16A34A, 0xFFF0FDF4, 0xFF15803D, "dietVeg", "Veg");
    if (canonicalType == u"non_veg")
        return style(S::Triangle, "", 0.42, 0xFFDC2626, 0xFFFEF2F2, 0xFFB91C1C, "dietNonVeg", "Non-veg");
    if (canonicalType == u"vegan")
        return style(S::Icon, "eco", 0.62, 0xFF059669, 0xFFECFDF5, 0xFF047857, "dietVegan", "Vegan");
    if (canonicalType == u"egg")
        return style(S::Icon, "egg", 0.62, 0xFFD97706, 0xFFFFFBEB, 0xFFB45309, "dietEgg", "Egg");
    if (canonicalType == u"drink")
        return style(S::Icon, "local_cafe", 0.58, 0xFF0284C7, 0xFFF0F9FF, 0xFF0369A1, "dietDrink", "Drink");
    // Neutral grey for custom types. posItemTypeLabel() relies on the empty key.
    return style(S::Dot, "", 0.32, 0xFF64748B, 0xFFF8FAFC, 0xFF475569, "", "");
}

std::optional<QString> posItemTypeLabel(const std::optional<QString> &rawType)
{
    const std::optional<QString> type = normalizePosItemType(rawType);
    if (!type)
        return std::nullopt;
    const PosItemTypeStyle style = PosItemTypeStyle::of(*type);
    if (!style.labelKey.isEmpty())
        return PosTranslationStore::text(style.labelKey, style.labelDefault);
    // The label is built from the normalized text, so "Chef-Special" shows as "chef special", in
    // lower case.
    QString label = *type;
    label.replace(u'_', u' ');
    return label;
}

PosItemTypeRules *PosItemTypeRules::instance()
{
    static PosItemTypeRules *rules = new PosItemTypeRules();
    return rules;
}

QVariantMap PosItemTypeRules::mark(const QString &rawType) const
{
    const std::optional<QString> type = normalizePosItemType(rawType);
    // The other keys are missing from this map, so "visible" has to be checked first.
    if (!type)
        return {{QStringLiteral("visible"), false}};
    const PosItemTypeStyle style = PosItemTypeStyle::of(*type);
    // Indexed by the enum's value: keep it in the order of Symbol.
    static const char *const symbols[] = {"dot", "triangle", "icon"};
    return {
        {QStringLiteral("visible"), true},
        {QStringLiteral("type"), *type},
        {QStringLiteral("symbol"), QString::fromLatin1(symbols[int(style.symbol)])},
        {QStringLiteral("icon"), style.icon},
        {QStringLiteral("share"), style.share},
        {QStringLiteral("color"), style.markColor},
    };
}

QVariantMap PosItemTypeRules::badge(const QString &rawType, bool dark) const
{
    const std::optional<QString> type = normalizePosItemType(rawType);
    if (!type)
        return {{QStringLiteral("visible"), false}};
    const PosItemTypeStyle style = PosItemTypeStyle::of(*type);
    QColor fill;
    QColor text;
    if (dark) {
        // The light theme's pale fill is not used here; both colours are derived from the badge's
        // text colour.
        const PosAccentSoft soft = posAccentSoft(style.badgeText);
        fill = soft.background;
        text = soft.foreground;
    } else {
        fill = style.badgeFill;
        fill.setAlphaF(0.96f);
        text = style.badgeText;
    }
    // Taken from the text colour after the theme is settled, so the border follows it in both
    // themes.
    QColor border = text;
    border.setAlphaF(0.28f);
    return {
        {QStringLiteral("visible"), true},
        {QStringLiteral("label"), posItemTypeLabel(rawType).value_or(QString())},
        {QStringLiteral("fill"), fill},
        {QStringLiteral("text"), text},
        {QStringLiteral("border"), border},
    };
}
