/*
 * Loads a bootstrap from its JSON bytes without building a document tree for the two menu lists.
 * The constructor scans the text once, keeps views of "categories" and "popular_items" and parses
 * the rest, with [] in their places, as a document. read() then gives PosBootstrap::fromJson
 * callbacks that build the menu records directly from those views. JsonTextRefused is the internal
 * signal that this route does not fit; the constructor and read() catch it and turn to the full
 * document parser instead. The views point into the text's bytes, which must stay unchanged in
 * memory until the last read.
 */
#include "models/bootstrap_text.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QVarLengthArray>

#include <algorithm>

#include "utils/json_text_reader.h"
#include "utils/json_utils.h"

namespace {

using Kind = JsonTextReader::Kind;

// Being noreturn, it can end a switch or a function with a result without a return after it.
// Records built so far are simply dropped as the exception unwinds.
[[noreturn]] void refuse()
{
    throw JsonTextRefused();
}

// Hands an object's member to the reading named for its key; a key written
// twice goes to the document parser, which keeps the last. Members no reading
// is named for are skipped.
class Member
{
public:
    // A Member lives for one key, while `seen` belongs to the caller and lasts for the whole
    // object; that is how a repeated key is noticed.
    Member(JsonTextReader &reader, QByteArrayView key, quint32 &seen) : m_reader(reader), m_key(key), m_seen(seen) {}

    // The key's length comes from the literal: a CI build would otherwise
    // measure each name again for every member of 20,000 items.
    template <qsizetype N, typename Read>
    Member &on(const char (&literal)[N], Read read)
    {
        // The bit is the name's position in the chain, counted even when the name does not match,
        // so the chain must list its names in the same order for each member and hold at most 32.
        // In category(), "id" is bit 1, "name" 2 and "image_url" 4; a second "name" finds bit 2
        // set and refuses.
        const quint32 bit = 1u << m_names++;
        // N - 1 leaves out the literal's closing zero.
        if (m_read || m_key != QByteArrayView(literal, N - 1))
            return *this;
        if (m_seen & bit)
            refuse();
        m_seen |= bit;
        // Tells orSkip() that the value is taken; `read` must consume it whole, or the reader
        // would go on in the middle of it.
        m_read = true;
        read();
        return *this;
    }

    // Must end each chain: without it the value of an unknown key would stay unread and the next
    // step would start in the wrong place.
    void orSkip()
    {
        if (!m_read)
            m_reader.skipValue();
    }

private:
    JsonTextReader &m_reader;
    QByteArrayView m_key;
    quint32 &m_seen;
    int m_names = 0;
    bool m_read = false;
};

// Keys of menu records: two of them are also the texts' field names.
const QString &nameKey()
{
    // Made once, so the translations of many items share this string instead of decoding the key
    // each time.
    static const QString key = QStringLiteral("name");
    return key;
}

const QString &descriptionKey()
{
    static const QString key = QStringLiteral("description");
    return key;
}

// A text or a number, flag or null written as text, trimmed ("barcode", "sku").
struct TrimmedTextForm
{
    bool absent = true; // missing or null
    // None for a blank string as well, which is why `absent` is needed to tell blank from null.
    std::optional<QString> text;
};

// Builds the menu records from the text of their lists, as their fromJson
// reads them from a document. Whatever fromJson would refuse, and the rare
// forms this reading leaves out, are refused: the caller then reads the
// document.
class MenuTextReader
{
public:
    explicit MenuTextReader(QByteArrayView text) : m_reader(text) {}

    // Strict at this level: one element that is no object refuses the whole list, while the items
    // inside a category are merely skipped.
    QList<MenuCategory> categories()
    {
        QList<MenuCategory> out;
        m_reader.forEachElement([&] {
            if (m_reader.peek() != Kind::Object)
                refuse(); // fromJson: every element must be an object
            out.append(category());
        });
        // The view must hold the list and nothing after it.
        m_reader.expectEnd();
        // Gives back the spare capacity left by appending, as the lists are kept with the
        // bootstrap.
        out.squeeze();
        return out;
    }

