/*
 * Turns a menu's JSON into categories, items, variants and modifiers, and answers questions about
 * an item's name, price, availability and search matches. Translated texts are read into a list,
 * then sorted, deduplicated and packed as length-prefixed UTF-8 into a block that the sets made on
 * one thread share. Reading a translation walks those bytes again and decodes the texts it needs.
 * Localized names go through the same lookup, which tries several keys for a language and ends at
 * the untranslated text. Sets hold their block by shared pointer, so bytes already handed out must
 * never be rewritten.
 */
#include "models/menu.h"

#include <QJsonArray>
#include <QStringEncoder>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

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
    // The query must already be folded by the caller, as only the text is folded here; a missing
    // text matches nothing.
    return text && searchFold(*text).contains(query);
}

// Packed sets are cut from blocks of this size, one block being filled per
// thread; a set larger than a quarter of it gets a block of its own.
constexpr qsizetype translationBlockSize = 64 * 1024;

// The block a thread is filling. Bytes below the used mark belong to sets already made, so new
// ones are written only past it.
struct TranslationBlock
{
    // Shared with each set cut from the block, so the memory lives until the last of them and the
    // filling thread let go.
    std::shared_ptr<char[]> data;
    qsizetype used = 0;
};

// Room for `size` bytes: the block and the offset in it.
std::pair<std::shared_ptr<char[]>, qsizetype> translationRoom(qsizetype size)
{
    // With 64 KiB blocks the limit is 16384 bytes: a set of that size still goes into the shared
    // block, one of 16385 gets its own. This also bounds the tail wasted when a block is replaced.
    if (size > translationBlockSize / 4)
        return {std::shared_ptr<char[]>(new char[std::size_t(size)]), 0};
    thread_local TranslationBlock current;
    // With 65000 bytes used, 536 are left, so a set of 600 starts a new block. The old one is only
    // released here and stays alive for the sets pointing into it.
    if (!current.data || translationBlockSize - current.used < size)
        current = TranslationBlock{std::shared_ptr<char[]>(new char[translationBlockSize]), 0};
    const qsizetype offset = current.used;
    current.used += size;
    return {current.data, offset};
}

// Walks a packed set; the views point into it.
class PackedTexts
{
public:
    // Holds bare pointers, so the packed bytes must outlive the walk and the views it gives.
    explicit PackedTexts(QByteArrayView packed) : m_at(packed.data()), m_end(m_at + packed.size()) {}

