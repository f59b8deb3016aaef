/*
 * Gathers receipt text, two-column rows, rules, QR codes, cuts and drawer pulses as ESC/POS bytes
 * in m_bytes. Text is normalised by ThermalTextEncoder, broken to the columns available and
 * written by emitLine(). The bold flag and the two size multipliers mirror what was last sent to
 * the printer, so they have to change together with the commands. initialize() belongs at the
 * start of a document because it resets the printer.
 */
#include "services/printing/esc_pos_builder.h"

#include <QDebug>

#include <algorithm>

#include "services/printing/thermal_text_encoder.h"

namespace {

constexpr char ESC = 27;
constexpr char GS = 29;
constexpr char LF = 10;

QByteArray command(std::initializer_list<int> values)
{
    QByteArray out;
    out.reserve(qsizetype(values.size()));
    for (const int value : values)
        out.append(char(value));
    return out;
}

QString lowerStyle(const QString &style)
{
    return style.toLower();
}

bool isLargeStyle(const QString &style)
{
    return style == u"title" || style == u"large_bold";
}

} // namespace

// Writes no bytes. The multipliers start at 1, so with double height they match the printer only
// after initialize() or another call that goes through baseSize().
EscPosBuilder::EscPosBuilder(const ReceiptTypography &typography, bool enableCurrencyGlyphs)
    : m_typography(typography), m_glyphs(enableCurrencyGlyphs), m_lineWidth(typography.lineWidth()),
      m_compressed(typography.useCompressedFont()), m_doubleHeight(typography.useDoubleHeight())
{
    m_bytes.reserve(64 * 1024); // a long receipt, glyph setups included
}

// Keeps the low byte of each value, so larger numbers must be clamped or split first.
void EscPosBuilder::append(std::initializer_list<int> values)
{
    char buffer[16]; // the longest command written at once is 9 bytes
    Q_ASSERT(values.size() <= sizeof buffer);
    qsizetype size = 0;
    for (const int value : values)
        buffer[size++] = char(value);
    m_bytes.append(buffer, size);
}

void EscPosBuilder::align(int n)
{
    append({ESC, 'a', n});
}

// Sends the font choice as well as the size, while characterSize() sends the size alone. Bold and
// alignment stay as they are.
void EscPosBuilder::baseSize()
{
    append({ESC, 'M', m_typography.useCompressedFont() ? 1 : 0});
    append({GS, '!', m_typography.useDoubleHeight() ? 1 : 0});
    m_widthMultiplier = 1;
    m_heightMultiplier = m_doubleHeight ? 2 : 1;
}

void EscPosBuilder::resetFontStyle()
{
    baseSize();
    bold(false);
    ensureRupeeGlyph();
}

// ESC @ puts the printer back to its default modes, so it has to precede the font, bold and
// alignment commands or it would undo them.
void EscPosBuilder::initialize()
{
    append({ESC, '@'});
    resetFontStyle();
    alignLeft();
}

void EscPosBuilder::resetToBaseFont()
{
    resetFontStyle();
    alignLeft();
}

void EscPosBuilder::bold(bool on)
{
    append({ESC, 'E', on ? 1 : 0});
    m_bold = on;
}

// Packs width into the high four bits and height into the low four, each less one: height 4 and
// width 2 give 1 * 16 + 3 = 19. The clamped factors are the ones remembered.
void EscPosBuilder::characterSize(int height, int width)
{
    const int h = std::clamp(height, 1, 8);
    const int w = std::clamp(width, 1, 8);
    append({GS, '!', (w - 1) * 16 + (h - 1)});
    m_widthMultiplier = w;
    m_heightMultiplier = h;
}

void EscPosBuilder::feed(int count)
{
    if (count > 0)
        m_bytes.append(QByteArray(count, LF));
}

void EscPosBuilder::ensureRupeeGlyph()
{
    if (m_glyphs)
        m_bytes.append(ThermalTextEncoder::rupeeSetupSequence(m_compressed));
}

