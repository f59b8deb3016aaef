/*
 * Turns loosely typed Qt JSON values into C++ values in two manners. The parseJson functions
 * convert across kinds and give a fallback or none, while the json readers ask for one kind and
 * throw through wrongKind, letting most optional members be missing or null. Between them sit the
 * text-form helpers, which write a value out as text instead of judging its kind. The last part
 * scans raw JSON bytes to recover the written order of an object's keys. No state is kept between
 * calls.
 */
#include "utils/json_utils.h"

#include <cmath>
#include <limits>

#include <QJsonDocument>
#include <QLocale>

namespace {

// Whole-number text in decimal with an optional sign; anything else is no integer.
std::optional<qint64> parseIntegerText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        // isDigit also accepts digits of other scripts, so the bound at 128 keeps this to 0-9.
        if (c.isDigit() && c.unicode() < 128)
            continue;
        // A sign counts only in first place and with something after it: "-5" passes, while "-"
        // and "5-" give none. "12.5" and "1e3" fail at the point and the letter.
        if (i == 0 && (c == u'+' || c == u'-') && trimmed.size() > 1)
            continue;
        return std::nullopt;
    }
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt; // out of range
    return value;
}

// Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2. NaN, infinities and values outside 64 bits
// give none, because casting those to an integer is undefined in C++.
std::optional<qint64> truncateDouble(double d)
{
    if (!std::isfinite(d))
        return std::nullopt;
    const double t = std::trunc(d);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    // The two bounds differ on purpose: 2^63 is one past the largest qint64, but -2^63 is itself a
    // valid one and must pass.
    if (t >= limit || t < -limit)
        return std::nullopt;
    return static_cast<qint64>(t);
}

// Unlike the integer text reader this takes fractions and exponents: "1e3" gives 1000.
std::optional<double> parseDecimalText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Shared by both integer readers. A JSON number is truncated but a text is not: 12.5 gives 12,
// while "12.5" gives none. Flags, null, lists and objects give none.
std::optional<qint64> intOrNone(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double: {
        // toInteger hands back its default when the number is not a whole 64-bit value, so the
        // minimum marks "not whole". A genuine minimum also lands in truncateDouble, which returns
        // it unchanged because -2^63 is exact as a double.
        const qint64 whole = value.toInteger(std::numeric_limits<qint64>::min());
        if (whole != std::numeric_limits<qint64>::min())
            return whole;
        return truncateDouble(value.toDouble());
    }
    case QJsonValue::String:
        return parseIntegerText(value.toString());
    default:
        return std::nullopt;
    }
}

std::optional<double> doubleOrNone(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return std::nullopt;
        return d;
    }
    case QJsonValue::String:
        return parseDecimalText(value.toString());
    default:
        return std::nullopt;
    }
}

// Names the kind for error messages. An Undefined value, which is what looking up a missing key
// gives, reads as "missing".
QString kindName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("bool");
    case QJsonValue::Double: return QStringLiteral("number");
    case QJsonValue::String: return QStringLiteral("string");
    case QJsonValue::Array: return QStringLiteral("list");
    case QJsonValue::Object: return QStringLiteral("object");
    case QJsonValue::Undefined: return QStringLiteral("missing");
    }
    return QStringLiteral("unknown");
}

// Filling all three places in one arg call matters: a key that itself contains "%3" is not
// expanded again. A number under "name" gives: Expected text for "name" but got number.
[[noreturn]] void wrongKind(const QString &key, const char *expected, const QJsonValue &value)
{
    throw JsonFormatError(QStringLiteral("Expected %1 for \"%2\" but got %3")
                              .arg(QLatin1String(expected), key, kindName(value)));
}

} // namespace

qint64 parseJsonInt(const QJsonValue &value, qint64 fallback)
{
    return intOrNone(value).value_or(fallback);
}

std::optional<qint64> parseJsonIntOrNull(const QJsonValue &value)
{
    return intOrNone(value);
}

double parseJsonDouble(const QJsonValue &value)
{
    return doubleOrNone(value).value_or(0.0);
}

std::optional<double> parseJsonDoubleOrNull(const QJsonValue &value)
{
    return doubleOrNone(value);
}

