#include "services/printing/thermal_text_encoder.h"

#include "utils/text_fold.h"

#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

constexpr char32_t rupeeSign = 0x20B9;

// "Rs", "Rs." and "Rs 120" mark the rupee; a word that merely begins with
// those letters ("RSVP") is left alone.
const QRegularExpression &rupeeWordPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\bRs(?!\\p{L})\\.?\\s?"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

struct TextScan
{
    bool ascii = true;
    bool rupeeLetters = false; // "rs" in any case somewhere
};

TextScan scan(const QString &text)
{
    TextScan result;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit > 126)
            result.ascii = false;
        else if ((unit | 0x20) == 'r' && i + 1 < size && (text[i + 1].unicode() | 0x20) == 's')
            result.rupeeLetters = true;
    }
    return result;
}

QString rupeeMarker(bool glyphs)
{
    return glyphs ? QStringLiteral("^") : QStringLiteral("Rs ");
}


// A line laid out in columns (runs of two blanks or more between them) keeps
// its width when a cell prints longer or shorter ("ß" as "ss", "€" as "EUR "):
// the run after the cell gives or takes the difference, else the runs before
// it, always leaving one blank. Printed lines are cut at the paper's width, so
// a longer line would push its last figure onto a line of its own. Leading
// blanks are an indent that other lines share and stay; only on a line written
// to the paper's full width (a cell set flush right) are they the gap before
// that cell, and give. The width may be unknown (0).
QString keepColumns(const QString &line, const std::function<QString(const QString &)> &normalizeCell, int width)
{
    static const QRegularExpression runs(QStringLiteral(" {2,}"));
    QStringList cells;
    QList<qsizetype> gaps; // gaps[i] follows cells[i]
    qsizetype from = 0;
    for (auto it = runs.globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch run = it.next();
        cells.append(line.mid(from, run.capturedStart() - from));
        gaps.append(run.capturedLength());
        from = run.capturedEnd();
    }
    cells.append(line.mid(from));
    gaps.append(0);
    qsizetype owed = 0; // printed minus written, not yet given back
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const QString printed = normalizeCell(cells[i]);
        owed += printed.size() - cells[i].size();
        cells[i] = printed;
        if (gaps[i] > 0 && owed != 0) {
            const qsizetype kept = std::max<qsizetype>(1, gaps[i] - owed);
            owed -= gaps[i] - kept;
            gaps[i] = kept;
        }
    }
    const bool indented = cells.size() > 1 && cells[0].isEmpty();
    for (qsizetype i = cells.size() - 1; i >= (indented ? 1 : 0) && owed > 0; --i) {
        const qsizetype kept = std::max<qsizetype>(1, gaps[i] - owed);
        if (gaps[i] > 1) {
            owed -= gaps[i] - kept;
            gaps[i] = kept;
        }
    }
    if (indented && owed > 0 && width > 0 && line.size() == width)
        gaps[0] = std::max<qsizetype>(1, gaps[0] - owed);
    QString out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < cells.size(); ++i)
        out += cells[i] + QString(gaps[i], u' ');
    return out;
}

// Signs a kitchen writes ("Share ½ + ½", "Water 90°C", "2 × Naan") keep
// their meaning in ASCII. A spelling in words stands apart from the digits
// and letters around it ("1½" as "1 1/2", "90°C" as "90 deg C").
struct SignSpelling
{
    char16_t sign;
    const char *ascii;
    bool apart;
};

