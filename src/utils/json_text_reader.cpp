/*
 * Reads JSON text in one forward pass and hands out strings, numbers and literals without building
 * a document. peek() skips blanks and tells the kind of the next value from its first character, a
 * read or skip call then moves m_at past that value, and expectEnd() checks that nothing but
 * blanks remains. Strings are scanned and checked first, then decoded by the cheapest way the scan
 * allows. Malformed input ends in refuse(), and the code after each such call counts on control
 * not coming back.
 */
#include "utils/json_text_reader.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace {

// Well-formed UTF-8 only: no overlong forms, no surrogates, nothing beyond U+10FFFF
// (what the document parser refuses).
bool validUtf8(const unsigned char *p, const unsigned char *end)
{
    const auto follows = [](unsigned char c) { return (c & 0xC0) == 0x80; };
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
        } else if (c < 0xC2) {
            // 80 to BF only continue a character and cannot start one; C0 and C1 could only start
            // overlong forms of ASCII.
            return false;
        } else if (c < 0xE0) {
            if (end - p < 2 || !follows(p[1]))
                return false;
            p += 2;
        } else if (c < 0xF0) {
            if (end - p < 3 || !follows(p[1]) || !follows(p[2]))
                return false;
            // E0 followed by less than A0 would be an overlong form of something below U+0800; ED
            // followed by A0 or more would be a surrogate, U+D800 to U+DFFF.
            if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] >= 0xA0))
                return false;
            p += 3;
        } else if (c < 0xF5) {
            if (end - p < 4 || !follows(p[1]) || !follows(p[2]) || !follows(p[3]))
                return false;
            // F0 followed by less than 90 would stay below U+10000, which fits in three bytes; F4
            // followed by 90 or more would start at U+110000.
            if ((c == 0xF0 && p[1] < 0x90) || (c == 0xF4 && p[1] >= 0x90))
                return false;
            p += 4;
        } else {
            return false;
        }
    }
    return true;
}

// The four hex digits of a \u escape; none when they are not.
std::optional<char16_t> escapedUnit(const char *digits)
{
    // from_chars stops at the first character that is no hex digit, so "00g1" ends after two and
    // fails the end check. Four characters must be there to read; scanString makes sure of that
    // before calling.
    unsigned unit = 0;
    const auto [end, error] = std::from_chars(digits, digits + 4, unit, 16);
    if (error != std::errc() || end != digits + 4)
        return std::nullopt;
    return char16_t(unit);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// wide means the text has a byte of 80 or above. Without one it is plain ASCII, which Latin-1
// decodes to the same characters without any UTF-8 work.
QString decode(QByteArrayView text, bool wide)
{
    return wide ? QString::fromUtf8(text) : QString::fromLatin1(text.data(), text.size());
}

// The contents of a string with escapes, checked already by scanString.
QString unescape(QByteArrayView text, bool wide)
{
    QString out;
    // Enough for the whole result: no escape and no UTF-8 character gives more UTF-16 units than
    // it has bytes.
    out.reserve(text.size());
    const char *p = text.data();
    const char *end = p + text.size();
    // Start of the plain stretch not copied yet. It is copied whole at the next escape or at the
    // end, so a multi-byte character is never split between two decodes.
    const char *run = p;
    while (p < end) {
        if (*p != '\\') {
            ++p;
            continue;
        }
        if (p > run)
            out.append(decode(QByteArrayView(run, p - run), wide));
        // Reading p[1], and the four digits after a "u", needs no bounds check, because scanString
        // has refused cut-off and unknown escapes.
        const char kind = p[1];
        p += 2;
        switch (kind) {
        case 'b': out.append(QChar(u'\b')); break;
        case 'f': out.append(QChar(u'\f')); break;
        case 'n': out.append(QChar(u'\n')); break;
        case 'r': out.append(QChar(u'\r')); break;
        case 't': out.append(QChar(u'\t')); break;
        case 'u': {
            // A lone surrogate stays as it is, as the document parser keeps it.
            out.append(QChar(*escapedUnit(p)));
            p += 4;
            break;
        }
        default: out.append(QLatin1Char(kind)); break; // " \ /
        }
        run = p;
    }
    if (p > run)
        out.append(decode(QByteArrayView(run, p - run), wide));
    return out;
}

} // namespace