// Any number except 0 is true. Text is compared without regard to case but is not trimmed, so
// "TRUE" is true while " true" and "yes" give the fallback, as do null, lists and objects.
bool parseJsonBool(const QJsonValue &value, bool fallback)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return value.toBool();
    case QJsonValue::Double:
        return value.toDouble() != 0.0;
    case QJsonValue::String: {
        const QString lower = value.toString().toLower();
        if (lower == u"true" || lower == u"1")
            return true;
        if (lower == u"false" || lower == u"0")
            return false;
        return fallback;
    }
    default:
        return fallback;
    }
}

namespace json {

bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// A missing key or null throws here too, since neither is a string. Empty text is accepted.
QString requireText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        wrongKind(key, "text", value);
    return value.toString();
}

// Null counts the same as a missing key. Empty text is still a value and comes back as such.
std::optional<QString> optionalText(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isString())
        wrongKind(key, "text", value);
    return value.toString();
}

// The fallback replaces only a missing or null member; empty text stays empty.
QString optionalText(const QJsonObject &object, const QString &key, const QString &fallback)
{
    return optionalText(object, key).value_or(fallback);
}

// A wrong kind throws in optionalText before any trimming, so a number is refused here although
// trimmedTextForm alone would write it out.
std::optional<QString> optionalTrimmedText(const QJsonObject &object, const QString &key)
{
    const auto text = optionalText(object, key);
    return text ? trimmedTextForm(*text) : std::nullopt;
}

// Takes only true JSON flags: 1 or "true" throws here, where parseJsonBool would accept both.
bool optionalFlag(const QJsonObject &object, const QString &key, bool fallback)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return fallback;
    if (!value.isBool())
        wrongKind(key, "flag", value);
    return value.toBool();
}

std::optional<QJsonArray> optionalList(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isArray())
        wrongKind(key, "list", value);
    return value.toArray();
}

// Merges missing, null and an empty list into one result; use optionalList where the difference
// counts.
QJsonArray optionalListOrEmpty(const QJsonObject &object, const QString &key)
{
    return optionalList(object, key).value_or(QJsonArray());
}

std::optional<QJsonObject> optionalObject(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return std::nullopt;
    if (!value.isObject())
        wrongKind(key, "object", value);
    return value.toObject();
}

QJsonObject optionalObjectOrEmpty(const QJsonObject &object, const QString &key)
{
    return optionalObject(object, key).value_or(QJsonObject());
}

// Pairs with notFalse for flags that may be left out: this one reads a missing, null or non-flag
// value as false, the other reads it as true. The number 1 is not exactly true, and the number 0
// is notFalse.
bool exactlyTrue(const QJsonValue &value)
{
    return value.isBool() && value.toBool();
}

bool notFalse(const QJsonValue &value)
{
    return !(value.isBool() && !value.toBool());
}

std::optional<QString> textForm(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Undefined:
    case QJsonValue::Null:
        return std::nullopt;
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const qint64 sentinel = std::numeric_limits<qint64>::min();
        // Whole numbers are written from the integer, so 5.0 gives "5" and large ids keep all
        // their digits instead of turning into exponent form. Fractions take the shortest text
        // that reads back as the same double, such as "0.1".
        const qint64 whole = value.toInteger(sentinel);
        if (whole != sentinel)
            return QString::number(whole);
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    }
    return std::nullopt;
}

QString textFormOr(const QJsonValue &value, const QString &fallback)
{
    return textForm(value).value_or(fallback);
}

QList<QJsonObject> objectElements(const QJsonValue &value)
{
    QList<QJsonObject> out;
    if (!value.isArray())
        return out;
    const QJsonArray list = value.toArray();
    for (const QJsonValue &entry : list) {
        if (entry.isObject())
            out.append(entry.toObject());
    }
    return out;
}