    QList<MenuItem> popularItems()
    {
        QList<MenuItem> out;
        m_reader.forEachElement([&] {
            if (m_reader.peek() != Kind::Object)
                refuse();
            out.append(item());
        });
        m_reader.expectEnd();
        out.squeeze();
        return out;
    }

private:
    // Null gives none, an empty string stays a text. For a key that is missing this is never
    // called, so the field keeps its default.
    std::optional<QString> optionalText()
    {
        switch (m_reader.peek()) {
        case Kind::Null:
            m_reader.skipValue();
            return std::nullopt;
        case Kind::String:
            return m_reader.readString();
        default:
            refuse(); // fromJson throws on another kind
        }
    }

    // Same rules as optionalText(), but strings go through m_shared; used for values that tend to
    // recur between records, such as item types and variant names.
    std::optional<QString> optionalSharedText()
    {
        if (m_reader.peek() == Kind::String)
            return m_reader.readString(m_shared);
        return optionalText();
    }

    // Unlike the optional readers it refuses null too, since modifiers and options must have a
    // string as their name.
    QString requiredSharedText()
    {
        if (m_reader.peek() != Kind::String)
            refuse();
        return m_reader.readString(m_shared);
    }

    TrimmedTextForm trimmedTextForm()
    {
        TrimmedTextForm form;
        switch (m_reader.peek()) {
        case Kind::Null:
            m_reader.skipValue();
            return form;
        case Kind::String: {
            form.absent = false;
            // " 123 " gives "123"; "   " is present but has no text.
            QString text = m_reader.readString().trimmed();
            if (!text.isEmpty())
                form.text = std::move(text);
            return form;
        }
        case Kind::Number:
        case Kind::Bool:
            form.absent = false;
            // The same helper a document reading can use does the writing, so numbers and flags
            // are not formatted by rules of their own here.
            form.text = json::trimmedTextForm(m_reader.readLooseValue());
            return form;
        default:
            refuse(); // written out as JSON text: left to the document
        }
    }

    // The list under a key, read element by element; null reads as no list.
    // `element` gets each element's kind and must consume it.
    template <typename T, typename Element>
    QList<T> list(Element element)
    {
        QList<T> out;
        const Kind kind = m_reader.peek();
        if (kind == Kind::Null) {
            m_reader.skipValue();
            return out;
        }
        if (kind != Kind::Array)
            refuse();
        // peek() leaves the element unread, so the callback can choose by kind and then read or
        // skip it.
        m_reader.forEachElement([&] { element(out, m_reader.peek()); });
        out.squeeze();
        return out;
    }

    // Other kinds are consumed and dropped, so one odd entry does not cost the category its items.
    QList<MenuItem> itemsSkippingOthers()
    {
        return list<MenuItem>([this](QList<MenuItem> &out, Kind kind) {
            if (kind == Kind::Object)
                out.append(item());
            else
                m_reader.skipValue();
        });
    }

    // Collects flat (language, field, text) triples and builds the record once at the end: {"fr":
    // {"name": " Thé "}} gives one triple, "fr", "name", "Thé". A value that is no object, here or
    // under a language, counts as no translations.
    MenuTranslations translations()
    {
        if (m_reader.peek() != Kind::Object) {
            m_reader.skipValue();
            return {};
        }
        // The sizes are only the room kept inside the object; more entries move to the heap, so
        // they are no limits.
        QVarLengthArray<MenuTranslations::Text, 4> texts;
        QVarLengthArray<QString, 8> languagesSeen;
        m_reader.forEachMember([&](QByteArrayView key) {
            QString language = languageCode(key);
            if (language.isEmpty()) {
                m_reader.skipValue();
                return;
            }
            // Codes equal once trimmed: the document's order decides, left to it.
            if (languagesSeen.contains(language))
                refuse();
            // Noted before the kind is checked, so a code repeated after a value that was no
            // object is refused as well.
            languagesSeen.append(language);
            if (m_reader.peek() != Kind::Object) {
                m_reader.skipValue();
                return;
            }
            QVarLengthArray<QByteArrayView, 4> fieldsSeen;
            m_reader.forEachMember([&](QByteArrayView field) {
                // A repeated field is refused like a repeated language, since both texts would
                // otherwise be added.
                if (fieldsSeen.contains(field))
                    refuse();
                fieldsSeen.append(field);
                QString text;
                switch (m_reader.peek()) {
                case Kind::String:
                    text = m_reader.readString();
                    break;
                case Kind::Number:
                case Kind::Bool:
                case Kind::Null:
                    text = json::textFormOr(m_reader.readLooseValue());
                    break;
                default:
                    refuse();
                }
                text = std::move(text).trimmed();
                // Blank texts are left out, so they cannot hide the untranslated name or
                // description.
                if (!text.isEmpty())
                    texts.append({language, fieldKey(field), std::move(text)});
            });
        });
        return MenuTranslations::fromTexts(texts.constData(), texts.size());
    }