// Wide characters take several columns: 48 columns at width 2 leave 24. The lower bound holds 8
// columns even where the division gives less, as in 32 / 8 = 4, unless the line itself is
// narrower.
int EscPosBuilder::effectiveLineWidth() const
{
    return std::clamp(m_lineWidth / m_widthMultiplier, std::min(8, m_lineWidth), m_lineWidth);
}

void EscPosBuilder::emitLine(const QString &normalizedLine)
{
    // The glyph setup goes out again before a line with a rupee sign, then size and bold are
    // repeated from the tracked state. A size equal to the base is not repeated.
    if (m_glyphs && ThermalTextEncoder::containsRupee(normalizedLine)) {
        ensureRupeeGlyph();
        const int baseHeight = m_doubleHeight ? 2 : 1;
        if (m_widthMultiplier != 1 || m_heightMultiplier != baseHeight)
            append({GS, '!', (m_widthMultiplier - 1) * 16 + (m_heightMultiplier - 1)});
        if (m_bold)
            append({ESC, 'E', 1});
    }
    ThermalTextEncoder::appendEncoded(m_bytes, normalizedLine);
    m_bytes.append(LF);
}

void EscPosBuilder::text(const QString &input)
{
    QString unified = input;
    // The pair is replaced first, otherwise the lone \r step would make two line breaks of it.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const int width = effectiveLineWidth();
    const QString normalized = ThermalTextEncoder::normalizeText(unified, m_glyphs, width);
    for (const QString &piece : normalized.split(u'\n')) {
        if (piece.isEmpty()) {
            m_bytes.append(LF);
            continue;
        }
        if (piece.size() <= width) {
            emitLine(piece);
            continue;
        }
        // A long note or item name breaks between words, and its following
        // lines keep the line's own indent so they read as part of it.
        qsizetype blanks = 0;
        while (blanks < piece.size() && piece[blanks] == u' ')
            ++blanks;
        // Capping the indent at half the width leaves following lines room for text: at width 24,
        // 30 leading blanks give an indent of 12.
        wrap(piece, width, int(std::min<qsizetype>(blanks, width / 2)));
    }
}

// Cuts at the last space unless it lies in the first third of the columns. For 10 columns, "Paneer
// tikka" is first cut to "Paneer tik"; its space at 6 is not below 10 / 3 = 3, so "Paneer" is
// returned.
QString EscPosBuilder::fittedChunk(const QString &text, int columns)
{
    if (columns < 1)
        return QString();
    if (text.size() <= columns)
        return text;
    const QString hard = text.left(columns);
    // A space at index 0 counts when columns / 3 is 0: the chunk is then
    // empty and the word moves whole to the next line.
    const qsizetype space = hard.lastIndexOf(u' ');
    if (space >= 0 && space >= columns / 3)
        return hard.left(space);
    return hard;
}

// Each pass drops the blanks at the break so that the next line does not start with them. An empty
// text prints nothing, not even a line feed.
void EscPosBuilder::wrap(QString rest, int columns, int indent)
{
    const QString margin(indent, u' ');
    bool first = true;
    while (!rest.isEmpty()) {
        const int room = first ? columns : columns - indent;
        QString chunk = fittedChunk(rest, room);
        // Only without a space to drop would an empty chunk make no progress.
        if (chunk.isEmpty() && !rest.front().isSpace())
            chunk = rest.left(std::max(room, 1));
        emitLine(first ? chunk : margin + chunk);
        first = false;
        rest = rest.mid(chunk.size());
        qsizetype skip = 0;
        while (skip < rest.size() && rest[skip].isSpace())
            ++skip;
        rest = rest.mid(skip);
    }
}

