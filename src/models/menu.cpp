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

void appendVarint(QByteArray &out, qsizetype value)
{
    auto rest = static_cast<quint64>(value);
    while (rest >= 0x80) {
        out.append(char((rest & 0x7f) | 0x80));
        rest >>= 7;
    }
    out.append(char(rest));
}

// Walks a packed set; the views point into it.
class PackedTexts
{
public:
    explicit PackedTexts(const QByteArray &packed) : m_at(packed.constData()), m_end(m_at + packed.size()) {}

    bool next(QByteArrayView &language, QByteArrayView &field, QByteArrayView &text)
    {
        return part(language) && part(field) && part(text);
    }

private:
    bool part(QByteArrayView &view)
    {
        quint64 length = 0;
        for (int shift = 0; m_at < m_end && shift < 64; shift += 7) {
            const auto byte = static_cast<unsigned char>(*m_at++);
            length |= quint64(byte & 0x7f) << shift;
            if (!(byte & 0x80)) {
                if (length > quint64(m_end - m_at))
                    break;
                view = QByteArrayView(m_at, qsizetype(length));
                m_at += length;
                return true;
            }
        }
        m_at = m_end;
        return false;
    }

    const char *m_at;
    const char *m_end;
};

} // namespace

QList<MenuTranslations::Text> MenuTranslations::texts() const
{
    QList<Text> out;
    PackedTexts walk(m_packed);
    QByteArrayView language, field, text;
    while (walk.next(language, field, text))
        out.append(Text{QString::fromUtf8(language), QString::fromUtf8(field), QString::fromUtf8(text)});
    return out;
}

bool MenuTranslations::hasLanguage(const QString &language) const
{
    const QByteArray wanted = language.toUtf8();
    PackedTexts walk(m_packed);
    QByteArrayView lang, field, text;
    while (walk.next(lang, field, text)) {
        if (lang == wanted)
            return true;
    }
    return false;
}

QString MenuTranslations::text(const QString &language, const QString &field) const
{
    const QByteArray wantedLanguage = language.toUtf8();
    const QByteArray wantedField = field.toUtf8();
    PackedTexts walk(m_packed);
    QByteArrayView lang, name, text;
    while (walk.next(lang, name, text)) {
        if (lang == wantedLanguage && name == wantedField)
            return QString::fromUtf8(text);
    }
    return QString();
}

void MenuTranslations::insert(const QString &language, const QString &field, const QString &text)
{
    const QByteArray lang = language.toUtf8();
    const QByteArray name = field.toUtf8();
    // Kept in byte order of language, then field: the entry before which the
    // new one goes, or the one it replaces.
    PackedTexts walk(m_packed);
    const char *const base = m_packed.constData();
    qsizetype from = m_packed.size();
    qsizetype to = from;
    qsizetype entryStart = 0;
    QByteArrayView l, f, t;
    while (walk.next(l, f, t)) {
        const int byLanguage = QByteArrayView(lang).compare(l);
        const int byField = byLanguage == 0 ? QByteArrayView(name).compare(f) : 0;
        const qsizetype entryEnd = (t.data() + t.size()) - base;
        if (byLanguage < 0 || (byLanguage == 0 && byField <= 0)) {
            from = entryStart;
            to = byLanguage == 0 && byField == 0 ? entryEnd : entryStart;
            break;
        }
        entryStart = entryEnd;
    }
    QByteArray entry;
    for (const QByteArray &part : {lang, name, text.toUtf8()}) {
        appendVarint(entry, part.size());
        entry.append(part);
    }
    QByteArray packed;
    packed.reserve(m_packed.size() - (to - from) + entry.size());
    packed.append(QByteArrayView(base, from)).append(entry).append(QByteArrayView(base + to, m_packed.size() - to));
    m_packed = std::move(packed);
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