    QString languageCode(QByteArrayView key)
    {
        // Space and tab to carriage return are the ASCII characters QString::trimmed() removes, so
        // a key that passes this test would not be changed by trimming.
        const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        const bool plain = !key.isEmpty() && !blank(key.front()) && !blank(key.back())
                           && std::all_of(key.begin(), key.end(), [](char c) { return uchar(c) < 0x80; });
        // Below 0x80 Latin-1 and UTF-8 agree, so the cheaper decoding gives the same text. Other
        // keys take the full path: " fr" becomes "fr" there and then collides with a plain "fr" as
        // it should.
        if (plain)
            return m_shared.text(key, [key] { return QString::fromLatin1(key); });
        return QString::fromUtf8(key).trimmed();
    }

    // Field names are not trimmed, unlike language codes. The two usual ones are answered without
    // a look into m_shared.
    QString fieldKey(QByteArrayView key)
    {
        if (key == "name")
            return nameKey();
        if (key == "description")
            return descriptionKey();
        return m_shared.text(key, [key] { return QString::fromUtf8(key); });
    }

    MenuCategory category()
    {
        MenuCategory c;
        // Held loose and converted after the loop; a key that never comes leaves null, which goes
        // through the same conversion.
        QJsonValue id;
        // "menu_items", "items", "menuItems": the first one present and not null.
        enum class Items { Absent, List, Other };
        // Members can come in any order, so which list counts is only known after the last one.
        // With "items" a list and "menu_items" null, the kinds are Absent, List, Absent and
        // "items" is used.
        Items kinds[3] = {Items::Absent, Items::Absent, Items::Absent};
        QList<MenuItem> lists[3];
        const auto items = [&](int which) {
            // `which` is captured by value because it is a parameter of the outer lambda, which
            // has returned by the time the inner one runs.
            return [&, which] {
                const Kind kind = m_reader.peek();
                if (kind == Kind::Null) {
                    m_reader.skipValue();
                } else if (kind == Kind::Array) {
                    kinds[which] = Items::List;
                    lists[which] = itemsSkippingOthers();
                } else {
                    // Not refused yet: a wrong kind matters only when no earlier name supplies the
                    // list. "menu_items" as a list beside "items" as 5 is accepted.
                    kinds[which] = Items::Other;
                    m_reader.skipValue();
                }
            };
        };
        quint32 seen = 0;
        m_reader.forEachMember([&](QByteArrayView key) {
            Member(m_reader, key, seen)
                .on("id", [&] { id = m_reader.readLooseValue(); })
                .on("name", [&] { c.name = optionalText().value_or(QString()); })
                .on("image_url", [&] { c.imageUrl = optionalText(); })
                .on("translations", [&] { c.translations = translations(); })
                .on("menu_items", items(0))
                .on("items", items(1))
                .on("menuItems", items(2))
                .orSkip();
        });
        c.id = parseJsonInt(id);
        // Takes the first name that was present: a wrong kind there refuses, a list ends the
        // search, and lists under later names are dropped.
        for (int which = 0; which < 3; ++which) {
            if (kinds[which] == Items::Absent)
                continue;
            if (kinds[which] == Items::Other)
                refuse();
            c.items = std::move(lists[which]);
            break;
        }
        return c;
    }