constexpr SignSpelling signSpellings[] = {
    {u'½', "1/2", true},  {u'⅓', "1/3", true},  {u'⅔', "2/3", true},   {u'¼', "1/4", true},
    {u'¾', "3/4", true},  {u'⅕', "1/5", true},  {u'⅙', "1/6", true},   {u'⅛', "1/8", true},
    {u'⅜', "3/8", true},  {u'⅝', "5/8", true},  {u'⅞', "7/8", true},   {u'°', "deg", true},
    {u'℃', "deg C", true}, {u'℉', "deg F", true}, {u'№', "No.", true},  {u'⁄', "/", false},
    {u'×', "x", false},   {u'÷', "/", false},   {u'±', "+/-", false},  {u'−', "-", false},
    {u'‐', "-", false}, {u'‑', "-", false}, {u'‒', "-", false}, {u'‘', "'", false},
    {u'’', "'", false},   {u'‚', "'", false},   {u'′', "'", false},    {u'“', "\"", false},
    {u'”', "\"", false},  {u'„', "\"", false},  {u'″', "\"", false},   {u'«', "\"", false},
    {u'»', "\"", false},  {u'…', "...", false}, {u'•', "*", false},    {u'◦', "*", false},
    {u'→', "->", false},  {u'←', "<-", false},  {u'≤', "<=", false},   {u'≥', ">=", false},
    {u'≈', "~", false},   {u'™', "(TM)", false}, {u'®', "(R)", false},  {u'©', "(C)", false},
    {u' ', " ", false}, {u' ', " ", false}, {u'​', "", false}, {u'﻿', "", false},
};

const SignSpelling *spellingOf(char16_t unit)
{
    for (const SignSpelling &spelling : signSpellings) {
        if (spelling.sign == unit)
            return &spelling;
    }
    return nullptr;
}

QString spellSigns(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = text[i].unicode();
        const SignSpelling *spelling = unit > 126 ? spellingOf(unit) : nullptr;
        if (!spelling) {
            out.append(text[i]);
            continue;
        }
        if (spelling->apart && !out.isEmpty() && out.back().isLetterOrNumber())
            out.append(u' ');
        out.append(QLatin1String(spelling->ascii));
        if (spelling->apart && i + 1 < size && text[i + 1].isLetterOrNumber())
            out.append(u' ');
    }
    return out;
}

} // namespace

QString ThermalTextEncoder::foldLetters(const QString &text)
{
    return foldAccents(text);
}

QString ThermalTextEncoder::normalizeText(const QString &text, bool glyphs, int width)
{
    const TextScan scanned = scan(text);
    if ((!scanned.ascii || scanned.rupeeLetters) && text.contains(QStringLiteral("  "))) {
        QStringList lines = text.split(u'\n');
        for (QString &line : lines)
            line = keepColumns(line, [glyphs](const QString &cell) { return normalizeCell(cell, glyphs); }, width);
        return lines.join(u'\n');
    }
    return normalizeCell(text, glyphs);
}

QString ThermalTextEncoder::normalizeCell(const QString &text, bool glyphs)
{
    static const std::pair<QString, QString> replacements[] = {
        {QStringLiteral("€"), QStringLiteral("EUR ")}, {QStringLiteral("£"), QStringLiteral("GBP ")},
        {QStringLiteral("¥"), QStringLiteral("JPY ")}, {QStringLiteral("₩"), QStringLiteral("KRW ")},
        {QStringLiteral("₱"), QStringLiteral("PHP ")}, {QStringLiteral("฿"), QStringLiteral("THB ")},
        {QStringLiteral("₫"), QStringLiteral("VND ")}, {QStringLiteral("₦"), QStringLiteral("NGN ")},
        {QStringLiteral("₺"), QStringLiteral("TRY ")}, {QStringLiteral("₽"), QStringLiteral("RUB ")},
        {QStringLiteral("zł"), QStringLiteral("PLN ")}, {QStringLiteral("·"), QStringLiteral(" - ")},
        {QStringLiteral("–"), QStringLiteral("-")},     {QStringLiteral("—"), QStringLiteral("-")},
        {QStringLiteral("\u00A0"), QStringLiteral(" ")},
    };
    // Most slip text is plain ASCII without the letters of the marker.
    const TextScan scanned = scan(text);
    const bool ascii = scanned.ascii;
    const bool mayHoldRupeeWord = scanned.rupeeLetters;
    if (ascii && !mayHoldRupeeWord)
        return text;
    QString out = text;
    if (mayHoldRupeeWord)
        out.replace(rupeeWordPattern(), rupeeMarker(glyphs));
    if (ascii)
        return out;
    out.replace(QString(QChar(char16_t(rupeeSign))), rupeeMarker(glyphs));
    for (const auto &[from, to] : replacements)
        out.replace(from, to);
    return foldAccents(spellSigns(out));
}

