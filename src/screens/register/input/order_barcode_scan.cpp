/*
 * Collects key presses into a buffer and decides by their timing whether a scanner or a person
 * produced them, then reads order numbers out of scanned codes. handleKeyEvent fills the buffer; a
 * terminator or the idle timer empties it through commit for a scan or handOverTyping for typing.
 * The time of the last character and the single-shot timer are shared by these steps. The static
 * parsing functions use none of that state: they try a payload as a URI first and as free text
 * after.
 */
#include "screens/register/input/order_barcode_scan.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringConverter>
#include <QStringList>
#include <QUrl>

#include <utility>

#include "screens/register/input/input_clock.h"

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Needs a hyphen with a letter or digit on both sides, and knows capitals only, so callers raise
// the text to upper case first.
const QRegularExpression &orderNumberPattern()
{
    static const QRegularExpression pattern(QStringLiteral("[A-Z0-9][A-Z0-9_-]{0,31}-[A-Z0-9][A-Z0-9_-]*"));
    return pattern;
}

const QStringList &orderQueryNames()
{
    static const QStringList names{QStringLiteral("order_number"), QStringLiteral("ordernumber"),
                                   QStringLiteral("order_no"),     QStringLiteral("orderno"),
                                   QStringLiteral("order"),        QStringLiteral("reference")};
    return names;
}

// Prefers the whole text as the number and otherwise takes the first fitting piece: "ref ab-12!"
// becomes "REF AB-12!" and gives "AB-12".
std::optional<QString> orderNumberFromText(const QString &text)
{
    const std::optional<QString> decoded = OrderBarcodeScan::percentDecode(text);
    if (!decoded)
        return std::nullopt;
    const QString upper = decoded->trimmed().toUpper();
    const QRegularExpressionMatch whole = orderNumberPattern().match(
        upper, 0, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    if (whole.hasMatch() && whole.capturedLength() == upper.size())
        return upper;
    const QRegularExpressionMatch inside = orderNumberPattern().match(upper);
    if (inside.hasMatch())
        return inside.captured();
    return std::nullopt;
}

// A payload read as a URI reference: scheme, decoded query parameters under
// lower-cased names (a later one replaces an earlier), and path segments.
struct ReadUri
{
    QString scheme;
    QHash<QString, QString> query;
    QStringList segments; // each decoded once; none when undecodable
    QList<bool> decodable;
};

std::optional<ReadUri> readUri(const QString &payload)
{
    // A malformed escape makes the text unreadable rather than "fixed up".
    if (!OrderBarcodeScan::percentDecode(payload))
        return std::nullopt;
    // Plain text is readable here too: "ORD-1001" gives an empty scheme and a single path segment.
    const QUrl url(payload, QUrl::TolerantMode);
    if (!url.isValid())
        return std::nullopt;
    ReadUri read;
    read.scheme = url.scheme();
    const QString rawQuery = url.query(QUrl::FullyEncoded);
    if (!rawQuery.isEmpty()) {
        for (const QString &pair : rawQuery.split(u'&', Qt::SkipEmptyParts)) {
            const qsizetype eq = pair.indexOf(u'=');
            QString name = eq < 0 ? pair : pair.left(eq);
            QString value = eq < 0 ? QString() : pair.mid(eq + 1);
            // A plus sign means a space in a query and must be replaced before decoding;
            // afterwards, a real plus written as %2B could not be told apart.
            name.replace(u'+', u' ');
            value.replace(u'+', u' ');
            const std::optional<QString> decodedName = OrderBarcodeScan::percentDecode(name);
            const std::optional<QString> decodedValue = OrderBarcodeScan::percentDecode(value);
            if (!decodedName)
                continue;
            read.query.insert(decodedName->toLower(), decodedValue.value_or(QString()));
        }
    }
    QString path = url.path(QUrl::FullyEncoded);
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    if (!path.isEmpty()) {
        for (const QString &segment : path.split(u'/')) {
            const std::optional<QString> decoded = OrderBarcodeScan::percentDecode(segment);
            // Both lists grow together, so an index into segments is valid for decodable as well.
            read.segments.append(decoded.value_or(QString()));
            read.decodable.append(decoded.has_value());
        }
    }
    return read;
}

} // namespace