    // Fields that stand alone are set as they are met; id, price and the flags wait until the loop
    // ends, because the flags depend on the schedule and on each other.
    MenuItem item()
    {
        MenuItem m;
        QJsonValue id;
        QJsonValue price;
        // Optional, since missing and null differ: a null is present and goes to parseJsonBool
        // with true as default, while a missing flag is derived from the schedule below.
        std::optional<QJsonValue> available;
        std::optional<QJsonValue> orderable;
        QJsonValue liveNow;
        quint32 seen = 0;
        m_reader.forEachMember([&](QByteArrayView key) {
            Member(m_reader, key, seen)
                .on("id", [&] { id = m_reader.readLooseValue(); })
                .on("name", [&] { m.name = optionalText().value_or(QString()); })
                .on("price", [&] { price = m_reader.readLooseValue(); })
                .on("description", [&] { m.description = optionalText(); })
                .on("image_url", [&] { m.imageUrl = optionalText(); })
                .on("item_type", [&] { m.itemType = optionalSharedText(); })
                .on("barcode", [&] { m.barcode = trimmedTextForm().text; })
                .on("sku", [&] { m.sku = trimmedTextForm().text; })
                .on("translations", [&] { m.translations = translations(); })
                .on("schedule", [&] { schedule(m, liveNow); })
                .on("is_available", [&] { available = m_reader.readLooseValue(); })
                .on("is_orderable", [&] { orderable = m_reader.readLooseValue(); })
                .on("variants", [&] { m.variants = variants(); })
                .on("modifiers", [&] { m.modifiers = modifiers(); })
                .on("order_type_surcharges", [&] { m.orderTypeSurcharges = smallObject(); })
                .orSkip();
        });
        m.id = parseJsonInt(id);
        m.price = parseJsonDouble(price);
        m.isLiveNow = parseJsonBool(liveNow, true);
        // Without a flag only the hidden reason "off" makes the item unavailable; no reason at all
        // counts as available. An item hidden for another reason stays available but is not
        // orderable.
        if (available)
            m.isAvailable = parseJsonBool(*available, true);
        else
            m.isAvailable = m.scheduleHiddenReason != QStringLiteral("off");
        // Must follow isAvailable, which the derived value uses.
        if (orderable)
            m.isOrderable = parseJsonBool(*orderable, true);
        else
            m.isOrderable = m.isAvailable && !m.scheduleHiddenReason.has_value();
        return m;
    }