    // The parts must be read in the order fromTexts writes them. On false the views may be partly
    // filled and are not to be used.
    bool next(QByteArrayView &language, QByteArrayView &field, QByteArrayView &text)
    {
        return part(language) && part(field) && part(text);
    }

private:
    bool part(QByteArrayView &view)
    {
        quint64 length = 0;
        // Seven bits per byte, lowest first, and a set high bit means more follow: the bytes AC 02
        // give 44 + (2 << 7) = 300. The shift limit keeps the shift below the width of the 64-bit
        // length.
        for (int shift = 0; m_at < m_end && shift < 64; shift += 7) {
            const auto byte = static_cast<unsigned char>(*m_at++);
            length |= quint64(byte & 0x7f) << shift;
            if (!(byte & 0x80)) {
                // A length reaching past the end stops the walk before a view is made, so no view
                // leaves the packed bytes.
                if (length > quint64(m_end - m_at))
                    break;
                view = QByteArrayView(m_at, qsizetype(length));
                m_at += length;
                return true;
            }
        }
        // Moving to the end makes further calls fail too, instead of resuming in the middle of a
        // part.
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
    // The order is that of the packed bytes, which fromTexts has sorted, so nothing is sorted
    // here.
    PackedTexts walk(packed());
    QByteArrayView language, field, text;
    while (walk.next(language, field, text))
        out.append(Text{QString::fromUtf8(language), QString::fromUtf8(field), QString::fromUtf8(text)});
    return out;
}

QString MenuTranslations::text(const QString &language, const QString &field) const
{
    // The keys are encoded once and compared as bytes, so only the matching text is decoded. The
    // match is exact, case included.
    const QByteArray wantedLanguage = language.toUtf8();
    const QByteArray wantedField = field.toUtf8();
    PackedTexts walk(packed());
    QByteArrayView lang, name, text;
    while (walk.next(lang, name, text)) {
        if (lang == wantedLanguage && name == wantedField)
            return QString::fromUtf8(text);
    }
    return QString();
}

MenuTranslations MenuTranslations::fromTexts(const Text *texts, qsizetype count)
{
    // The default set has no block and size 0. Any other call gives a non-empty set, since even an
    // empty part takes one length byte.
    if (count <= 0)
        return {};
    // Every part is encoded once into one scratch buffer; the parts are then
    // sorted as views into it and written out in a single allocation.
    thread_local QByteArray scratch;
    // Each thread has its own buffer; the previous call's bytes must go before new offsets are
    // taken from its size.
    scratch.clear();
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    // Grows the buffer by the most the part can need, encodes into it and cuts off what was not
    // used. The state is reset so that an unfinished surrogate pair at the end of one part does
    // not carry over into the next. The result is an offset and a length.
    const auto encode = [&](const QString &part) {
        const qsizetype start = scratch.size();
        scratch.resize(start + toUtf8.requiredSpace(part.size()));
        toUtf8.resetState();
        char *const end = toUtf8.appendToBuffer(scratch.data() + start, part);
        scratch.truncate(end - scratch.constData());
        return std::pair<qsizetype, qsizetype>(start, end - scratch.constData() - start);
    };
    struct Parts
    {
        // Language, field and text, in that order, as offsets and not pointers, because the
        // scratch buffer may move while it grows.
        std::pair<qsizetype, qsizetype> at[3];
    };
    QVarLengthArray<Parts, 8> parts;
    for (const Text *t = texts; t != texts + count; ++t)
        parts.append(Parts{{encode(t->language), encode(t->field), encode(t->text)}});
    // Views are valid only once all parts are encoded, as a later resize could move the bytes.
    const auto view = [&](const Parts &p, int i) { return QByteArrayView(scratch.constData() + p.at[i].first, p.at[i].second); };
    const auto before = [&](const Parts &a, const Parts &b) {
        const int byLanguage = view(a, 0).compare(view(b, 0));
        return byLanguage < 0 || (byLanguage == 0 && view(a, 1).compare(view(b, 1)) < 0);
    };
    const auto sameKey = [&](const Parts &a, const Parts &b) { return view(a, 0) == view(b, 0) && view(a, 1) == view(b, 1); };
    // A record mostly has one text: nothing to order, and no sort buffer to allocate.
    if (parts.size() > 1)
        std::stable_sort(parts.begin(), parts.end(), before);
    // Of texts with the same language and field the one given last sorts last and stays.
    QVarLengthArray<Parts, 8> kept;
    // Equal keys are neighbours after the sort, so comparing with the next one is enough. For two
    // "es"/"name" texts "A" then "B", "A" is dropped because its neighbour has the same key, and
    // "B" is kept.
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i + 1 == parts.size() || !sameKey(parts[i], parts[i + 1]))
            kept.append(parts[i]);
    }

    // Bytes the length prefix takes: 1 up to 127, 2 from 128 to 16383. It must agree with the
    // writing loop below, which gets exactly the room counted here.
    const auto varintSize = [](qsizetype value) {
        int bytes = 1;
        for (auto rest = quint64(value); rest >= 0x80; rest >>= 7)
            ++bytes;
        return bytes;
    };
    // For "es", "name", "Sopa" this gives (1 + 2) + (1 + 4) + (1 + 4) = 13 bytes.
    qsizetype size = 0;
    for (const Parts &p : kept) {
        for (const auto &[start, length] : p.at)
            size += varintSize(length) + length;
    }
    // The set keeps its size in 32 bits; a larger one would be cut short by the cast.
    if (size > std::numeric_limits<quint32>::max())
        throw std::length_error("menu translations too long");
    auto [block, offset] = translationRoom(size);
    // The write position is taken before the block pointer is moved into the result.
    char *write = block.get() + offset;
    MenuTranslations out;
    out.m_block = std::move(block);
    out.m_offset = quint32(offset);
    out.m_size = quint32(size);
    // Written in sorted order without duplicates, so two sets with the same texts have the same
    // bytes however they were given. The comparison of packed bytes in operator== rests on this.
    for (const Parts &p : kept) {
        for (const auto &[start, length] : p.at) {
            auto rest = quint64(length);
            // Writes 300 as AC 02; a length below 128 skips the loop and takes the single byte
            // after it.
            while (rest >= 0x80) {
                *write++ = char((rest & 0x7f) | 0x80);
                rest >>= 7;
            }
            *write++ = char(rest);
            std::memcpy(write, scratch.constData() + start, std::size_t(length));
            write += length;
        }
    }
    return out;
}

MenuTranslations parseMenuTranslations(const QJsonValue &value)
{
    if (!value.isObject())
        return {};
    QList<MenuTranslations::Text> texts;
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const QJsonValue languageValue = it.value();
        if (!languageValue.isObject())
            continue;
        // Language keys are trimmed while field names are kept as they stand. Keys that become
        // equal by trimming are settled by fromTexts, where the later one stays.
        const QString language = it.key().trimmed();
        if (language.isEmpty())
            continue;
        const QJsonObject inner = languageValue.toObject();
        for (auto f = inner.constBegin(); f != inner.constEnd(); ++f) {
            const QJsonValue fieldValue = f.value();
            QString text = fieldValue.isString() ? fieldValue.toString() : json::textFormOr(fieldValue);
            text = std::move(text).trimmed();
            // Blank texts are not stored, so they cannot replace a real text of the same key.
            if (!text.isEmpty())
                texts.append({language, f.key(), text});
        }
    }
    return MenuTranslations::fromTexts(texts);
}