// With no clock given, the shared monotonic input clock is used. Setting the timer up here leaves
// it idle until the first buffered character.
OrderBarcodeScan::OrderBarcodeScan(ScanCallback onScan, Clock clock, QObject *parent)
    : QObject(parent)
    , m_onScan(std::move(onScan))
    , m_clock(clock ? std::move(clock) : Clock(posInputClockMs))
{
    m_flush.setSingleShot(true);
    m_flush.setInterval(idleFlush);
    connect(&m_flush, &QTimer::timeout, this, &OrderBarcodeScan::onIdle);
}

bool OrderBarcodeScan::isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

bool OrderBarcodeScan::isTerminator(const PosKeyPress &key)
{
    if (key.key == Qt::Key_Return || key.key == Qt::Key_Enter || key.key == Qt::Key_Tab)
        return true;
    return key.text == u"\n" || key.text == u"\r" || key.text == u"\t";
}

std::optional<QString> OrderBarcodeScan::characterOf(const PosKeyPress &key)
{
    // A wedge scanner types plain characters; Ctrl+A or Alt+F is a person's command.
    if (key.ctrl || key.alt)
        return std::nullopt;
    // The produced text comes first because it carries the case and keyboard layout. Control
    // characters, codes 0 to 31 and 127, are passed over.
    if (!key.text.isEmpty()) {
        const ushort first = key.text.at(0).unicode();
        if (first > 31 && first != 127)
            return key.text;
    }
    if (key.key == Qt::Key_Minus)
        return QStringLiteral("-");
    if (key.key == Qt::Key_Underscore)
        return QStringLiteral("_");
    // Qt names printable keys by their (capital) character.
    if (key.key > 0x20 && key.key < 0x7f)
        return QString(QChar(key.key));
    return std::nullopt;
}

// Buffered scanner characters answer false, so those keys still travel on. True is answered for a
// terminator that commits a code and for a slow character, which ends its run here.
bool OrderBarcodeScan::handleKeyEvent(const PosKeyPress &key, bool textFieldFocused)
{
    if (key.phase != PosKeyPress::Phase::down)
        return false;
    if (textFieldFocused)
        return false;
    if (m_locked && m_locked())
        return false;
    if (isModifierKey(key.key))
        return false;
    const qint64 now = m_clock();
    // More than 750 ms of quiet starts a fresh run, so old characters cannot become the front of
    // the next code.
    if (!m_buffer.isEmpty() && now - m_lastCharAt > gapLimitMs)
        m_buffer.clear();
    if (isTerminator(key)) {
        // A scanner ends its code at once; an Enter after a pause is a person's.
        if (!m_buffer.isEmpty() && now - m_lastCharAt > scanGapMs) {
            handOverTyping();
            return false;
        }
        return commit();
    }
    const std::optional<QString> character = characterOf(key);
    if (!character)
        return false;
    // Measured before m_lastCharAt is overwritten, or the gap would always be 0. With "a" at 0 ms
    // and "b" at 60 ms, "ab" is handed over as typing; at exactly 50 ms the run still counts as a
    // scan.
    const bool slow = !m_buffer.isEmpty() && now - m_lastCharAt > scanGapMs;
    m_lastCharAt = now;
    m_buffer += *character;
    if (slow) {
        // A person typing: the run so far and this key go where they meant it.
        handOverTyping();
        return true;
    }
    // Each character restarts the timer, so the idle time counts from the last key and not from
    // the first.
    m_flush.start();
    return false;
}

void OrderBarcodeScan::handOverTyping()
{
    m_flush.stop();
    // The buffer is emptied before the callback runs, so a callback that feeds or reads this
    // object meets a finished run.
    const QString typed = m_buffer;
    m_buffer.clear();
    if (m_onTyped && !typed.isEmpty())
        m_onTyped(typed);
}