    // An optional object kept as it is: read by the document parser.
    std::optional<QJsonObject> smallObject()
    {
        switch (m_reader.peek()) {
        case Kind::Null:
            m_reader.skipValue();
            return std::nullopt;
        case Kind::Object: {
            const QByteArrayView text = m_reader.skipValue();
            // fromRawData wraps the bytes without copying them; the parsed document keeps no
            // reference to them.
            const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size()));
            if (!document.isObject())
                refuse();
            return document.object();
        }
        default:
            refuse();
        }
    }

    // Any kind but an object is ignored and leaves the schedule fields at their defaults. liveNow
    // goes back unconverted, so item() applies its default of true even when there is no schedule.
    void schedule(MenuItem &m, QJsonValue &liveNow)
    {
        if (m_reader.peek() != Kind::Object) {
            m_reader.skipValue();
            return;
        }
        quint32 seen = 0;
        m_reader.forEachMember([&](QByteArrayView key) {
            Member(m_reader, key, seen)
                .on("mode", [&] {
                    // Null leaves the record's own default mode, while a number or list refuses;
                    // the hidden reason below is more lenient and ignores whatever is no string.
                    if (auto mode = optionalSharedText())
                        m.scheduleMode = std::move(*mode);
                })
                .on("hidden_reason", [&] {
                    if (m_reader.peek() == Kind::String)
                        m.scheduleHiddenReason = m_reader.readString(m_shared);
                    else
                        m_reader.skipValue();
                })
                .on("is_live_now", [&] { liveNow = m_reader.readLooseValue(); })
                .orSkip();
        });
    }

    QList<MenuVariant> variants()
    {
        return list<MenuVariant>([this](QList<MenuVariant> &out, Kind kind) {
            if (kind != Kind::Object) {
                m_reader.skipValue();
                // An entry of another kind still yields a variant, read from an empty object, so
                // the list keeps its length and order.
                out.append(MenuVariant::fromJson(QJsonObject()));
                return;
            }
            MenuVariant v;
            QJsonValue id;
            QJsonValue price;
            TrimmedTextForm barcode;
            TrimmedTextForm sku;
            quint32 seen = 0;
            m_reader.forEachMember([&](QByteArrayView key) {
                Member(m_reader, key, seen)
                    .on("id", [&] { id = m_reader.readLooseValue(); })
                    .on("name", [&] { v.name = optionalSharedText().value_or(QString()); })
                    .on("price", [&] { price = m_reader.readLooseValue(); })
                    .on("barcode", [&] { barcode = trimmedTextForm(); })
                    .on("sku", [&] { sku = trimmedTextForm(); })
                    .orSkip();
            });
            v.id = parseJsonInt(id);
            v.price = parseJsonDouble(price);
            // The sku steps in only when the barcode is missing or null. Barcode null with sku
            // "A1" gives "A1"; a blank barcode with sku "A1" gives none.
            v.barcode = barcode.absent ? sku.text : barcode.text;
            out.append(std::move(v));
        });
    }

    QList<MenuModifier> modifiers()
    {
        return list<MenuModifier>([this](QList<MenuModifier> &out, Kind kind) {
            if (kind != Kind::Object)
                refuse(); // read as an object without "name": fromJson throws
            MenuModifier m;
            QJsonValue id;
            QJsonValue required;
            QJsonValue minimum;
            QJsonValue maximum;
            // Needed because an empty name is accepted: m.name alone could not tell an empty
            // string from a missing key.
            bool named = false;
            quint32 seen = 0;
            m_reader.forEachMember([&](QByteArrayView key) {
                Member(m_reader, key, seen)
                    .on("id", [&] { id = m_reader.readLooseValue(); })
                    .on("name", [&] {
                        m.name = requiredSharedText();
                        named = true;
                    })
                    .on("is_required", [&] { required = m_reader.readLooseValue(); })
                    .on("min_selections", [&] { minimum = m_reader.readLooseValue(); })
                    .on("max_selections", [&] { maximum = m_reader.readLooseValue(); })
                    .on("options", [&] { m.options = options(); })
                    .orSkip();
            });
            if (!named)
                refuse();
            m.id = parseJsonInt(id);
            m.isRequired = parseJsonBool(required, false);
            m.minSelections = parseJsonInt(minimum);
            // Keeps none apart from a number, so a missing maximum does not turn into a limit of
            // 0.
            m.maxSelections = parseJsonIntOrNull(maximum);
            out.append(std::move(m));
        });
    }

    QList<ModifierOption> options()
    {
        return list<ModifierOption>([this](QList<ModifierOption> &out, Kind kind) {
            // Skipped here, whereas a modifier of another kind refuses; an option that is an
            // object still needs its name.
            if (kind != Kind::Object) {
                m_reader.skipValue();
                return;
            }
            ModifierOption o;
            QJsonValue id;
            QJsonValue adjustment;
            QJsonValue available;
            bool named = false;
            quint32 seen = 0;
            m_reader.forEachMember([&](QByteArrayView key) {
                Member(m_reader, key, seen)
                    .on("id", [&] { id = m_reader.readLooseValue(); })
                    .on("name", [&] {
                        o.name = requiredSharedText();
                        named = true;
                    })
                    .on("price_adjustment", [&] { adjustment = m_reader.readLooseValue(); })
                    .on("is_available", [&] { available = m_reader.readLooseValue(); })
                    .orSkip();
            });
            if (!named)
                refuse();
            o.id = parseJsonInt(id);
            o.priceAdjustment = parseJsonDouble(adjustment);
            o.isAvailable = parseJsonBool(available, true);
            out.append(std::move(o));
        });
    }

    // One position shared by all methods: each must consume exactly the value it was called for,
    // neither less nor more.
    JsonTextReader m_reader;
    JsonSharedTexts m_shared;
};