// Leaves m_at on the value's first character, which the read functions build on. Only that
// character is looked at: "tru" is reported as Bool and refused later by readLiteral.
JsonTextReader::Kind JsonTextReader::peek()
{
    blanks();
    if (m_at >= m_end)
        refuse();
    switch (*m_at) {
    case '{': return Kind::Object;
    case '[': return Kind::Array;
    case '"': return Kind::String;
    case 't':
    case 'f': return Kind::Bool;
    case 'n': return Kind::Null;
    default:
        if (*m_at == '-' || isDigit(*m_at))
            return Kind::Number;
        refuse();
    }
}

void JsonTextReader::expectEnd()
{
    blanks();
    if (m_at != m_end)
        refuse();
}

// Needs m_at on the opening quote and leaves it behind the closing one. The returned view points
// into the input, without the quotes and with escapes still in place. Both flags are only ever
// raised here, so callers start them at false.
QByteArrayView JsonTextReader::scanString(bool &escaped, bool &wide)
{
    const char *begin = m_at + 1;
    const char *p = begin;
    for (;;) {
        // Plain text first, in one tight loop.
        while (p < m_end) {
            const auto c = static_cast<unsigned char>(*p);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
                break;
            ++p;
        }
        if (p >= m_end)
            refuse();
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"')
            break;
        if (c < 0x20)
            refuse();
        if (c >= 0x80) {
            // Only noted here and checked once at the end. Each byte of a multi-byte character is
            // 80 or above, so none can be taken for a quote or a backslash meanwhile.
            wide = true;
            ++p;
            continue;
        }
        escaped = true;
        if (m_end - p < 2)
            refuse();
        switch (p[1]) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
            p += 2;
            break;
        case 'u':
            // Six characters: the backslash, the "u" and four digits.
            if (m_end - p < 6 || !escapedUnit(p + 2))
                refuse();
            p += 6;
            break;
        default:
            refuse();
        }
    }
    m_at = p + 1;
    const QByteArrayView text(begin, p - begin);
    if (wide && !validUtf8(reinterpret_cast<const unsigned char *>(begin), reinterpret_cast<const unsigned char *>(p)))
        refuse();
    return text;
}

QString JsonTextReader::readString()
{
    if (peek() != Kind::String)
        refuse();
    bool escaped = false;
    bool wide = false;
    const QByteArrayView text = scanString(escaped, wide);
    return escaped ? unescape(text, wide) : decode(text, wide);
}

QString JsonTextReader::readString(JsonSharedTexts &shared)
{
    if (peek() != Kind::String)
        refuse();
    bool escaped = false;
    bool wide = false;
    const QByteArrayView text = scanString(escaped, wide);
    // Only a string without escapes can be shared, as its bytes in the input then stand for the
    // text itself; the decoder is handed along as a callable.
    if (escaped)
        return unescape(text, wide);
    return shared.text(text, [&] { return decode(text, wide); });
}