namespace MenuLocalization {

QStringList lookupKeys(const QString &languageCode)
{
    // " ES " becomes "es" and is looked up as "es", "Spanish", "Español". A code with a region
    // such as "es-MX" matches no case below and gives only "es-mx".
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
    // A blank text does not end the search: the next key is tried, and the fallback is returned
    // untrimmed when none has a text.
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
    o.isAvailable = parseJsonBool(object.value(u"is_available"), true);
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
    // An absent upper limit stays empty here, unlike the lower one, so that "no limit" differs
    // from a limit of 0.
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
    // The choice is made before trimming: "sku" is used only when "barcode" counts as absent, not
    // when its trimmed form turns out empty.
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

    // The schedule is read before the availability flags because their defaults depend on the
    // hidden reason. Anything but an object counts as an empty schedule: mode "always" and live
    // now.
    const QJsonValue scheduleValue = object.value(u"schedule");
    const QJsonObject schedule = scheduleValue.isObject() ? scheduleValue.toObject() : QJsonObject();
    m.scheduleMode = json::optionalText(schedule, QStringLiteral("mode"), QStringLiteral("always"));
    const QJsonValue hidden = schedule.value(u"hidden_reason");
    if (hidden.isString())
        m.scheduleHiddenReason = hidden.toString();
    m.isLiveNow = parseJsonBool(schedule.value(u"is_live_now"), true);

    // The key's presence decides, so an explicit flag wins over the hidden reason. Without flags,
    // "off" gives not available and not orderable, while "schedule" gives available but not
    // orderable.
    if (object.contains(u"is_available"))
        m.isAvailable = parseJsonBool(object.value(u"is_available"), true);
    else
        m.isAvailable = m.scheduleHiddenReason != QStringLiteral("off");
    // Must follow isAvailable, which the default uses; any hidden reason at all, even an empty
    // one, makes the item not orderable.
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
    // A missing description goes in as an empty fallback and comes out as none, so callers never
    // get an empty text.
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

const MenuVariant *MenuItem::variantById(qint64 variantId) const
{
    // The pointer leads into this item's own list and holds only while the item lives and the list
    // is unchanged.
    for (const MenuVariant &variant : variants) {
        if (variant.id == variantId)
            return &variant;
    }
    return nullptr;
}

const ModifierOption *MenuItem::modifierOption(qint64 optionId) const
{
    // Searches across all groups, so an id used in two of them gives the option of the earlier
    // group. The pointer is bound to the item as in variantById.
    for (const MenuModifier &group : modifiers) {
        for (const ModifierOption &option : group.options) {
            if (option.id == optionId)
                return &option;
        }
    }
    return nullptr;
}

bool MenuItem::isManuallyUnavailable() const
{
    // Either sign is enough: with an explicit is_available of true, the hidden reason "off" still
    // makes the item unavailable here.
    return !isAvailable || scheduleHiddenReason == QStringLiteral("off");
}

bool MenuItem::isOutsideSchedule() const
{
    // Being switched off comes first, so an item is never both manually unavailable and outside
    // its schedule.
    if (isManuallyUnavailable())
        return false;
    if (scheduleHiddenReason == QStringLiteral("schedule"))
        return true;
    // Without a hidden reason the mode and the live flag decide; a false live flag means nothing
    // when the mode is not "scheduled".
    return scheduleMode == u"scheduled" && !isLiveNow;
}

double MenuItem::baseUnitPrice(const std::optional<MenuVariant> &variant) const
{
    // The variant's price replaces the item's: 10.0 with a variant of 12.0 gives 12.0, not 22.0.
    // Modifier adjustments and order type surcharges are not included.
    return variant ? variant->price : price;
}

bool MenuItem::matchesSearch(const QString &query) const
{
    // Accents folded on both sides: "creme" finds "Crème Brûlée".
    const QString q = searchFold(query).trimmed();
    // A blank query matches every item.
    if (q.isEmpty())
        return true;
    if (containsFolded(name, q) || containsFolded(barcode, q) || containsFolded(sku, q))
        return true;
    // Tried last because it decodes all translations. Names in any language count, whichever is
    // displayed; translated descriptions do not.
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
    // The first key that is not absent wins, even with an empty list: "menu_items": [] beside a
    // filled "items" gives a category without items.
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