// Always prints at base size, which is why it measures with m_lineWidth. Bold is put back
// afterwards, but a larger character size is not.
void EscPosBuilder::row(const QString &leftInput, const QString &rightInput)
{
    const QString left = ThermalTextEncoder::normalizeText(leftInput, m_glyphs);
    QString right = ThermalTextEncoder::normalizeText(rightInput, m_glyphs);
    const bool wasBold = m_bold;
    resetFontStyle();
    alignLeft();
    alignLeft();
    if (wasBold)
        bold(true);
    const int width = m_lineWidth;
    if (right.size() > width)
        right = width > 3 ? right.left(width - 3) + QStringLiteral("...") : right.left(width);
    // With 32 columns and "120.00" on the right, 26 columns remain for the left text. A longer
    // left text shares its first chunk with the right one and continues below at full width.
    const qsizetype gap = width - right.size();
    if (gap > 0 && left.size() <= gap) {
        emitLine(left + QString(gap - left.size(), u' ') + right);
    } else if (gap > 0) {
        const QString first = fittedChunk(left, int(gap));
        emitLine(first + QString(gap - first.size(), u' ') + right);
        QString rest = left.mid(first.size());
        qsizetype skip = 0;
        while (skip < rest.size() && rest[skip].isSpace())
            ++skip;
        wrap(rest.mid(skip), width);
    } else {
        wrap(left, width);
        align(2);
        text(right);
        align(0);
    }
}

void EscPosBuilder::hr()
{
    const bool wasBold = m_bold;
    baseSize();
    bold(false);
    alignLeft();
    text(QString(m_lineWidth, u'-'));
    if (wasBold)
        bold(true);
}

// Matches the style without regard to case. An unknown style, like an empty one, falls back to the
// base font without bold.
void EscPosBuilder::applyBlockStyle(const QString &styleInput)
{
    const QString style = lowerStyle(styleInput);
    if (isLargeStyle(style)) {
        baseSize();
        bold(true);
        characterSize(m_typography.useDoubleHeight() ? 4 : 2, 2);
    } else if (style == u"bold") {
        baseSize();
        bold(true);
    } else {
        resetFontStyle();
    }
}

void EscPosBuilder::clearBlockStyle(const QString &styleInput)
{
    const QString style = lowerStyle(styleInput);
    if (isLargeStyle(style) || style == u"bold")
        resetFontStyle();
}

void EscPosBuilder::qrCode(const QString &data, int moduleSize)
{
    const QByteArray bytes = data.toUtf8();
    if (bytes.isEmpty())
        return;
    // Data beyond a symbol's capacity is the printer's to refuse; only what
    // the command cannot frame is left out.
    if (bytes.size() > maxQrStoreBytes) {
        qWarning() << "[PRINT] QR data of" << bytes.size() << "bytes left out: a QR store command carries at most"
                   << maxQrStoreBytes;
        return;
    }
    const int size = std::clamp(moduleSize, 1, 16);
    // The length also counts the three bytes 49, 80, 48 ahead of the data and goes out low byte
    // first: 300 bytes give 303, sent as 47 and 1.
    const qsizetype stored = bytes.size() + 3;
    append({GS, '(', 'k', 4, 0, 49, 65, 50, 0});
    append({GS, '(', 'k', 3, 0, 49, 67, size});
    append({GS, '(', 'k', 3, 0, 49, 69, 49});
    append({GS, '(', 'k', int(stored & 0xFF), int((stored >> 8) & 0xFF), 49, 80, 48});
    m_bytes.append(bytes);
    append({GS, '(', 'k', 3, 0, 49, 81, 48});
}

// The comparison is exact: every mode other than lower-case "partial" gives a full cut.
QByteArray EscPosBuilder::cutCommand(const QString &mode)
{
    return command({GS, 'V', mode == u"partial" ? 1 : 0});
}

QByteArray EscPosBuilder::cutSequence(int feedLines, const QString &mode)
{
    return QByteArray(std::max(feedLines, 0), LF) + cutCommand(mode);
}

// Clamping keeps each time within its single byte, so 300 is sent as 255 instead of wrapping to
// 44.
QByteArray EscPosBuilder::drawerCommand(int pin, int t1, int t2)
{
    return command({ESC, 'p', std::clamp(pin, 0, 1), std::clamp(t1, 0, 255), std::clamp(t2, 0, 255)});
}