void ThermalTextEncoder::appendEncoded(QByteArray &out, const QString &normalized)
{
    const qsizetype size = normalized.size();
    const qsizetype start = out.size();
    out.resize(start + size);
    char *cursor = out.data() + start;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = normalized[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(normalized[i + 1].unicode())) {
            ++i; // one code point outside the basic plane
            *cursor++ = '?';
        } else if (unit == rupeeSign) {
            *cursor++ = rupeeByte;
        } else if (unit < 32 || unit > 126) {
            *cursor++ = '?';
        } else {
            *cursor++ = char(unit);
        }
    }
    out.resize(cursor - out.constData());
}

QByteArray ThermalTextEncoder::encodeNormalized(const QString &normalized)
{
    QByteArray out;
    out.reserve(normalized.size());
    appendEncoded(out, normalized);
    return out;
}

QByteArray ThermalTextEncoder::encodeText(const QString &text, bool glyphs)
{
    return encodeNormalized(normalizeText(text, glyphs));
}

bool ThermalTextEncoder::containsRupee(const QString &text)
{
    return text.contains(QChar(char16_t(rupeeSign))) || text.contains(u'^')
           || (scan(text).rupeeLetters && rupeeWordPattern().match(text).hasMatch());
}

QByteArray ThermalTextEncoder::rupeeSetupSequence(bool compressed)
{
    static const QByteArray compressedSequence = buildRupeeSetup(true);
    static const QByteArray normalSequence = buildRupeeSetup(false);
    return compressed ? compressedSequence : normalSequence;
}

QByteArray ThermalTextEncoder::buildRupeeSetup(bool compressed)
{
    static const unsigned char compressedColumns[] = {63, 255, 192, 224, 1, 0,  224, 3,  0,  224, 6,  0, 224, 12,
                                                      0,  224, 24,  0,   224, 48, 0,   224, 96, 0,   224, 192, 0};
    static const unsigned char normalColumns[] = {63,  255, 192, 63,  255, 192, 224, 1,   0,   224, 3,  0,
                                                  224, 6,   0,   224, 12,  0,   224, 24,  0,   224, 48, 0,
                                                  224, 96,  0,   224, 192, 0,   33,  128, 0,   33,  0,  0};
    QByteArray out("\x1b%\x00", 3);
    out.append("\x1b&\x03", 3);
    out.append(rupeeByte).append(rupeeByte).append(char(compressed ? 9 : 12));
    if (compressed)
        out.append(reinterpret_cast<const char *>(compressedColumns), sizeof compressedColumns);
    else
        out.append(reinterpret_cast<const char *>(normalColumns), sizeof normalColumns);
    out.append("\x1b%\x01", 3);
    return out;
}

QByteArray ThermalTextEncoder::withoutUserDefinedChars(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    const qsizetype size = bytes.size();
    auto at = [&bytes](qsizetype i) { return int(quint8(bytes[i])); };
    qsizetype i = 0;
    while (i < size) {
        const qsizetype remaining = size - i;
        if (remaining >= 3 && at(i) == 27 && at(i + 1) == '%') {
            i += 3;
            continue;
        }
        if (remaining > 5 && at(i) == 27 && at(i + 1) == '&') {
            const int height = at(i + 2);
            const int count = std::clamp(at(i + 4) - at(i + 3) + 1, 0, 32);
            if (height >= 1 && count >= 1) {
                qsizetype cursor = i + 5;
                bool complete = true;
                for (int block = 0; block < count && complete; ++block) {
                    if (cursor >= size) {
                        complete = false;
                        break;
                    }
                    const qsizetype width = at(cursor);
                    cursor += 1 + qsizetype(height) * width;
                    complete = cursor <= size;
                }
                if (complete) {
                    i = cursor;
                    continue;
                }
            }
        }
        out.append(bytes[i]);
        ++i;
    }
    return out;
}