bool OrderBarcodeScan::commit()
{
    m_flush.stop();
    const QString code = m_buffer.trimmed();
    m_buffer.clear();
    // An empty or blank buffer delivers nothing and answers false, which leaves Enter or Tab to
    // its usual effect.
    if (code.isEmpty())
        return false;
    if (m_onScan)
        m_onScan(code);
    return true;
}

void OrderBarcodeScan::onIdle()
{
    // Counts trimmed characters, so "ab " has 2 and goes out as typing, with its space intact.
    if (m_buffer.trimmed().size() >= 3)
        commit();
    else
        handOverTyping();
}

void OrderBarcodeScan::dispose()
{
    // Cancels only the pending flush; characters already buffered stay in m_buffer.
    m_flush.stop();
}

std::optional<QString> OrderBarcodeScan::percentDecode(const QString &text)
{
    if (!text.contains(u'%'))
        return text;
    const QByteArray utf8 = text.toUtf8();
    QByteArray bytes;
    bytes.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8.at(i);
        if (c != '%') {
            bytes.append(c);
            continue;
        }
        // An escape needs two more bytes: "%4" ends too early and fails, while "%41" decodes to
        // "A".
        if (i + 2 >= utf8.size())
            return std::nullopt;
        const int high = hexValue(utf8.at(i + 1));
        const int low = hexValue(utf8.at(i + 2));
        if (high < 0 || low < 0)
            return std::nullopt;
        bytes.append(char(high * 16 + low));
        i += 2;
    }
    // Stateless makes a character cut short at the end, such as a lone %C3, an error instead of
    // input awaiting more bytes.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return decoded;
}

std::optional<QString> OrderBarcodeScan::parseOrderNumber(const QString &payload)
{
    const QString trimmed = payload.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (const std::optional<ReadUri> uri = readUri(trimmed)) {
        // The order of the name list sets the priority, not the order in the payload. A value
        // without a recognisable number lets the next name try.
        for (const QString &name : orderQueryNames()) {
            const auto found = uri->query.constFind(name);
            if (found == uri->query.constEnd())
                continue;
            const QString value = found->trimmed();
            if (value.isEmpty())
                continue;
            if (const std::optional<QString> number = orderNumberFromText(value))
                return number;
        }
        // The segment after "order" is taken without the hyphen pattern: "order/ab12" gives
        // "AB12".
        for (qsizetype i = 0; i + 1 < uri->segments.size(); ++i) {
            if (!uri->decodable.at(i) || uri->segments.at(i).compare(u"order", Qt::CaseInsensitive) != 0)
                continue;
            if (!uri->decodable.at(i + 1))
                continue;
            const std::optional<QString> next = percentDecode(uri->segments.at(i + 1));
            if (!next)
                continue;
            const QString value = next->trimmed();
            if (!value.isEmpty())
                return value.toUpper();
        }
    }
    return orderNumberFromText(trimmed);
}

bool OrderBarcodeScan::isOrderReference(const QString &payload)
{
    const QString trimmed = payload.trimmed();
    if (trimmed.isEmpty())
        return false;
    static const QRegularExpression prefix(QStringLiteral("^ORD[-_]"), QRegularExpression::CaseInsensitiveOption);
    if (prefix.match(trimmed).hasMatch())
        return true;
    const std::optional<ReadUri> uri = readUri(trimmed);
    // A scheme is required so that ordinary text is not taken for a link: "order/12" is refused
    // here, although parseOrderNumber reads "12" from it.
    if (!uri || uri->scheme.isEmpty())
        return false;
    for (const QString &name : orderQueryNames()) {
        if (!uri->query.value(name).trimmed().isEmpty())
            return true;
    }
    for (qsizetype i = 0; i + 1 < uri->segments.size(); ++i) {
        if (uri->segments.at(i).compare(u"order", Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
