#include "models/menu.h"

#include <QJsonArray>

#include <algorithm>

#include "utils/json_utils.h"
#include "utils/text_fold.h"

namespace {

// Non-object elements are read as empty objects, so they still take a place.
template <typename T>
QList<T> listReadingEveryElement(const QJsonObject &object, const QString &key)
{
    QList<T> out;
    const QJsonArray list = json::optionalListOrEmpty(object, key);
    out.reserve(list.size());
    for (const QJsonValue &element : list)
        out.append(T::fromJson(element.isObject() ? element.toObject() : QJsonObject()));
    return out;
}

// Search compares folded texts: lower case, accents off.
bool containsFolded(const std::optional<QString> &text, const QString &query)
{
    return text && searchFold(*text).contains(query);
}

// The same few language codes and field names come back on every item: one
// shared string each instead of a copy per item.
QString sharedKey(QString key)
{
    static const QString fixed[] = {QStringLiteral("name"), QStringLiteral("description")};
    for (const QString &known : fixed) {
        if (known == key)
            return known;
    }
    thread_local QList<QString> seen;
    for (const QString &known : std::as_const(seen)) {
        if (known == key)
            return known;
    }
    if (seen.size() < 32)
        seen.append(key);
    return key;
}

} // namespace

bool MenuTranslations::hasLanguage(const QString &language) const
{
    return std::any_of(m_texts.cbegin(), m_texts.cend(), [&](const Text &t) { return t.language == language; });
}

QString MenuTranslations::text(const QString &language, const QString &field) const
{
    for (const Text &t : m_texts) {
        if (t.language == language && t.field == field)
            return t.text;
    }
    return QString();
}

void MenuTranslations::insert(const QString &language, const QString &field, const QString &text)
{
    auto at = m_texts.begin();
    for (; at != m_texts.end(); ++at) {
        const int byLanguage = at->language.compare(language);
        if (byLanguage > 0 || (byLanguage == 0 && at->field.compare(field) >= 0))
            break;
    }
    if (at != m_texts.end() && at->language == language && at->field == field)
        at->text = text;
    else
        m_texts.insert(at, Text{sharedKey(language), sharedKey(field), text});
}

MenuTranslations parseMenuTranslations(const QJsonValue &value)
{
    MenuTranslations out;
    if (!value.isObject())
        return out;
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QJsonValue languageValue = it.value();
        if (!languageValue.isObject())
            continue;
        const QString language = it.key().trimmed();
        if (language.isEmpty())
            continue;
        const QJsonObject inner = languageValue.toObject();
        for (auto f = inner.constBegin(); f != inner.constEnd(); ++f) {
            const QJsonValue fieldValue = f.value();
            QString text = fieldValue.isString() ? fieldValue.toString() : json::textFormOr(fieldValue);
            text = std::move(text).trimmed();
            if (!text.isEmpty())
                out.insert(language, f.key(), text);
        }
    }
    out.squeeze();
    return out;
}