// Does not skip blanks, so peek() has to come first. The syntax is walked by hand before any
// conversion, because from_chars accepts forms JSON does not, such as "1." or "012".
QJsonValue JsonTextReader::readNumber()
{
    const char *begin = m_at;
    const char *p = m_at;
    const bool negative = p < m_end && *p == '-';
    if (negative)
        ++p;
    if (p >= m_end || !isDigit(*p))
        refuse();
    const char *digits = p;
    // Nothing may follow a leading zero but a fraction or an exponent: "012" reads as 0 and leaves
    // "12" unread, which expectEnd() would refuse.
    if (*p == '0') {
        ++p;
    } else {
        while (p < m_end && isDigit(*p))
            ++p;
    }
    const char *digitsEnd = p;
    bool integral = true;
    if (p < m_end && *p == '.') {
        integral = false;
        ++p;
        if (p >= m_end || !isDigit(*p))
            refuse();
        while (p < m_end && isDigit(*p))
            ++p;
    }
    const char *mantissaEnd = p;
    if (p < m_end && (*p == 'e' || *p == 'E')) {
        integral = false;
        ++p;
        if (p < m_end && (*p == '+' || *p == '-'))
            ++p;
        if (p >= m_end || !isDigit(*p))
            refuse();
        while (p < m_end && isDigit(*p))
            ++p;
    }
    m_at = p;

    if (integral) {
        quint64 magnitude = 0;
        bool fits = true;
        for (const char *d = digits; d < digitsEnd && fits; ++d)
            fits = !__builtin_mul_overflow(magnitude, 10u, &magnitude)
                   && !__builtin_add_overflow(magnitude, quint64(*d - '0'), &magnitude);
        // The negative side reaches one further: -9223372036854775808 fits, while the same digits
        // without the minus go on to the double below. Negating while still unsigned keeps that
        // lowest value from overflowing.
        const quint64 limit = negative ? quint64(1) << 63 : (quint64(1) << 63) - 1;
        if (fits && magnitude <= limit)
            return QJsonValue(negative ? qint64(0 - magnitude) : qint64(magnitude));
    }
    double value = 0;
    // A number too large for a double, such as 1e999, is refused and not turned into infinity.
    const auto [end, error] = std::from_chars(begin, p, value);
    if (error != std::errc() || end != p || !std::isfinite(value))
        refuse();
    // Underflow: the document parser refuses what rounds to zero; subnormal
    // numbers are left to it as well.
    if (value != 0 && std::fpclassify(value) == FP_SUBNORMAL)
        refuse();
    // A zero passes only if its mantissa is all zeros, as in 0.00e5. The exponent's digits are
    // left out of the check, since they say nothing about the value being zero.
    if (value == 0) {
        for (const char *d = digits; d < mantissaEnd; ++d) {
            if (*d >= '1' && *d <= '9')
                refuse();
        }
    }
    // Whole numbers within 64 bits come out as integers, as the document parser gives them.
    constexpr double limit = 9223372036854775808.0;
    // The limit is 2^63, which a double holds exactly, unlike the largest qint64; hence "<" above
    // and ">=" below. 12.0 and 1.2e1 both come out as the integer 12.
    if (value == std::trunc(value) && value >= -limit && value < limit)
        return QJsonValue(qint64(value));
    return QJsonValue(value);
}

QJsonValue JsonTextReader::readLooseValue()
{
    switch (peek()) {
    case Kind::String:
        return QJsonValue(readString());
    case Kind::Number:
        return readNumber();
    case Kind::Bool:
    case Kind::Null:
        return readLiteral();
    case Kind::Object:
        // The contents are checked and passed over, and an empty object stands in for them: the
        // caller learns the type and can read on behind the value. Arrays go the same way.
        skipValue();
        return QJsonValue(QJsonValue::Object);
    case Kind::Array:
        skipValue();
        return QJsonValue(QJsonValue::Array);
    }
    refuse();
}

QJsonValue JsonTextReader::readLiteral()
{
    const auto literal = [this](QByteArrayView word) {
        // The length is compared first, so the view never reaches past the input. What follows the
        // word is not looked at: "truex" gives true and leaves "x" for the next call.
        if (m_end - m_at < word.size() || QByteArrayView(m_at, word.size()) != word)
            refuse();
        m_at += word.size();
    };
    switch (peek()) {
    case Kind::Bool:
        if (*m_at == 't') {
            literal("true");
            return QJsonValue(true);
        }
        literal("false");
        return QJsonValue(false);
    case Kind::Null:
        literal("null");
        return QJsonValue(QJsonValue::Null);
    default:
        refuse();
    }
}

QByteArrayView JsonTextReader::skipValue()
{
    const Kind kind = peek();
    // Taken after peek(), so the returned view starts at the value itself and not at the blanks
    // before it.
    const char *begin = m_at;
    switch (kind) {
    case Kind::Object:
        // Nested values come back through skipValue, so the depth of the input is also the depth
        // of the recursion.
        members<false>([this](QByteArrayView) { skipValue(); });
        break;
    case Kind::Array:
        forEachElement([this] { skipValue(); });
        break;
    case Kind::String: {
        bool escaped = false;
        bool wide = false;
        scanString(escaped, wide);
        break;
    }
    case Kind::Number:
        // The result is dropped but the checks still run: a number that readNumber refuses is
        // refused in a skipped value too.
        readNumber();
        break;
    case Kind::Bool:
    case Kind::Null:
        readLiteral();
        break;
    }
    return QByteArrayView(begin, m_at - begin);
}