std::optional<QString> trimmedTextForm(const QJsonValue &value)
{
    const auto text = textForm(value);
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// Stricter than parseJsonIntOrNull for numbers: 3.5 gives none here and 3 there, while 3.0 gives 3
// in both. Texts follow the same rules in both, so " 7 " gives 7.
std::optional<qint64> wholeNumber(const QJsonValue &value)
{
    if (value.isDouble()) {
        constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
        const qint64 whole = value.toInteger(sentinel);
        if (whole == sentinel)
            return std::nullopt;
        return whole;
    }
    if (value.isString())
        return parseJsonIntOrNull(value);
    return std::nullopt;
}

namespace {
// A scanner over well-formed JSON text: enough to read keys in order.
struct KeyOrderScanner
{
    // Both references are borrowed, so the text and the key must outlive the scanner.
    const QByteArray &text;
    const QString &wanted;
    qsizetype at = 0;
    std::optional<QStringList> found;

    void blanks()
    {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t'))
            ++at;
    }
    // Expects to stand on the opening quote and leaves the position just past the closing one.
    std::optional<QString> string()
    {
        if (at >= text.size() || text[at] != '"')
            return std::nullopt;
        const qsizetype start = at;
        for (++at; at < text.size(); ++at) {
            // Jumps over the escaped character, so the quote in "a\"b" does not end the string.
            if (text[at] == '\\')
                ++at;
            else if (text[at] == '"')
                break;
        }
        if (at >= text.size())
            return std::nullopt;
        // Past the closing quote, the slice from start holds the string with both its quotes. The
        // brackets make it a one-element array, because a Qt JSON document needs an array or
        // object at its top.
        ++at;
        // Let the real parser undo the escapes.
        const QJsonDocument doc = QJsonDocument::fromJson("[" + text.mid(start, at - start) + "]");
        return doc.array().at(0).toString();
    }
    // Skips (or reads the keys of) one value; false on malformed text.
    bool value(QStringList *keys = nullptr)
    {
        blanks();
        if (at >= text.size())
            return false;
        const char c = text[at];
        if (c == '{') {
            ++at;
            blanks();
            if (at < text.size() && text[at] == '}') {
                ++at;
                return true;
            }
            while (at < text.size()) {
                blanks();
                const std::optional<QString> name = string();
                if (!name)
                    return false;
                // Only the wanted object is read with a key list; values nested in it are read
                // without one, so their names stay out of the result.
                if (keys)
                    keys->append(*name);
                blanks();
                if (at >= text.size() || text[at] != ':')
                    return false;
                ++at;
                blanks();
                // Tested for every member at any depth, also inside lists. A member of the right
                // name that holds no object is passed over: for "a" in {"a":1,"b":{"a":{"x":1}}}
                // the result is x.
                if (!found && *name == wanted && at < text.size() && text[at] == '{') {
                    QStringList inner;
                    if (!value(&inner))
                        return false;
                    // Set only after the object is read to its end, so an outer match overwrites
                    // one nested inside it. For "a" in {"a":{"a":{"x":1}}} the inner read stores x
                    // first, then the outer one replaces it with a.
                    found = inner;
                } else if (!value()) {
                    return false;
                }
                blanks();
                if (at < text.size() && text[at] == ',') {
                    ++at;
                    continue;
                }
                if (at < text.size() && text[at] == '}') {
                    ++at;
                    return true;
                }
                return false;
            }
            return false;
        }
        if (c == '[') {
            ++at;
            blanks();
            if (at < text.size() && text[at] == ']') {
                ++at;
                return true;
            }
            while (at < text.size()) {
                if (!value())
                    return false;
                blanks();
                if (at < text.size() && text[at] == ',') {
                    ++at;
                    continue;
                }
                if (at < text.size() && text[at] == ']') {
                    ++at;
                    return true;
                }
                return false;
            }
            return false;
        }
        if (c == '"')
            return string().has_value();
        // Number, true, false, null.
        const auto ends = [](char ch) {
            return ch == ',' || ch == ']' || ch == '}' || ch == ' ' || ch == '\n' || ch == '\r' || ch == '\t';
        };
        // Runs to the next delimiter without checking the token itself; that relies on the text
        // being well-formed.
        while (at < text.size() && !ends(text[at]))
            ++at;
        return true;
    }
};
} // namespace

QStringList objectKeysInOrder(const QByteArray &rawJson, const QString &key)
{
    KeyOrderScanner scanner{rawJson, key, 0, std::nullopt};
    scanner.value();
    return scanner.found.value_or(QStringList());
}

} // namespace json