namespace MenuLocalization {

QStringList lookupKeys(const QString &languageCode)
{
    const QString code = languageCode.trimmed().toLower();
    if (code.isEmpty())
        return {};
    if (code == u"es")
        return {code, QStringLiteral("Spanish"), QStringLiteral("Español")};
    if (code == u"hi")
        return {code, QStringLiteral("Hindi"), QStringLiteral("हिन्दी")};
    if (code == u"te")
        return {code, QStringLiteral("Telugu"), QStringLiteral("తెలుగు")};
    if (code == u"kn")
        return {code, QStringLiteral("Kannada"), QStringLiteral("ಕನ್ನಡ")};
    if (code == u"ar")
        return {code, QStringLiteral("Arabic"), QStringLiteral("العربية")};
    if (code == u"fr")
        return {code, QStringLiteral("French"), QStringLiteral("Français")};
    if (code == u"en")
        return {code, QStringLiteral("English")};
    return {code};
}

QString field(const MenuTranslations &translations, const QString &languageCode,
              const QString &fieldName, const QString &fallback)
{
    if (translations.isEmpty())
        return fallback;
    for (const QString &key : lookupKeys(languageCode)) {
        const QString text = translations.text(key, fieldName).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return fallback;
}

} // namespace MenuLocalization

ModifierOption ModifierOption::fromJson(const QJsonObject &object)
{
    ModifierOption o;
    o.id = parseJsonInt(object.value(u"id"));
    o.name = json::requireText(object, QStringLiteral("name"));
    o.priceAdjustment = parseJsonDouble(object.value(u"price_adjustment"));
    return o;
}

MenuModifier MenuModifier::fromJson(const QJsonObject &object)
{
    MenuModifier m;
    m.id = parseJsonInt(object.value(u"id"));
    m.name = json::requireText(object, QStringLiteral("name"));
    m.isRequired = parseJsonBool(object.value(u"is_required"), false);
    m.minSelections = parseJsonInt(object.value(u"min_selections"));
    m.maxSelections = parseJsonIntOrNull(object.value(u"max_selections"));
    m.options = json::objectListSkipping<ModifierOption>(
        json::optionalListOrEmpty(object, QStringLiteral("options")));
    return m;
}

MenuVariant MenuVariant::fromJson(const QJsonObject &object)
{
    MenuVariant v;
    v.id = parseJsonInt(object.value(u"id"));
    v.name = json::optionalText(object, QStringLiteral("name"), QString());
    v.price = parseJsonDouble(object.value(u"price"));
    const QJsonValue barcode = object.value(u"barcode");
    v.barcode = json::trimmedTextForm(json::isAbsent(barcode) ? object.value(u"sku") : barcode);
    return v;
}

MenuItem MenuItem::fromJson(const QJsonObject &object)
{
    MenuItem m;
    m.id = parseJsonInt(object.value(u"id"));
    m.name = json::optionalText(object, QStringLiteral("name"), QString());
    m.price = parseJsonDouble(object.value(u"price"));
    m.description = json::optionalText(object, QStringLiteral("description"));
    m.imageUrl = json::optionalText(object, QStringLiteral("image_url"));
    m.itemType = json::optionalText(object, QStringLiteral("item_type"));
    m.barcode = json::trimmedTextForm(object.value(u"barcode"));
    m.sku = json::trimmedTextForm(object.value(u"sku"));
    m.orderTypeSurcharges = json::optionalObject(object, QStringLiteral("order_type_surcharges"));
    m.translations = parseMenuTranslations(object.value(u"translations"));

    const QJsonValue scheduleValue = object.value(u"schedule");
    const QJsonObject schedule = scheduleValue.isObject() ? scheduleValue.toObject() : QJsonObject();
    m.scheduleMode = json::optionalText(schedule, QStringLiteral("mode"), QStringLiteral("always"));
    const QJsonValue hidden = schedule.value(u"hidden_reason");
    if (hidden.isString())
        m.scheduleHiddenReason = hidden.toString();
    m.isLiveNow = parseJsonBool(schedule.value(u"is_live_now"), true);

    if (object.contains(u"is_available"))
        m.isAvailable = parseJsonBool(object.value(u"is_available"), true);
    else
        m.isAvailable = m.scheduleHiddenReason != QStringLiteral("off");
    if (object.contains(u"is_orderable"))
        m.isOrderable = parseJsonBool(object.value(u"is_orderable"), true);
    else
        m.isOrderable = m.isAvailable && !m.scheduleHiddenReason.has_value();

    m.variants = listReadingEveryElement<MenuVariant>(object, QStringLiteral("variants"));
    m.modifiers = listReadingEveryElement<MenuModifier>(object, QStringLiteral("modifiers"));
    return m;
}

QString MenuItem::localizedName(const QString &languageCode) const
{
    return MenuLocalization::field(translations, languageCode, QStringLiteral("name"), name);
}

std::optional<QString> MenuItem::localizedDescription(const QString &languageCode) const
{
    const QString text = MenuLocalization::field(translations, languageCode,
                                                 QStringLiteral("description"),
                                                 description.value_or(QString()));
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

bool MenuItem::hasOptions() const
{
    return !variants.isEmpty() || !modifiers.isEmpty();
}

bool MenuItem::isManuallyUnavailable() const
{
    return !isAvailable || scheduleHiddenReason == QStringLiteral("off");
}

bool MenuItem::isOutsideSchedule() const
{
    if (isManuallyUnavailable())
        return false;
    if (scheduleHiddenReason == QStringLiteral("schedule"))
        return true;
    return scheduleMode == u"scheduled" && !isLiveNow;
}

double MenuItem::baseUnitPrice(const std::optional<MenuVariant> &variant) const
{
    return variant ? variant->price : price;
}

bool MenuItem::matchesSearch(const QString &query) const
{
    // Accents folded on both sides: "creme" finds "Crème Brûlée".
    const QString q = searchFold(query).trimmed();
    if (q.isEmpty())
        return true;
    if (containsFolded(name, q) || containsFolded(barcode, q) || containsFolded(sku, q))
        return true;
    for (const MenuTranslations::Text &t : translations.texts()) {
        if (t.field == u"name" && containsFolded(t.text, q))
            return true;
    }
    return false;
}

MenuCategory MenuCategory::fromJson(const QJsonObject &object)
{
    MenuCategory c;
    c.id = parseJsonInt(object.value(u"id"));
    c.name = json::optionalText(object, QStringLiteral("name"), QString());
    c.imageUrl = json::optionalText(object, QStringLiteral("image_url"));
    c.translations = parseMenuTranslations(object.value(u"translations"));
    for (const char *key : {"menu_items", "items", "menuItems"}) {
        const QString k = QString::fromLatin1(key);
        if (json::isAbsent(object.value(k)))
            continue;
        c.items = json::objectListSkipping<MenuItem>(json::optionalListOrEmpty(object, k));
        break;
    }
    return c;
}

QString MenuCategory::localizedName(const QString &languageCode) const
{
    return MenuLocalization::field(translations, languageCode, QStringLiteral("name"), name);
}
