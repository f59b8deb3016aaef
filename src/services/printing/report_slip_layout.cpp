/*
 * Reads report replies and prepares them for a thermal slip. replyMap decodes and parses a body,
 * reportDocument unwraps it into a document with either print commands or data rows, and
 * slipCommandsForReport builds a simple slip from such rows. layOutReportItemNames goes through
 * ready commands, finds the item lines by their shape, and replaces names that were cut short with
 * the full ones from the document's rows. For failed requests errorMessage looks for the server's
 * own wording, using WrittenJson because it can keep members in the order they were sent. The
 * functions hold no state between calls.
 */
#include "services/printing/report_slip_layout.h"

#include <QHash>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>

#include "services/printing/thermal_text_encoder.h"
#include "utils/json_text_reader.h"
#include "utils/json_utils.h"

namespace report_slip {

namespace {

const QString typeKey = QStringLiteral("type");

// Present and not null.
bool present(const QJsonObject &map, const QString &key)
{
    return !json::isAbsent(map.value(key));
}

// The first present key's value written out and trimmed; empty when none.
QString firstPresentText(const QJsonObject &map, std::initializer_list<const char *> keys)
{
    // The first key that is present decides, even when its text is blank: with a description of "
    // " and a name of "Tea" the result is empty, not "Tea". The order of the keys at each call is
    // therefore a ranking.
    for (const char *key : keys) {
        const QString name = QLatin1String(key);
        if (present(map, name))
            return json::textFormOr(map.value(name)).trimmed();
    }
    return QString();
}

QString rowName(const QJsonObject &row)
{
    return firstPresentText(row, {"description", "name", "item_name", "label"});
}

// The inner "document" map when there is one, else the document.
QJsonObject innerDocument(const QJsonObject &document)
{
    const QJsonValue inner = document.value(QStringLiteral("document"));
    return inner.isObject() ? inner.toObject() : document;
}

// The text is returned untrimmed; trimming just decides whether it counts as blank and the
// fallback takes over.
QString reportText(const QJsonValue &value, const QString &fallback)
{
    const std::optional<QString> text = json::textForm(value);
    return text && !text->trimmed().isEmpty() ? *text : fallback;
}

// A name alone is not enough, since headings and notes have one too. A quantity, a code or an
// amount beside it marks the row as an item.
bool isItemRow(const QJsonObject &row)
{
    if (rowName(row).isEmpty())
        return false;
    return !firstPresentText(row, {"qty", "quantity"}).isEmpty() || !firstPresentText(row, {"code", "item_code"}).isEmpty()
           || !firstPresentText(row, {"amount", "total"}).isEmpty();
}

QList<QJsonObject> itemRows(const QJsonObject &document)
{
    const QJsonObject source = innerDocument(document);
    for (const char *key : {"rows", "lines", "items"}) {
        const QList<QJsonObject> rows = json::objectElements(source.value(QLatin1String(key)));
        // One real item row is enough to accept the list, and the whole list is returned, other
        // rows included, because layOutReportItemNames also matches names by position.
        if (std::any_of(rows.cbegin(), rows.cend(), isItemRow))
            return rows;
    }
    return {};
}

// A parsed item line; the views point into the command's text.
struct ItemLine
{
    // The caller must keep this text alive and unchanged for as long as the parsed line is in use.
    QStringView text;
    QStringView code;
    QStringView name; // as printed, words joined by single blanks
    QString joinedName; // holds the name when its words were not single-blank apart
    qsizetype nameStart = 0;
    qsizetype nameWidth = 0; // up to the quantity
    QStringView quantity;
    QStringView amount;
    QStringView tail; // from the quantity to the end
};

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isAsciiAlnum(QChar c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// An empty word fails the test. That is how parseItemLine turns down a line with a leading blank,
// whose first word is empty.
bool allOf(QStringView word, bool (*test)(QChar))
{
    return !word.isEmpty() && std::all_of(word.begin(), word.end(), test);
}

// Digits and commas, a point, exactly two digits.
bool isAmount(QStringView word)
{
    // The point must be third from the end with at least one character before it: in "1,234.50" it
    // is at index 5 of 8 characters. ".50", "12.5" and "-3.00" are not amounts.
    const qsizetype point = word.size() - 3;
    if (point < 1 || word[point] != u'.' || !isAsciiDigit(word[point + 1]) || !isAsciiDigit(word[point + 2]))
        return false;
    return std::all_of(word.begin(), word.begin() + point, [](QChar c) { return isAsciiDigit(c) || c == u','; });
}

struct Word
{
    QStringView text;
    qsizetype start = 0;
};
// Item lines have a handful of words; longer lines spill to the heap.
using Words = QVarLengthArray<Word, 16>;

// The whitespace-separated words; a leading blank yields an empty first
// word, as a split would.
Words wordsOf(QStringView text)
{
    Words out;
    const qsizetype size = text.size();
    qsizetype at = 0;
    if (size > 0 && text[0].isSpace())
        out.append(Word{QStringView(), 0});
    while (at < size) {
        while (at < size && text[at].isSpace())
            ++at;
        // Trailing blanks end the scan without adding an empty word, so the last word is still the
        // amount on a padded line.
        if (at == size)
            break;
        const qsizetype start = at;
        while (at < size && !text[at].isSpace())
            ++at;
        out.append(Word{text.mid(start, at - start), start});
    }
    return out;
}

std::optional<ItemLine> parseItemLine(QStringView text)
{
    const Words words = wordsOf(text);
    const qsizetype count = words.size();
    // The shortest item line has a code, one name word, a quantity and an amount. In "101 Green
    // Tea 2 9.00" the last two words are the figures, the first is the code and all between them
    // is the name, so a name may itself contain numbers.
    if (count < 4 || !allOf(words[0].text, isAsciiAlnum) || !allOf(words[count - 2].text, isAsciiDigit)
        || !isAmount(words[count - 1].text))
        return std::nullopt;
    ItemLine line;
    line.text = text;
    line.code = words[0].text;
    line.quantity = words[count - 2].text;
    line.amount = words[count - 1].text;
    // The quantity is all digits after a blank, so the pattern of quantity,
    // blanks and amount up to the end first matches at its start.
    const qsizetype quantityAt = words[count - 2].start;
    const Word &first = words[1];
    const Word &last = words[count - 3];
    const QStringView span = text.mid(first.start, last.start + last.text.size() - first.start);
    bool singleBlanks = true;
    // Compares where each name word starts with where the one before it ended. A double blank or a
    // tab between two words fails the check; when none does, the name can stay a plain view and
    // nothing is copied.
    for (qsizetype i = 2; i < count - 2 && singleBlanks; ++i)
        singleBlanks = words[i].start == words[i - 1].start + words[i - 1].text.size() + 1 && text[words[i].start - 1] == u' ';
    if (singleBlanks) {
        line.name = span;
    } else {
        for (qsizetype i = 1; i < count - 2; ++i) {
            if (i > 1)
                line.joinedName += u' ';
            line.joinedName += words[i].text;
        }
        line.name = line.joinedName;
    }
    line.nameStart = text.indexOf(line.name);
    // Fewer than four columns between the name and the quantity are too few to lay a name out in.
    // "101 Tea 2 5.00" has its name at 4 and quantity at 8 and just passes; "1 Ab 2 5.00" has 5 -
    // 2 = 3 and is refused.
    if (line.nameStart < 0 || quantityAt - line.nameStart < 4)
        return std::nullopt;
    line.nameWidth = quantityAt - line.nameStart;
    line.tail = text.mid(quantityAt);
    return line;
}

// Strips the marks that show a name was cut, leaving the part that can be compared with a full
// name. Nothing is copied; the result is a view into the argument.
QStringView stemOf(QStringView printed)
{
    QStringView stem = printed;
    // Repeats until a pass removes nothing, as marks can be stacked: "Chicken Bir...?" loses the
    // "?" in the first pass and the "..." in the second.
    for (bool cut = true; cut;) {
        cut = false;
        for (QStringView mark : {QStringView(u"..."), QStringView(u"\u2026"), QStringView(u"?")}) {
            if (stem.endsWith(mark)) {
                stem.chop(mark.size());
                cut = true;
            }
        }
    }
    // Runs after the marks are gone, so "Green ..." gives "Green" and still matches "Green Tea".
    while (!stem.isEmpty() && stem.back().isSpace())
        stem.chop(1);
    return stem;
}

// Chooses between the printed name and a candidate from the document's rows. The candidate has to
// continue what was printed, so a row that does not belong to the line cannot rename it. The
// result views one of the two arguments and must not outlive it.
QStringView fullItemName(QStringView printed, QStringView stem, QStringView candidate)
{
    if (candidate.trimmed().isEmpty() || candidate == printed)
        return printed;
    // A name made of nothing but marks has an empty stem and gives no ground to reject the
    // candidate.
    const bool extends = stem.isEmpty() || candidate.startsWith(stem);
    const bool cut = printed.endsWith(u'?') || printed.endsWith(u'\u2026') || printed.endsWith(u"...");
    if (cut && extends)
        return candidate;
    // Covers names cut without a mark: "Chicken Bir" becomes "Chicken Biryani", while "Tea" with
    // the candidate "Coffee" stays "Tea".
    if (!stem.isEmpty() && candidate.startsWith(stem) && printed.size() < candidate.size())
        return candidate;
    return printed;
}

// Word wrap into views of the text.
using Pieces = QVarLengthArray<QStringView, 8>;

// The pieces point into the given text, so it has to outlive them. Blank text gives no pieces at
// all, which is why callers read the first one with value(0).
Pieces wrapPieces(QStringView text, int width)
{
    Pieces lines;
    QStringView rest = text.trimmed();
    // No width to wrap to: the text comes back whole, as the loop below could not advance with a
    // cut of zero.
    if (width < 1) {
        if (!rest.isEmpty())
            lines.append(rest);
        return lines;
    }
    while (!rest.isEmpty()) {
        if (rest.size() <= width) {
            lines.append(rest);
            break;
        }
        // Breaks at the last blank within the width. For "Grilled Chicken Wrap" at width 12 that
        // is index 7, giving "Grilled" and "Chicken Wrap".
        qsizetype cut = rest.left(width).lastIndexOf(u' ');
        // A blank in the first third would leave the line mostly empty, and -1 means there is
        // none; both cases cut the word at the full width. "A Supercalifragilistic" at width 12
        // becomes "A Supercalif" and the rest.
        if (cut < width / 3)
            cut = width;
        lines.append(rest.left(cut).trimmed());
        rest = rest.mid(cut).trimmed();
    }
    return lines;
}

// A text longer than the width is written in full and pushes the following columns right, so
// callers pass pieces already wrapped to fit.
void appendPadded(QString &out, QStringView text, qsizetype width)
{
    out += text;
    if (text.size() < width)
        out += QString(width - text.size(), u' ');
}

void appendRightAligned(QString &out, QStringView text, qsizetype width)
{
    if (text.size() < width)
        out += QString(width - text.size(), u' ');
    out += text;
}

QString indented(qsizetype blanks, QStringView text)
{
    QString line;
    line.reserve(blanks + text.size());
    line.fill(u' ', blanks);
    line += text;
    return line;
}

// Swaps the name inside the line and leaves the text before it and the figures after it as the
// server placed them. A longer name continues on lines of its own, indented to the column where
// the name starts.
QStringList layoutWide(const ItemLine &line, QStringView fullName)
{
    QString first;
    first.reserve(line.text.size() + fullName.size());
    first += line.text.left(line.nameStart);
    // With the name "Chicken Bir..." at column 5 and the quantity at column 23 the width is 18.
    // "Chicken Biryani" has 15 characters, is padded by 3, and the quantity stays at column 23.
    if (fullName.size() <= line.nameWidth) {
        appendPadded(first, fullName, line.nameWidth);
        first += line.tail;
        return {first};
    }
    const Pieces parts = wrapPieces(fullName, int(line.nameWidth));
    appendPadded(first, parts.value(0), line.nameWidth);
    first += line.tail;
    QStringList lines{first};
    for (qsizetype i = 1; i < parts.size(); ++i)
        lines.append(indented(line.nameStart, parts[i]));
    return lines;
}

// Rebuilds the line from its parts, since the server's own columns may be wider than the paper.
// The name gets what the other three columns leave over.
QStringList layoutNarrow(const ItemLine &line, QStringView fullName, int width)
{
    // The minimum widths of 5, 3 and 9 match the narrow heading in layOutReportItemNames, and the
    // added one keeps a blank beside a longer value. At width 32, code "101", quantity "2" and
    // amount "9.00" leave 15 for the name; a six-digit code takes 7 and leaves 13.
    const qsizetype codeWidth = std::max<qsizetype>(5, line.code.size() + 1);
    const qsizetype quantityWidth = std::max<qsizetype>(3, line.quantity.size() + 1);
    const qsizetype amountWidth = std::max<qsizetype>(9, line.amount.size() + 1);
    const qsizetype nameWidth = width - codeWidth - quantityWidth - amountWidth;
    QStringList lines;
    // Columns no longer fit, for example with a code of 20 characters at width 32: 32 - 21 - 3 - 9
    // = -1. Code and name are then wrapped as running text, with the labelled figures below.
    if (nameWidth < 1) {
        const QString named = line.code.toString() + u' ' + fullName.toString();
        const QString figures = QStringLiteral("Qty: ") + line.quantity.toString() + QStringLiteral(" Amount: ")
                                + line.amount.toString();
        for (QStringView piece : wrapPieces(named, width))
            lines.append(piece.toString());
        for (QStringView piece : wrapPieces(figures, width))
            lines.append(piece.toString());
        return lines;
    }
    const Pieces parts = wrapPieces(fullName, int(nameWidth));
    QString first;
    first.reserve(width);
    appendPadded(first, line.code, codeWidth);
    appendPadded(first, parts.value(0), nameWidth);
    appendRightAligned(first, line.quantity, quantityWidth);
    appendRightAligned(first, line.amount, amountWidth);
    lines.append(first);
    for (qsizetype i = 1; i < parts.size(); ++i)
        lines.append(indented(codeWidth, parts[i]));
    return lines;
}

bool isNarrowHeader(const QString &text)
{
    // A cheap test that spares most lines the regular expression.
    if (!text.contains(QStringLiteral("qty"), Qt::CaseInsensitive))
        return false;
    static const QRegularExpression header(QStringLiteral("\\bcode\\s+description\\s+qty\\s+amount\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    return header.match(text).hasMatch();
}

// The command as a left-aligned text line (in the normal style on narrow
// paper); each laid-out line then only sets its text.
QJsonObject lineTemplate(QJsonObject command, bool plainStyle)
{
    // Other keys of the command are kept. Left alignment is forced because the columns are made of
    // blanks, and centring lines of different lengths would move them apart.
    command.insert(typeKey, QStringLiteral("text"));
    command.insert(QStringLiteral("align"), QStringLiteral("left"));
    if (plainStyle)
        command.insert(QStringLiteral("style"), QStringLiteral("normal"));
    return command;
}

QJsonObject textCommand(const QString &text)
{
    return QJsonObject{{typeKey, QStringLiteral("text")}, {QStringLiteral("text"), text}};
}

} // namespace

// Lists the names a report may go by, the requested one first. A type without alternatives yields
// itself, so the list is never empty.
QStringList typeAttempts(const QString &reportType)
{
    if (reportType == u"staff")
        return {QStringLiteral("staff"), QStringLiteral("staff_wise"), QStringLiteral("staff_sales")};
    if (reportType == u"voids")
        return {QStringLiteral("voids"), QStringLiteral("voids_and_cancellations"), QStringLiteral("cancellations")};
    return {reportType};
}

// Converts the body to UTF-8 from whatever charset the content type names, so the JSON readers
// have one encoding to deal with.
QByteArray replyText(const QByteArray &body, const QByteArrayView contentType)
{
    static const QRegularExpression charsetParameter(QStringLiteral("charset\\s*=\\s*\"?([^\";\\s]+)"),
                                                     QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch charset = charsetParameter.match(QString::fromLatin1(contentType));
    const QByteArray name = charset.hasMatch() ? charset.captured(1).toLatin1() : QByteArray("UTF-8");
    QStringDecoder decoder(name.constData());
    // A missing or unknown charset is read as UTF-8. Going through QString also replaces invalid
    // bytes, so the result is well-formed in any case.
    if (!decoder.isValid() || name.compare("utf-8", Qt::CaseInsensitive) == 0)
        return QString::fromUtf8(body).toUtf8();
    return QString(decoder.decode(body)).toUtf8();
}

std::optional<QJsonObject> replyMap(const QByteArray &body, const QByteArray &contentType)
{
    const QByteArray text = replyText(body, contentType);
    if (text.trimmed().isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (parsed.isObject())
        return parsed.object();
    // A bare list is put under "data", the key reportDocument looks at first, so both shapes of
    // reply take the same path afterwards.
    if (parsed.isArray())
        return QJsonObject{{QStringLiteral("data"), parsed.array()}};
    return std::nullopt;
}

bool listIsPrintCommands(const QJsonArray &list)
{
    static const QStringList commandTypes{
        QStringLiteral("init"), QStringLiteral("text"),    QStringLiteral("row"),      QStringLiteral("divider"),
        QStringLiteral("separator"), QStringLiteral("columns"), QStringLiteral("cut"), QStringLiteral("feed"),
        QStringLiteral("feedline"), QStringLiteral("space"),   QStringLiteral("blank")};
    // all_of is true for an empty list, so without this an empty report would count as commands.
    if (list.isEmpty())
        return false;
    // A single element that is no object or has another type makes the whole list data rows. The
    // type is compared without regard to case.
    return std::all_of(list.begin(), list.end(), [](const QJsonValue &element) {
        if (!element.isObject())
            return false;
        const QJsonValue type = element.toObject().value(typeKey);
        return type.isString() && commandTypes.contains(type.toString().toLower());
    });
}

QJsonObject reportDocument(const std::optional<QJsonObject> &reply)
{
    if (!reply)
        return {};
    const QJsonValue data = reply->value(QStringLiteral("data"));
    // A missing or null "data" means the reply itself is the document.
    const QJsonValue body = json::isAbsent(data) ? QJsonValue(*reply) : data;
    if (body.isObject())
        return body.toObject();
    if (!body.isArray())
        return {};
    const QJsonArray list = body.toArray();
    // The key tells later steps what they have: a list of text and cut entries goes under
    // "commands", a list such as [{"name": "Ann"}] under "rows".
    return QJsonObject{{listIsPrintCommands(list) ? QStringLiteral("commands") : QStringLiteral("rows"), list}};
}

// Copies a parsed value, with members in the sorted order QJsonObject gives them. Numbers, flags
// and null keep their kind but get no text, so firstText passes over them.
WrittenJson WrittenJson::from(const QJsonValue &value)
{
    WrittenJson out;
    out.kind = value.type();
    if (value.isString()) {
        out.text = value.toString();
    } else if (value.isArray()) {
        for (const QJsonValue &element : value.toArray())
            out.elements.push_back(from(element));
    } else if (value.isObject()) {
        const QJsonObject map = value.toObject();
        for (auto it = map.begin(); it != map.end(); ++it)
            out.members.emplace_back(it.key(), from(it.value()));
    }
    return out;
}

namespace {

// Builds the tree straight from the text, recursing into lists and objects, so members are stored
// in the order they were written. A repeated key is stored each time it occurs; member() decides
// which one counts.
WrittenJson readWritten(JsonTextReader &reader)
{
    WrittenJson out;
    switch (reader.peek()) {
    case JsonTextReader::Kind::String:
        out.kind = QJsonValue::String;
        out.text = reader.readString();
        break;
    case JsonTextReader::Kind::Array:
        out.kind = QJsonValue::Array;
        reader.forEachElement([&] { out.elements.push_back(readWritten(reader)); });
        break;
    case JsonTextReader::Kind::Object:
        out.kind = QJsonValue::Object;
        reader.forEachMember([&](QByteArrayView key) {
            WrittenJson value = readWritten(reader);
            out.members.emplace_back(QString::fromUtf8(key), std::move(value));
        });
        break;
    default:
        out.kind = QJsonValue::Null; // numbers, flags and null hold no text here
        reader.skipValue();
        break;
    }
    return out;
}

} // namespace

std::optional<WrittenJson> WrittenJson::parse(const QByteArray &text)
{
    try {
        JsonTextReader reader(text);
        WrittenJson value = readWritten(reader);
        reader.expectEnd();
        return value;
    } catch (const JsonTextRefused &) {
    }
    // What the strict reader refuses the document parser may still take,
    // then in its own (sorted) member order.
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return from(parsed.isObject() ? QJsonValue(parsed.object()) : QJsonValue(parsed.array()));
}

// The pointer refers into this value's own members and is good until they change or the value goes
// away. Null means the key is absent.
const WrittenJson *WrittenJson::member(const QString &key) const
{
    // As a JSON object reads it, a repeated key stands for its last value.
    for (auto it = members.crbegin(); it != members.crend(); ++it) {
        if (it->first == key)
            return &it->second;
    }
    return nullptr;
}

// Searches depth first for a string that is not blank and returns it trimmed. The preferred key is
// tried before the other members at this level and is not handed down to nested values.
std::optional<QString> firstText(const WrittenJson &value, const QString &preferredKey)
{
    if (value.kind == QJsonValue::String) {
        const QString text = value.text.trimmed();
        return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    }
    if (value.kind == QJsonValue::Array) {
        for (const WrittenJson &element : value.elements) {
            if (std::optional<QString> text = firstText(element))
                return text;
        }
        return std::nullopt;
    }
    if (value.kind != QJsonValue::Object)
        return std::nullopt;
    if (!preferredKey.isEmpty()) {
        if (const WrittenJson *preferred = value.member(preferredKey)) {
            if (std::optional<QString> text = firstText(*preferred))
                return text;
        }
    }
    // Reached when the preferred key is missing or holds no text. The members are tried in stored
    // order, so the answer depends on how the value was built.
    for (const auto &[key, member] : value.members) {
        if (std::optional<QString> text = firstText(member))
            return text;
    }
    return std::nullopt;
}

std::optional<QString> firstText(const QJsonValue &value, const QString &preferredKey)
{
    return firstText(WrittenJson::from(value), preferredKey);
}

QString errorMessage(const QByteArray &body, const QByteArray &contentType, int status)
{
    // Read as written: the server's first message is the one it put first.
    const QByteArray text = replyText(body, contentType);
    const std::optional<WrittenJson> reply = text.trimmed().isEmpty() ? std::nullopt : WrittenJson::parse(text);
    if (reply && reply->kind == QJsonValue::Object) {
        // Messages per field come before the general one. With errors of {"from": ["Bad date"],
        // "type": ["Unknown report"]} the result is "Unknown report", as the type key is
        // preferred.
        if (const WrittenJson *errors = reply->member(QStringLiteral("errors"))) {
            if (std::optional<QString> found = firstText(*errors, typeKey))
                return *found;
        }
        if (const WrittenJson *message = reply->member(QStringLiteral("message"))) {
            // A blank message is passed over, as are numbers and flags, and the text with the
            // status code is used instead. A 500 with an HTML page ends there too, because it does
            // not parse.
            if (message->kind == QJsonValue::String && !message->text.trimmed().isEmpty())
                return message->text.trimmed();
            if (message->kind == QJsonValue::Array || message->kind == QJsonValue::Object) {
                if (std::optional<QString> found = firstText(*message, typeKey))
                    return *found;
            }
        }
    }
    return QStringLiteral("Failed to fetch report (%1)").arg(status);
}

// Takes the first of these lists that has any elements, so an empty "rows" does not hide a filled
// "staff". Unlike itemRows it does not look at what the elements contain.
QList<QJsonObject> reportRows(const QJsonObject &document)
{
    const QJsonObject source = innerDocument(document);
    for (const char *key : {"rows", "lines", "staff", "voids", "orders", "items"}) {
        const QJsonValue list = source.value(QLatin1String(key));
        if (list.isArray() && !list.toArray().isEmpty())
            return json::objectElements(list);
    }
    return {};
}

// Builds a slip for reports that came as data: a title, a divider, one bold row per entry with an
// optional detail line, then feed and cut. An empty array means there was nothing to show.
QJsonArray slipCommandsForReport(const QJsonObject &document, const QString &reportType)
{
    const QList<QJsonObject> rows = reportRows(document);
    if (rows.isEmpty())
        return {};
    const QJsonValue inner = document.value(QStringLiteral("document"));
    const QJsonValue titleValue = (inner.isObject() ? inner.toObject() : document).value(QStringLiteral("title"));
    // Used when the document has no title. Any type other than staff gets the second heading.
    const QString fallback = reportType == u"staff" ? QStringLiteral("STAFF") : QStringLiteral("VOIDS & CANCELLATIONS");
    const QString title = reportText(titleValue, fallback).toUpper();

    QJsonArray commands{QJsonObject{{typeKey, QStringLiteral("init")}},
                        QJsonObject{{typeKey, QStringLiteral("text")}, {QStringLiteral("text"), title},
                                    {QStringLiteral("align"), QStringLiteral("center")},
                                    {QStringLiteral("style"), QStringLiteral("bold")}},
                        QJsonObject{{typeKey, QStringLiteral("divider")}}};
    bool anyRow = false;
    for (const QJsonObject &row : rows) {
        // A row with the name "Ann", the total "340.00" and the orders "12" prints "Ann" and
        // "340.00" on one line and "12" below it.
        const QString name =
            firstPresentText(row, {"name", "staff_name", "staff", "order_number", "order_no", "description", "label"});
        const QString amount = firstPresentText(row, {"amount", "total", "sales", "revenue", "lost_revenue", "value"});
        if (name.isEmpty() && amount.isEmpty())
            continue;
        anyRow = true;
        commands.append(QJsonObject{{typeKey, QStringLiteral("row")}, {QStringLiteral("left"), name},
                                    {QStringLiteral("right"), amount}, {QStringLiteral("style"), QStringLiteral("bold")}});
        const QString detail = firstPresentText(row, {"reason", "cancel_reason", "status", "orders"});
        // The detail is dropped when it would just repeat the name or the amount.
        if (!detail.isEmpty() && detail != name && detail != amount)
            commands.append(textCommand(detail));
    }
    // Rows existed but none had a name or an amount; returning nothing avoids printing a bare
    // title.
    if (!anyRow)
        return {};
    commands.append(QJsonObject{{typeKey, QStringLiteral("feed")}, {QStringLiteral("lines"), 2}});
    commands.append(QJsonObject{{typeKey, QStringLiteral("cut")}});
    return commands;
}

// Returns the commands untouched together with a list of lines that refer to them by number, so
// unchanged commands need no copy. Text commands shaped like an item line get the full name from
// the document's rows, by code where possible and by position otherwise.
PrintLines layOutReportItemNames(const QJsonObject &document, const QJsonArray &commands, int lineWidth)
{
    QHash<QString, QString> namesByCode;
    QStringList namesInOrder;
    const QList<QJsonObject> rows = itemRows(document);
    namesByCode.reserve(rows.size());
    namesInOrder.reserve(rows.size());
    for (const QJsonObject &row : rows) {
        const QString name = rowName(row);
        const QString code = firstPresentText(row, {"code", "item_code", "sku"});
        // When a code occurs twice, the later row's name replaces the earlier one.
        if (!code.isEmpty() && !name.isEmpty())
            namesByCode.insert(code, name);
        // Nameless rows are added as well, so that an index here remains the row's position.
        namesInOrder.append(name);
    }
    const bool narrow = lineWidth <= 32;
    const QString typeText = QStringLiteral("text");
    PrintLines out;
    out.commands = commands;
    out.lines.reserve(commands.size());
    const auto asItStands = [&out](qsizetype number) { out.lines.append(PrintLines::Line{number, std::nullopt}); };
    qsizetype counter = 0;
    for (qsizetype number = 0; number < commands.size(); ++number) {
        const QJsonValue element = commands.at(number);
        const QJsonObject command = element.toObject();
        if (!element.isObject() || json::textFormOr(command.value(typeKey)).compare(typeText, Qt::CaseInsensitive) != 0) {
            asItStands(number);
            continue;
        }
        const QString text = json::textFormOr(command.value(typeText));
        if (narrow && isNarrowHeader(text)) {
            // The widths are 5, 15, 3 and 9 at a line width of 32, which add up to 32 and sit
            // above the columns of layoutNarrow.
            out.lines.append(PrintLines::Line{number, QStringLiteral("Code").leftJustified(5)
                                                          + QStringLiteral("Description").leftJustified(lineWidth - 17)
                                                          + QStringLiteral("Qty").rightJustified(3)
                                                          + QStringLiteral("Amount").rightJustified(9)});
            continue;
        }
        // The parsed line points into the local text, so it must not be kept beyond this pass of
        // the loop.
        const std::optional<ItemLine> line = parseItemLine(text);
        if (!line) {
            asItStands(number);
            continue;
        }
        const QStringView stem = stemOf(line->name);
        QString candidate = namesByCode.value(line->code.toString());
        if (candidate.isEmpty()) {
            const QString ordered = namesInOrder.value(counter);
            // A match by position is a weaker hint than one by code, so the row's name has to
            // begin with what was printed; if lines and rows have drifted apart, it is dropped.
            if (!ordered.isEmpty() && (stem.isEmpty() || ordered.startsWith(stem)))
                candidate = ordered;
        }
        // Counts item lines alone, and also those whose name came from the code. Skipping them
        // would shift the position of all later ones.
        ++counter;
        // Measured as it prints, so a folded letter ("ß" as "ss") moves no column.
        const QString fullName = ThermalTextEncoder::foldLetters(fullItemName(line->name, stem, candidate).toString());
        // On wide paper a line whose name is complete keeps its own command, alignment and style
        // included. On narrow paper each item line is laid out again so the columns match the
        // replaced heading.
        if (!narrow && fullName == line->name && fullName.size() <= line->nameWidth) {
            asItStands(number);
            continue;
        }
        const QStringList lines = narrow ? layoutNarrow(*line, fullName, lineWidth) : layoutWide(*line, fullName);
        // Numbers from commands.size() upwards stand for entries in out.added. With 10 commands
        // and 2 added so far the new template is number 12, so this has to be worked out before
        // the append.
        const qsizetype laidOut = commands.size() + out.added.size();
        out.added.append(lineTemplate(command, narrow));
        // A wrapped name gives several lines that share one added command and differ in their text
        // alone.
        for (const QString &each : lines)
            out.lines.append(PrintLines::Line{laidOut, each});
    }
    return out;
}

QJsonArray wrapLongReportItemNames(const QJsonObject &document, const QJsonArray &commands, int lineWidth)
{
    return layOutReportItemNames(document, commands, lineWidth).toArray();
}

// Copies the pieces into strings of their own, so the result does not depend on the input staying
// alive.
QStringList wrapWords(const QString &input, int width)
{
    QStringList lines;
    for (QStringView piece : wrapPieces(input, width))
        lines.append(piece.toString());
    return lines;
}

} // namespace report_slip