// Parses without copying the bytes first, so `text` must stay valid during the call.
QJsonDocument wholeDocument(QByteArrayView text, QJsonParseError *error = nullptr)
{
    return QJsonDocument::fromJson(QByteArray::fromRawData(text.data(), text.size()), error);
}

} // namespace

// Tries the scan first; when it refuses, the same text is parsed as a whole, and only that parse
// decides whether the text is an error. After construction either the views and a reduced
// m_topLevel are set, or m_whole and the complete object.
PosBootstrapText::PosBootstrapText(QByteArrayView json) : m_text(json)
{
    try {
        scan();
        return;
    } catch (const JsonTextRefused &) {
    }
    // The scan may have stored a view before it refused; cleared so that no list is left over from
    // the abandoned attempt.
    m_categories.reset();
    m_popularItems.reset();
    QJsonParseError error;
    const QJsonDocument document = wholeDocument(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw JsonFormatError(QStringLiteral("Bootstrap text is not JSON: ") + error.errorString());
    if (!document.isObject())
        throw JsonFormatError(QStringLiteral("Bootstrap text is not a JSON object"));
    m_topLevel = document.object();
    // m_topLevel now holds the menu lists too, so read() needs no callbacks.
    m_whole = true;
}

// Checks the whole text and finds the menu lists; the rest, with each list
// written as [], is parsed as a document.
void PosBootstrapText::scan()
{
    JsonTextReader reader(m_text);
    if (reader.peek() != Kind::Object)
        refuse();
    QByteArray rest;
    // End of the part of the text already dealt with. In {"a":1,"categories":[5,6],"b":2} the list
    // starts at 20 and is 5 long: the first 20 bytes and "[]" go to `rest`, `copied` becomes 25,
    // and the tail ,"b":2} follows after the loop.
    qsizetype copied = 0;
    reader.forEachMember([&](QByteArrayView key) {
        const bool categories = key == "categories";
        const bool popular = key == "popular_items";
        std::optional<QByteArrayView> *list = categories ? &m_categories : popular ? &m_popularItems : nullptr;
        if (!list) {
            reader.skipValue();
            return;
        }
        if (reader.peek() != Kind::Array) {
            reader.skipValue();
            list->reset(); // the last one wins, and it stays in the rest
            return;
        }
        const QByteArrayView text = reader.skipValue();
        // The skipped value is a view into m_text, so the difference of the pointers is its offset
        // there.
        const qsizetype at = text.data() - m_text.data();
        rest.append(m_text.sliced(copied, at - copied));
        rest.append("[]");
        copied = at + text.size();
        *list = text;
    });
    reader.expectEnd();
    rest.append(m_text.sliced(copied));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(rest, &error);
    // Not reported from here: the constructor parses the whole text again and raises the error
    // from that.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        refuse();
    // Each cut-out list is an empty array in this object, so reading it without the callbacks
    // would give an empty menu.
    m_topLevel = document.object();
}

// Changes nothing in the object, so it can be repeated. `inPlace` may be null; otherwise it tells
// whether the menu was built from the text and not from a full document.
PosBootstrap PosBootstrapText::read(bool *inPlace) const
{
    if (inPlace)
        *inPlace = !m_whole;
    if (m_whole)
        return PosBootstrap::fromJson(m_topLevel);
    try {
        PosBootstrapMenuLists lists;
        // Capturing `this` is enough, as the callbacks run inside the fromJson call below. Each
        // run starts a new reader at the beginning of its list. A list that was not found gets no
        // callback and is left to m_topLevel.
        if (m_categories)
            lists.categories = [this] { return MenuTextReader(*m_categories).categories(); };
        if (m_popularItems)
            lists.popularItems = [this] { return MenuTextReader(*m_popularItems).popularItems(); };
        return PosBootstrap::fromJson(m_topLevel, lists);
    } catch (const JsonTextRefused &) {
    }
    // Corrects the answer given at the start, since the partly built bootstrap was discarded and
    // everything is read again.
    if (inPlace)
        *inPlace = false;
    // A form the menu reading leaves out: the document decides.
    return PosBootstrap::fromJson(wholeDocument(m_text).object());
}
