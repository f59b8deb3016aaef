/*
 * Turns a menu's JSON into flat rows of cells and writes those rows as CSV text or as an Excel
 * workbook held in memory. rows() walks categories, items, variants and modifiers and copies the
 * parent row for each child, so neighbouring rows point at the same blocks of cells, called parts.
 * csv() and excel() use that sharing: they encode a part once, cache the bytes under the part's
 * address and paste them into each row that holds it. For Excel, SheetXml produces the sheet in
 * slices and ZipArchive packs it with four small XML parts. libzip reads its sources only when the
 * archive closes, so the rows, the sheet and the part bytes have to live until finish() returns.
 */
#include "services/menu_import/menu_spreadsheet_export.h"

#include <QBuffer>
#include <QJsonArray>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamWriter>

#include <zip.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "utils/pos_errors.h"

namespace {

// Latin-1 is enough because the names passed here are plain ASCII.
QString k(const char *name)
{
    return QString::fromLatin1(name);
}

// The columns in their order.
enum Column : int {
    // Each value is at once the index into columns(), the index into the table in partOf() and the
    // offset from letter A in the sheet. A column added or moved here has to change in those
    // places too, along with partStart.
    c_category_name,
    c_category_sort_order,
    c_category_is_active,
    c_item_name,
    c_item_description,
    c_price,
    c_item_type,
    c_preparation_time,
    c_item_sort_order,
    c_is_available,
    c_variant_name,
    c_variant_price,
    c_variant_sort_order,
    c_variant_is_available,
    c_modifier_name,
    c_modifier_type,
    c_modifier_is_required,
    c_modifier_min_selections,
    c_modifier_max_selections,
    c_modifier_sort_order,
    c_option_name,
    c_option_price_adjustment,
    c_option_is_available,
};


// A missing value or one that is no array gives an empty list, and entries that are no objects are
// dropped. Callers can therefore loop over the result without checking the shape of the JSON
// first.
QList<QJsonObject> mapsOf(const QJsonValue &value)
{
    QList<QJsonObject> maps;
    if (!value.isArray())
        return maps;
    for (const QJsonValue &entry : value.toArray()) {
        if (entry.isObject())
            maps.append(entry.toObject());
    }
    return maps;
}

// Off is exactly false, 0, "0", "false" or "no"; anything else (absent too) is on.
bool isOn(const QJsonValue &flag)
{
    if (flag.isBool())
        return flag.toBool();
    if (flag.isDouble())
        return flag.toDouble() != 0;
    if (flag.isString()) {
        const QString text = flag.toString();
        // The comparison is exact, so "False" or "0.0" counts as on.
        return text != u"0" && text != u"false" && text != u"no";
    }
    return true;
}

// Gives ids one text form so that they can be compared across the menu: the number 5 and the
// string "5" both become "5". Kinds other than number and string give an empty text.
QString idText(const QJsonValue &value)
{
    if (value.isDouble()) {
        const QVariant v = value.toVariant();
        return v.typeId() == QMetaType::Double ? MenuSpreadsheetExport::decimalText(v.toDouble()) : v.toString();
    }
    if (value.isString())
        return value.toString();
    return QString();
}

// Sorts a JSON value into the cell kind that decides its later formatting. Null and undefined fall
// to the default case and leave the cell at its initial kind.
MenuCell cellOf(const QJsonValue &value)
{
    MenuCell cell;
    switch (value.type()) {
    case QJsonValue::Bool:
        cell.kind = MenuCell::Kind::boolean;
        cell.flag = value.toBool();
        break;
    case QJsonValue::Double: {
        // Qt's reader keeps whole numbers as integers.
        const double number = value.toDouble();
        // The bound is 2^53, below which a double holds each whole number exactly, so the cast to
        // qint64 loses nothing. 12.0 becomes the integer 12 and prints as "12"; 12.5 and larger
        // whole numbers stay decimal.
        if (number == std::trunc(number) && std::fabs(number) < 9007199254740992.0) {
            cell.kind = MenuCell::Kind::integer;
            cell.integer = qint64(number);
        } else {
            cell.kind = MenuCell::Kind::decimal;
            cell.decimal = number;
        }
        break;
    }
    case QJsonValue::String:
        cell.kind = MenuCell::Kind::text;
        cell.text = value.toString();
        break;
    case QJsonValue::Array:
    case QJsonValue::Object:
        cell = MenuCell::fromVariant(value.toVariant());
        break;
    default:
        break;
    }
    return cell;
}

// A missing or null value leaves the row untouched. That also avoids calling set(), which would
// create or copy a part just to hold an empty cell.
void put(MenuSheetRow &row, Column column, const QJsonValue &value)
{
    if (!value.isUndefined() && !value.isNull())
        row.set(column, cellOf(value));
}

// Null counts as missing here, so a present but null is_available takes the fallback as well.
void putOr(MenuSheetRow &row, Column column, const QJsonValue &value, const QVariant &fallback)
{
    if (value.isUndefined() || value.isNull())
        row.set(column, MenuCell::fromVariant(fallback));
    else
        row.set(column, cellOf(value));
}

// Part numbers as partOf() gives them: part 3 holds columns 14 to 19, the modifier, and part 4
// holds columns 20 to 22, the option.
constexpr int modifierPart = 3;
constexpr int optionPart = 4;

// Appends the rows of modifiers to a list owned by the caller, which has to outlive the writer.
// Rows are built in two halves: the base carries category and item cells, the tails carry modifier
// and option cells, and append() joins them.
struct ModifierWriter
{
    QList<MenuSheetRow> &out;
    // Ids passed to write() so far. rows() asks it at the end so that a second menu entry with the
    // same id is not listed again.
    QSet<QString> written;
    // Per menu-level modifier: its rows holding only the modifier and option
    // parts, built once and shared by every item that names it.
    QHash<qsizetype, QList<MenuSheetRow>> shared;

    // Gives one tail per option, or a single tail with empty option cells when there are none, so
    // a modifier is never lost for lack of options. With three options the result is three tails
    // that share one modifier part and differ only in their option part.
    static QList<MenuSheetRow> tailsOf(const QJsonObject &modifier)
    {
        MenuSheetRow row;
        put(row, c_modifier_name, modifier.value(u"name"));
        const QJsonValue type = modifier.value(u"type");
        // The type is taken from "type" and, if that is missing or null, from "modifier_type".
        put(row, c_modifier_type, type.isUndefined() || type.isNull() ? modifier.value(u"modifier_type") : type);
        put(row, c_modifier_is_required, modifier.value(u"is_required"));
        put(row, c_modifier_min_selections, modifier.value(u"min_selections"));
        put(row, c_modifier_max_selections, modifier.value(u"max_selections"));
        put(row, c_modifier_sort_order, modifier.value(u"sort_order"));
        const QList<QJsonObject> options = mapsOf(modifier.value(u"options"));
        if (options.isEmpty())
            return {row};
        QList<MenuSheetRow> tails;
        tails.reserve(options.size());
        for (const QJsonObject &option : options) {
            // The copy takes over the pointer to the modifier part. The calls below set option
            // columns only, so that part stays shared and is encoded once.
            MenuSheetRow optionRow = row;
            put(optionRow, c_option_name, option.value(u"name"));
            put(optionRow, c_option_price_adjustment, option.value(u"price_adjustment"));
            putOr(optionRow, c_option_is_available, option.value(u"is_available"), true);
            tails.append(std::move(optionRow));
        }
        return tails;
    }

    // Joins the base with each tail. Parts 3 and 4 are taken over from the tail as whole parts
    // instead of cell by cell, which keeps their addresses equal across items and lets PartCache
    // find them again.
    void append(const MenuSheetRow &base, const QList<MenuSheetRow> &tails)
    {
        for (const MenuSheetRow &tail : tails) {
            MenuSheetRow row = base;
            row.sharePart(modifierPart, tail);
            row.sharePart(optionPart, tail);
            out.append(std::move(row));
        }
    }

    // index: the modifier's place in the menu's own list, or -1.
    void write(const MenuSheetRow &base, const QJsonObject &modifier, const QString &id, qsizetype index = -1)
    {
        written.insert(id);
        // A modifier written out inside an item has no place in the menu's list and may differ
        // from item to item, so its tails are built afresh and not stored.
        if (index < 0) {
            append(base, tailsOf(modifier));
            return;
        }
        // The key is the list position and not the id, so two menu entries with equal ids keep
        // their own tails.
        auto found = shared.find(index);
        if (found == shared.end())
            found = shared.insert(index, tailsOf(modifier));
        append(base, *found);
    }
};

// Matches the whole text: an optional sign, then decimal digits or 0x with hex digits, such as
// "+12" or "0x1F". The static local is compiled once, on the first call.
const QRegularExpression &integerPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?(?:\\d+|0[xX][0-9a-fA-F]+)$"));
    return pattern;
}

// Accepts "12", "12.", ".5" and "1e3". Words such as "inf" and "nan", which Qt's own conversion
// would take, do not match and so stay text.
const QRegularExpression &decimalPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?$"));
    return pattern;
}

// A text that reads as a number: the number's value, else none.
std::optional<QVariant> numberIn(const QString &text)
{
    // White space around the number is ignored, so " 12 " reads as 12.
    const QString trimmed = text.trimmed();
    if (integerPattern().match(trimmed).hasMatch()) {
        // Decimal digits, or 0x and hex: a leading zero is not octal.
        QStringView digits(trimmed);
        // The sign is cut off and applied after the conversion, because the 0x prefix has to be at
        // the front to be recognised. "-0x1F" gives -31 and "-007" gives -7.
        const bool negative = digits.startsWith(u'-');
        if (negative || digits.startsWith(u'+'))
            digits = digits.mid(1);
        const bool hex = digits.startsWith(u"0x", Qt::CaseInsensitive);
        bool ok = false;
        const qlonglong value = (hex ? digits.mid(2) : digits).toLongLong(&ok, hex ? 16 : 10);
        // Digits too large for 64 bits fail here and go on to the decimal pattern.
        // "99999999999999999999" thus becomes the double 1e20, while an oversized hex text matches
        // no decimal form and yields none.
        if (ok)
            return QVariant(negative ? -value : value);
    }
    if (decimalPattern().match(trimmed).hasMatch()) {
        bool ok = false;
        const double value = trimmed.toDouble(&ok);
        if (ok)
            return QVariant(value);
    }
    return std::nullopt;
}

// The value as a finite number cell, or none.
std::optional<QString> numberCell(const MenuCell &cell)
{
    if (cell.kind == MenuCell::Kind::integer)
        return QString::number(cell.integer);
    // NaN and the infinities have no numeric form in a sheet, so they yield none and the caller
    // writes them as text.
    if (cell.kind == MenuCell::Kind::decimal)
        return std::isfinite(cell.decimal) ? std::optional<QString>(MenuSpreadsheetExport::decimalText(cell.decimal))
                                           : std::nullopt;
    // Text is the only remaining kind that can hold a number; booleans and empty cells leave this
    // unset. The text is rewritten in normal form, so " 12.50 " becomes "12.5" and "0x1F" becomes
    // "31".
    std::optional<QVariant> number;
    if (cell.kind == MenuCell::Kind::text)
        number = numberIn(cell.text);
    if (!number)
        return std::nullopt;
    if (number->typeId() == QMetaType::Double && !std::isfinite(number->toDouble()))
        return std::nullopt;
    return MenuSpreadsheetExport::cellText(*number);
}

// Leading white space, then one of = + @ -.
bool looksLikeFormula(const QString &text)
{
    for (const QChar c : text) {
        if (c.isSpace())
            continue;
        return c == u'=' || c == u'+' || c == u'@' || c == u'-';
    }
    return false;
}

// Appends one field without its separator; the comma is left to the caller. An empty cell adds
// nothing, so two commas meet in the output.
void appendCsvCell(QString &out, const MenuCell &cell)
{
    if (cell.kind == MenuCell::Kind::none)
        return;
    // Digits and a minus sign need neither a prefix nor quotes, so integers skip the scans below.
    if (cell.kind == MenuCell::Kind::integer) {
        out += QString::number(cell.integer);
        return;
    }
    QString text = MenuSpreadsheetExport::cellText(cell);
    // A leading apostrophe makes a spreadsheet program treat the field as text instead of
    // evaluating it. "=SUM(A1)" becomes "'=SUM(A1)", while "-5" reads as a number and stays as it
    // is. Only text cells are tested, so a negative decimal is not prefixed.
    if (cell.kind == MenuCell::Kind::text && looksLikeFormula(text) && !numberIn(text))
        text.prepend(u'\'');
    // Quotes are added only where a quote, comma or line break would otherwise split or end the
    // field. A field like a "b", c comes out as "a ""b"", c".
    bool quote = false;
    for (const QChar c : text) {
        if (c == u'"' || c == u',' || c == u'\r' || c == u'\n') {
            quote = true;
            break;
        }
    }
    if (!quote) {
        out += text;
        return;
    }
    out += u'"';
    out += QString(text).replace(u"\""_qs, u"\"\""_qs);
    out += u'"';
}

// XML 1.0 keeps tab, line feed and carriage return; other controls, the two
// non-characters and unpaired surrogates would make the part unreadable.
QString xmlSafeText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // Dropping the zero character matters to SheetXml as well: it uses a zero byte as the
        // placeholder for row numbers, and one coming from a menu text would be replaced by a
        // number.
        if ((c < 0x20 && c != 0x09 && c != 0x0A && c != 0x0D) || c == 0xFFFE || c == 0xFFFF)
            continue;
        if (QChar::isHighSurrogate(c)) {
            // A complete pair is copied as two units and the index moves past the second one. A
            // high surrogate without its partner is skipped alone, and the next character is still
            // looked at.
            if (i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
                out.append(text.at(i));
                out.append(text.at(++i));
            }
            continue;
        }
        // A low surrogate that follows a high one was consumed above, so one that gets here is
        // unpaired.
        if (QChar::isLowSurrogate(c))
            continue;
        out.append(QChar(c));
    }
    return out;
}

// Encoded parts by part id: the last one of each part first (rows of one
// item follow each other), then every part met so far.
struct PartCache
{
    // Ids are addresses, so an entry holds only while the rows live and their parts stay
    // unchanged. A cache is therefore kept for one list of rows, which it must not outlive.
    std::array<const void *, MenuSheetRow::partCount> lastId{};
    std::array<QByteArray, MenuSheetRow::partCount> last;
    // Tells a real entry from the initial null in lastId, which a row's own id could equal.
    std::array<bool, MenuSheetRow::partCount> hasLast{};
    std::array<QHash<const void *, QByteArray>, MenuSheetRow::partCount> seen;

    // Looks in the last entry, then in the hash, and calls encode only for a part not met before.
    // The reference points into last, so it stays valid until the next call for the same part
    // number; callers copy the bytes out at once.
    template<typename Encode>
    const QByteArray &bytes(const MenuSheetRow &row, int part, const Encode &encode)
    {
        const void *id = row.partId(part);
        const size_t p = size_t(part);
        if (hasLast[p] && lastId[p] == id)
            return last[p];
        QHash<const void *, QByteArray> &known = seen[p];
        auto found = known.constFind(id);
        if (found == known.constEnd())
            found = known.insert(id, encode(row, part));
        lastId[p] = id;
        last[p] = *found;
        hasLast[p] = true;
        return last[p];
    }
};

// A null view means that the character is written as it is.
QStringView entityOf(QChar c)
{
    switch (c.unicode()) {
    case u'<': return u"&lt;";
    case u'>': return u"&gt;";
    case u'&': return u"&amp;";
    case u'"': return u"&quot;";
    default: return {};
    }
}

// Character data as the XML writer escapes it.
QByteArray xmlEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const QStringView entity = entityOf(c);
        if (entity.isNull())
            out += c;
        else
            out += entity;
    }
    return out.toUtf8();
}

using XmlBody = std::function<void(QXmlStreamWriter &)>;

// Runs body between the XML declaration and the end of the document and returns the finished
// bytes. expected is only a reservation; longer output still grows the buffer.
QByteArray xmlPart(const XmlBody &body, qsizetype expected = 512)
{
    QByteArray bytes;
    bytes.reserve(expected);
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(false);
    xml.writeStartDocument(QStringLiteral("1.0"), true);
    body(xml);
    xml.writeEndDocument();
    // The declaration is followed directly by the root element, and nothing follows it.
    const qsizetype end = bytes.indexOf("?>");
    if (end >= 0 && bytes.mid(end + 2, 1) == "\n")
        bytes.remove(end + 2, 1);
    while (bytes.endsWith('\n'))
        bytes.chop(1);
    return bytes;
}

// XML namespace names are identifiers that readers compare character by character, so they have to
// stay exactly as written. officeRelsNs also serves as the front of relationship types.
const QString contentTypesNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types");
const QString packageRelsNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString mainNs = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");
const QString officeRelsNs = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

// Writes a list with a single relationship. Its id is fixed to rId1, which the sheet element in
// the workbook part refers to; the type "worksheet" becomes officeRelsNs followed by "/worksheet".
void relationships(QXmlStreamWriter &xml, const QString &type, const QString &target)
{
    xml.writeStartElement(k("Relationships"));
    xml.writeDefaultNamespace(packageRelsNs);
    // An empty element takes the attributes that follow and closes itself, so the one end call
    // below belongs to Relationships.
    xml.writeEmptyElement(k("Relationship"));
    xml.writeAttribute(k("Id"), k("rId1"));
    xml.writeAttribute(k("Type"), officeRelsNs + u'/' + type);
    xml.writeAttribute(k("Target"), target);
    xml.writeEndElement();
}

// The sheet XML, handed to the archive a slice of rows at a time so that the
// whole part never sits in memory. A part's cells are encoded once, with a
// zero byte where each cell's row number goes.
class SheetXml
{
public:
    // Keeps a reference to the rows, not a copy, and computes the exact byte count of the sheet up
    // front, since libzip asks for the size through readSheet().
    explicit SheetXml(const QList<MenuSheetRow> &rows)
        : m_rows(rows)
    {
        const QStringList &names = MenuSpreadsheetExport::columns();
        QByteArray header;
        for (int column = 0; column < MenuSheetRow::columnCount; ++column) {
            // Looked up once per column here, so that encoding a cell needs no search by name.
            m_numberColumn[size_t(column)] = MenuSpreadsheetExport::isNumberColumn(names.at(column));
            textCell(header, column, names.at(column));
        }
        m_head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><worksheet xmlns=\"";
        m_head += mainNs.toUtf8();
        m_head += "\"><sheetData><row r=\"1\">";
        withRowNumber(m_head, header, "1", 1);
        m_head += "</row>";
        // Measuring encodes every part once; writing then reuses them.
        m_size = m_head.size() + qsizetype(sizeof tail - 1);
        for (qsizetype line = 0; line < rows.size(); ++line) {
            const qsizetype digits = qsizetype(std::to_string(line + 2).size());
            // A cell's bytes already count one zero byte for its row number, so each cell adds
            // only the digits beyond the first. Sheet row 10 has two digits: 2 for the row element
            // and 23 times 1 for the cells, 25 bytes besides the fixed text and the parts. Any
            // change to the row markup in refill() has to be made here too, or the size no longer
            // matches what read() delivers.
            m_size += qsizetype(sizeof "<row r=\"\"></row>" - 1) + digits
                      + MenuSheetRow::columnCount * (digits - 1);
            for (int part = 0; part < MenuSheetRow::partCount; ++part)
                m_size += partBytes(line, part).size();
        }
    }

    qsizetype size() const { return m_size; }

    // Starts again from the first byte.
    void rewind()
    {
        // The header exists only in m_head, so reading has to begin with this call; without it the
        // first refill would start at the data rows. The encoded parts stay cached across rewinds.
        m_chunk = m_head;
        m_offset = 0;
        m_line = 0;
        m_ended = false;
    }

    // Up to capacity bytes; 0 at the end.
    qsizetype read(char *to, qsizetype capacity)
    {
        qsizetype done = 0;
        while (done < capacity) {
            // A request can span several slices: when one is used up the next is built and copying
            // goes on. For 600 rows the slices are the header, 256 rows, 256 rows, then 88 rows
            // with the closing tags.
            if (m_offset == m_chunk.size() && !refill())
                break;
            const qsizetype count = std::min(capacity - done, m_chunk.size() - m_offset);
            std::memcpy(to + done, m_chunk.constData() + m_offset, size_t(count));
            done += count;
            m_offset += count;
        }
        return done;
    }

private:
    // As an array its sizeof includes the ending zero, hence the minus one where the size is
    // computed.
    static constexpr char tail[] = "</sheetData></worksheet>";
    static constexpr qsizetype rowsPerChunk = 256;

    // Writes the text inside the cell itself, so the workbook needs no shared string table. The
    // space attribute keeps leading and trailing blanks.
    static void textCell(QByteArray &out, int column, const QString &text)
    {
        out += "<c r=\"";
        // One letter is enough for the 23 columns, A to W. More than 26 columns would need
        // two-letter names.
        out += char('A' + column);
        // Appended as a single char, because a string literal would end at the zero and add
        // nothing.
        out += '\0';
        out += "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">";
        out += xmlEscaped(xmlSafeText(text));
        out += "</t></is></c>";
    }

    // Copies the cells and puts the number in place of each zero byte. With the number 12, a cell
    // reference of F and a zero byte becomes F12.
    static void withRowNumber(QByteArray &out, const QByteArray &cells, const char *number, qsizetype length)
    {
        const char *at = cells.constData();
        const char *end = at + cells.size();
        while (at < end) {
            const char *gap = static_cast<const char *>(std::memchr(at, '\0', size_t(end - at)));
            if (!gap) {
                out.append(at, end - at);
                break;
            }
            out.append(at, gap - at);
            out.append(number, length);
            at = gap + 1;
        }
    }

    // Encodes the cells of one part or takes them from the cache. The constructor has already
    // asked for each part of each row, so calls made while reading find their bytes ready.
    const QByteArray &partBytes(qsizetype line, int part)
    {
        return m_cache.bytes(m_rows.at(line), part, [this](const MenuSheetRow &row, int part) {
            QByteArray out;
            for (int column = MenuSheetRow::partStart[size_t(part)];
                 column < MenuSheetRow::partStart[size_t(part) + 1]; ++column) {
                const MenuCell &value = row.at(column);
                const std::optional<QString> number =
                    m_numberColumn[size_t(column)] ? numberCell(value) : std::nullopt;
                if (!number) {
                    // Empty cells and texts that are no number get a text cell even in a number
                    // column. No cell is left out, which the size computed in the constructor
                    // depends on.
                    textCell(out, column, MenuSpreadsheetExport::cellText(value));
                    continue;
                }
                out += "<c r=\"";
                out += char('A' + column);
                out += '\0';
                out += "\"><v>";
                out += number->toUtf8();
                out += "</v></c>";
            }
            return out;
        });
    }

    // Builds the next slice and returns false only after the closing tags have been handed out.
    bool refill()
    {
        if (m_ended)
            return false;
        m_chunk.clear();
        m_offset = 0;
        const qsizetype end = std::min(m_rows.size(), m_line + rowsPerChunk);
        char number[24];
        for (; m_line < end; ++m_line) {
            // Row numbers start at 1 and the header takes the first, so the row at index 0 is
            // sheet row 2. to_chars writes no ending zero, which is why the length is passed
            // along.
            const auto written = std::to_chars(number, number + sizeof number, m_line + 2);
            const qsizetype length = written.ptr - number;
            m_chunk += "<row r=\"";
            m_chunk.append(number, length);
            m_chunk += "\">";
            for (int part = 0; part < MenuSheetRow::partCount; ++part)
                withRowNumber(m_chunk, partBytes(m_line, part), number, length);
            m_chunk += "</row>";
        }
        // The closing tags join the slice with the last rows. With no rows at all the loop above
        // is skipped and the slice holds just these tags.
        if (m_line == m_rows.size()) {
            m_chunk += tail;
            m_ended = true;
        }
        return true;
    }

    // Refers to the caller's list, which has to stay alive and unchanged while the sheet is read.
    const QList<MenuSheetRow> &m_rows;
    std::array<bool, MenuSheetRow::columnCount> m_numberColumn{};
    PartCache m_cache;
    QByteArray m_head; // declaration, sheet start and the header row
    qsizetype m_size = 0;

    // Where reading stands: the slice written last, the next row.
    QByteArray m_chunk;
    qsizetype m_offset = 0;
    qsizetype m_line = 0;
    bool m_ended = false;
};

// libzip reads the sheet through this; it stats like a memory buffer.
zip_int64_t readSheet(void *state, void *data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto *sheet = static_cast<SheetXml *>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        // Starting over on each open lets libzip open the source more than once and get the same
        // bytes.
        sheet->rewind();
        return 0;
    case ZIP_SOURCE_READ:
        // The cap of 1 GiB keeps the length within qsizetype on every platform. A short read is
        // allowed, and 0 tells libzip that the data has ended.
        return sheet->read(static_cast<char *>(data), qsizetype(std::min<zip_uint64_t>(length, 1 << 30)));
    // The SheetXml belongs to excel(), so there is nothing to release here.
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto *stat = static_cast<zip_stat_t *>(data);
        zip_stat_init(stat);
        stat->mtime = time(nullptr);
        stat->size = zip_uint64_t(sheet->size());
        // The source delivers plain bytes, so both sizes are equal and the method is store; libzip
        // does the compression itself.
        stat->comp_size = stat->size;
        stat->comp_method = ZIP_CM_STORE;
        stat->encryption_method = ZIP_EM_NONE;
        stat->valid = ZIP_STAT_MTIME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD
                      | ZIP_STAT_ENCRYPTION_METHOD;
        return sizeof(*stat);
    }
    // Reading from memory reports no failures of its own, so a fresh error without a code is
    // handed back.
    case ZIP_SOURCE_ERROR: {
        zip_error_t none;
        zip_error_init(&none);
        const zip_int64_t size = zip_error_to_data(&none, data, length);
        zip_error_fini(&none);
        return size;
    }
    case ZIP_SOURCE_SUPPORTS:
        // The list ends with -1. Seeking is not offered, so libzip reads the sheet from front to
        // back.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

// Builds a zip archive in memory: construct, add the parts, then call finish() once. Failures are
// thrown as PosStateError, and the destructor releases whatever is still held.
struct ZipArchive
{
    zip_source_t *source = nullptr;
    zip_t *archive = nullptr;
    QList<QByteArray> keep; // libzip reads the parts when the archive closes

    ZipArchive()
    {
        zip_error_t error;
        zip_error_init(&error);
        source = zip_source_buffer_create(nullptr, 0, 0, &error);
        if (source)
            archive = zip_open_from_source(source, ZIP_TRUNCATE, &error);
        zip_error_fini(&error);
        if (!archive) {
            // The destructor does not run for an object whose constructor throws, and a failed
            // open leaves the source with its creator, so it is freed here.
            if (source)
                zip_source_free(source);
            throw PosStateError(QStringLiteral("The workbook could not be written."));
        }
        // The archive gives up its reference to the source when it closes. This second one keeps
        // the buffer alive so that finish() can read the result from it.
        zip_source_keep(source);
    }
    ~ZipArchive()
    {
        // Still set when finish() was not reached or closing failed. Discarding drops the archive
        // without writing it, and the source reference is released after that.
        if (archive)
            zip_discard(archive);
        if (source)
            zip_source_free(source);
    }

    void add(const char *name, QByteArray bytes)
    {
        // libzip gets a pointer to the bytes and not a copy. They lie in the array's own heap
        // block, so the pointer still holds when keep grows and moves its elements.
        keep.append(std::move(bytes));
        const QByteArray &data = keep.constLast();
        add(name, zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0));
    }

    // Stores only the address of the sheet; its bytes are pulled through readSheet() when the
    // archive closes.
    void add(const char *name, SheetXml &sheet) { add(name, zip_source_function(archive, readSheet, &sheet)); }

    void add(const char *name, zip_source_t *part)
    {
        // A source that could not be created arrives as null and takes the same path as a failed
        // add. After a successful add the archive owns the source; after a failed one it is still
        // ours and is freed below.
        const zip_int64_t index = part ? zip_file_add(archive, name, part, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (part)
                zip_source_free(part);
            throw PosStateError(QStringLiteral("The workbook could not be written."));
        }
        // The fastest Deflate level: the workbook is written while the user waits.
        zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 1);
    }

    QByteArray finish()
    {
        // The compression happens here, and with it the reading of each added part.
        const int closed = zip_close(archive);
        if (closed != 0)
            throw PosStateError(QStringLiteral("The workbook could not be written."));
        // Closing has freed the archive, so the pointer is cleared to keep the destructor from
        // discarding it again. After a failed close it stays set and is discarded there.
        archive = nullptr;
        QByteArray out;
        if (zip_source_open(source) != 0)
            throw PosStateError(QStringLiteral("The workbook could not be written."));
        zip_source_seek(source, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(source);
        zip_source_seek(source, 0, SEEK_SET);
        // A failed size query gives a negative number and so an empty buffer. The read count then
        // differs from size, and the check below throws.
        out.resize(qsizetype(std::max<zip_int64_t>(size, 0)));
        const zip_int64_t read = zip_source_read(source, out.data(), zip_uint64_t(out.size()));
        zip_source_close(source);
        if (read != size)
            throw PosStateError(QStringLiteral("The workbook could not be written."));
        return out;
    }
};

} // namespace

// Returns -1 for an unknown name. The map is filled once, on the first call, from columns().
int MenuSpreadsheetExport::columnIndex(const QString &column)
{
    static const QHash<QString, int> indices = []() {
        QHash<QString, int> map;
        for (int i = 0; i < columns().size(); ++i)
            map.insert(columns().at(i), i);
        return map;
    }();
    return indices.value(column, -1);
}

// Goes through insert(), so unknown column names are ignored and a repeated name keeps its last
// value.
MenuSheetRow::MenuSheetRow(std::initializer_list<std::pair<QString, QVariant>> values)
{
    for (const auto &[column, value] : values)
        insert(column, value);
}

// An unknown column and an empty cell both give an invalid QVariant, so the caller cannot tell
// them apart.
QVariant MenuSheetRow::value(const QString &column) const
{
    const int index = MenuSpreadsheetExport::columnIndex(column);
    return index < 0 ? QVariant() : at(index).toVariant();
}

void MenuSheetRow::insert(const QString &column, const QVariant &value)
{
    const int index = MenuSpreadsheetExport::columnIndex(column);
    if (index >= 0)
        set(index, MenuCell::fromVariant(value));
}

// Parts 0 to 4 cover 3, 7, 4, 6 and 3 columns. The column is used as an index without a check, so
// it has to lie between 0 and 22, and the table has to agree with partStart.
int MenuSheetRow::partOf(int column)
{
    static constexpr std::array<quint8, columnCount> parts{0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 2, 2,
                                                           2, 2, 3, 3, 3, 3, 3, 3, 4, 4, 4};
    return parts[size_t(column)];
}

// A part that was never set reads as one shared empty cell, so reading allocates nothing.
const MenuCell &MenuSheetRow::at(int column) const
{
    static const MenuCell none;
    const int part = partOf(column);
    const Part *cells = m_parts[size_t(part)].get();
    return cells ? cells->cells[size_t(column - partStart[size_t(part)])] : none;
}

// Writes with copy on write: a part held by another row too is copied before the change. If an
// item row is copied from a category row, setting the item name creates just the item part, and
// the category part stays common to both.
void MenuSheetRow::set(int column, MenuCell cell)
{
    const int part = partOf(column);
    std::shared_ptr<Part> &cells = m_parts[size_t(part)];
    if (!cells)
        cells = std::make_shared<Part>();
    else if (cells.use_count() > 1)
        cells = std::make_shared<Part>(*cells);
    cells->cells[size_t(column - partStart[size_t(part)])] = std::move(cell);
}

// Null and invalid values keep the cell's initial kind, the integer types become 64-bit, and types
// not listed, strings among them, are stored as their text.
MenuCell MenuCell::fromVariant(const QVariant &value)
{
    MenuCell cell;
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        break;
    case QMetaType::Bool:
        cell.kind = Kind::boolean;
        cell.flag = value.toBool();
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        cell.kind = Kind::integer;
        cell.integer = value.toLongLong();
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        cell.kind = Kind::decimal;
        cell.decimal = value.toDouble();
        break;
    default:
        cell.kind = Kind::text;
        cell.text = value.toString();
        break;
    }
    return cell;
}

QVariant MenuCell::toVariant() const
{
    switch (kind) {
    case Kind::none:
        return QVariant();
    case Kind::text:
        return text;
    case Kind::integer:
        return QVariant(integer);
    case Kind::decimal:
        return QVariant(decimal);
    case Kind::boolean:
        return QVariant(flag);
    }
    return QVariant();
}

// The header names in sheet order; entry n has to be the column with value n in the Column enum.
const QStringList &MenuSpreadsheetExport::columns()
{
    static const QStringList list{
        k("category_name"),         k("category_sort_order"),     k("category_is_active"), k("item_name"),
        k("item_description"),      k("price"),                   k("item_type"),          k("preparation_time"),
        k("item_sort_order"),       k("is_available"),            k("variant_name"),       k("variant_price"),
        k("variant_sort_order"),    k("variant_is_available"),    k("modifier_name"),      k("modifier_type"),
        k("modifier_is_required"),  k("modifier_min_selections"), k("modifier_max_selections"),
        k("modifier_sort_order"),   k("option_name"),             k("option_price_adjustment"),
        k("option_is_available")};
    return list;
}

// Used for the sheet only: these columns get numeric cells where the value reads as a number. CSV
// has no cell types and does not ask.
bool MenuSpreadsheetExport::isNumberColumn(const QString &column)
{
    static const QSet<QString> numbers{k("category_sort_order"),     k("price"),
                                       k("preparation_time"),        k("item_sort_order"),
                                       k("variant_price"),           k("variant_sort_order"),
                                       k("modifier_min_selections"), k("modifier_max_selections"),
                                       k("modifier_sort_order"),     k("option_price_adjustment")};
    return numbers.contains(column);
}

QString MenuSpreadsheetExport::decimalText(double value)
{
    if (std::isnan(value))
        return k("NaN");
    if (std::isinf(value))
        return value < 0 ? k("-Infinity") : k("Infinity");
    const double magnitude = std::fabs(value);
    // Plain digits would get long outside this range, so very large and very small values use an
    // exponent. 1e-7 first comes out as "1e-07" and is trimmed to "1e-7"; 1e21 gives "1e+21",
    // where there is no zero to remove.
    if (magnitude >= 1e21 || (magnitude != 0 && magnitude < 1e-6)) {
        QString text = QString::number(value, 'e', QLocale::FloatingPointShortest);
        // Qt pads the exponent to two digits; the short form has none.
        static const QRegularExpression padded(QStringLiteral("e([+-])0+(\\d)"));
        text.replace(padded, QStringLiteral("e\\1\\2"));
        return text;
    }
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    // The added ".0" keeps a decimal apart from an integer: 12 as a double gives "12.0", and 12.5
    // stays "12.5".
    if (!text.contains(u'.'))
        text += u".0";
    return text;
}

QString MenuSpreadsheetExport::cellText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return QString();
    case QMetaType::Bool:
        return value.toBool() ? k("true") : k("false");
    case QMetaType::Double:
    case QMetaType::Float:
        return decimalText(value.toDouble());
    case QMetaType::QString:
        return value.toString();
    default:
        return value.toString();
    }
}

// Gives the same text as the QVariant overload for the same value, without going through a
// QVariant for each cell.
QString MenuSpreadsheetExport::cellText(const MenuCell &cell)
{
    switch (cell.kind) {
    case MenuCell::Kind::none:
        return QString();
    case MenuCell::Kind::text:
        return cell.text;
    case MenuCell::Kind::integer:
        return QString::number(cell.integer);
    case MenuCell::Kind::decimal:
        return decimalText(cell.decimal);
    case MenuCell::Kind::boolean:
        return cell.flag ? k("true") : k("false");
    }
    return QString();
}

// Rows follow the menu's order: an item's own row, its variants, then its modifiers. An item with
// two variants and one modifier of three options gives 1 + 2 + 3 = 6 rows. Modifiers that no item
// names come last.
QList<MenuSheetRow> MenuSpreadsheetExport::rows(const QJsonObject &menu, const MenuExportOptions &options)
{
    const QJsonValue categoriesValue = menu.value(u"categories");
    // An empty array passes; only a missing list or one of another type is refused.
    if (!categoriesValue.isArray())
        throw JsonFormatError(QStringLiteral("Menu response does not contain exportable categories."));
    const QList<QJsonObject> categories = mapsOf(categoriesValue);
    const QList<QJsonObject> modifiers = mapsOf(menu.value(u"modifiers"));
    // Runs parallel to modifiers: the id at position m belongs to the modifier at position m.
    QStringList modifierIds;
    modifierIds.reserve(modifiers.size());
    for (const QJsonObject &modifier : modifiers)
        modifierIds.append(idText(modifier.value(u"id")));

    // Collected over all categories and items before any filter applies. A modifier whose only
    // item is filtered out thus counts as used and does not show up among the unattached ones at
    // the end.
    QSet<QString> used;
    for (const QJsonObject &category : categories) {
        for (const QJsonObject &item : mapsOf(category.value(u"items"))) {
            for (const QJsonObject &modifier : mapsOf(item.value(u"modifiers")))
                used.insert(idText(modifier.value(u"id")));
            for (const QJsonValue &id : item.value(u"modifier_ids").toArray())
                used.insert(idText(id));
        }
    }

    QList<MenuSheetRow> out;
    ModifierWriter writer{out, {}, {}};
    for (const QJsonObject &category : categories) {
        if (!options.includeInactiveCategories && !isOn(category.value(u"is_active")))
            continue;
        MenuSheetRow categoryRow;
        put(categoryRow, c_category_name, category.value(u"name"));
        putOr(categoryRow, c_category_sort_order, category.value(u"sort_order"), 0);
        putOr(categoryRow, c_category_is_active, category.value(u"is_active"), true);

        QList<QJsonObject> items;
        for (const QJsonObject &item : mapsOf(category.value(u"items"))) {
            if (options.includeUnavailableItems || isOn(item.value(u"is_available")))
                items.append(item);
        }
        // The list is tested after filtering, so a category whose items were all left out counts
        // as empty too. Its row holds only the category cells.
        if (items.isEmpty() && options.includeEmptyCategories)
            out.append(categoryRow);

        for (const QJsonObject &item : items) {
            // Copying shares the category part, and the same holds for the variant rows made from
            // this one below.
            MenuSheetRow itemRow = categoryRow;
            put(itemRow, c_item_name, item.value(u"name"));
            put(itemRow, c_item_description, item.value(u"description"));
            put(itemRow, c_price, item.value(u"price"));
            put(itemRow, c_item_type, item.value(u"item_type"));
            put(itemRow, c_preparation_time, item.value(u"preparation_time"));
            putOr(itemRow, c_item_sort_order, item.value(u"sort_order"), 0);
            putOr(itemRow, c_is_available, item.value(u"is_available"), true);
            out.append(itemRow);

            if (options.includeVariants) {
                for (const QJsonObject &variant : mapsOf(item.value(u"variants"))) {
                    // Variants have no option of their own and follow the one for unavailable
                    // items.
                    if (!options.includeUnavailableItems && !isOn(variant.value(u"is_available")))
                        continue;
                    MenuSheetRow variantRow = itemRow;
                    put(variantRow, c_variant_name, variant.value(u"name"));
                    put(variantRow, c_variant_price, variant.value(u"price"));
                    putOr(variantRow, c_variant_sort_order, variant.value(u"sort_order"), 0);
                    putOr(variantRow, c_variant_is_available, variant.value(u"is_available"), true);
                    out.append(std::move(variantRow));
                }
            }
            if (options.includeModifiers) {
                const QList<QJsonObject> attached = mapsOf(item.value(u"modifiers"));
                // Modifiers written out in the item take precedence; the id list is used only when
                // there are none.
                if (attached.isEmpty()) {
                    QSet<QString> ids;
                    for (const QJsonValue &id : item.value(u"modifier_ids").toArray())
                        ids.insert(idText(id));
                    // Looping over the menu's list gives the menu's order whatever the order of
                    // the ids. Repeated ids count once, and ids without a menu modifier give no
                    // row.
                    for (qsizetype m = 0; m < modifiers.size(); ++m) {
                        if (ids.contains(modifierIds.at(m)))
                            writer.write(itemRow, modifiers.at(m), modifierIds.at(m), m);
                    }
                }
                for (const QJsonObject &modifier : attached)
                    writer.write(itemRow, modifier, idText(modifier.value(u"id")));
            }
        }
    }
    if (options.includeModifiers) {
        for (qsizetype m = 0; m < modifiers.size(); ++m) {
            const QString &id = modifierIds.at(m);
            // Ids named by items are all in used, so the second test catches what this loop wrote
            // itself: of several menu entries with one id, only the first is listed. The base row
            // is empty, which leaves category and item cells blank.
            if (!used.contains(id) && !writer.written.contains(id))
                writer.write(MenuSheetRow(), modifiers.at(m), id, m);
        }
    }
    return out;
}

QByteArray MenuSpreadsheetExport::csv(const QList<MenuSheetRow> &rows)
{
    QByteArray out;
    // Only an estimate to save reallocations; longer rows still fit.
    out.reserve(512 + rows.size() * 144);
    out += columns().join(u',').toUtf8();
    out += "\r\n";
    // A part's cells are written once and reused by every row sharing it.
    const auto partText = [](const MenuSheetRow &row, int part) {
        QString text;
        for (int column = MenuSheetRow::partStart[size_t(part)]; column < MenuSheetRow::partStart[size_t(part) + 1];
             ++column) {
            // The commas inside a part are written here and those between parts in the loop below,
            // which makes 22 per line for 23 columns. A category part without values still gives
            // ",,".
            if (column > MenuSheetRow::partStart[size_t(part)])
                text += u',';
            appendCsvCell(text, row.at(column));
        }
        return text.toUtf8();
    };
    PartCache cache;
    for (const MenuSheetRow &row : rows) {
        for (int part = 0; part < MenuSheetRow::partCount; ++part) {
            if (part > 0)
                out += ',';
            out += cache.bytes(row, part, partText);
        }
        out += "\r\n";
    }
    return out;
}

QByteArray MenuSpreadsheetExport::excel(const QList<MenuSheetRow> &rows)
{
    // Declared before the archive and so destroyed after it, which also holds when an exception
    // leaves the function, since the archive keeps the sheet's address.
    SheetXml sheet(rows); // read by the archive until it closes
    ZipArchive zip;
    // The part names and relationship targets below have to match the names the parts are added
    // under, because a reader finds the sheet by following them: package relationships, workbook,
    // workbook relationships, sheet.
    zip.add("[Content_Types].xml", xmlPart([](QXmlStreamWriter &xml) {
                xml.writeStartElement(k("Types"));
                xml.writeDefaultNamespace(contentTypesNs);
                xml.writeEmptyElement(k("Default"));
                xml.writeAttribute(k("Extension"), k("rels"));
                xml.writeAttribute(k("ContentType"), k("application/vnd.openxmlformats-package.relationships+xml"));
                xml.writeEmptyElement(k("Default"));
                xml.writeAttribute(k("Extension"), k("xml"));
                xml.writeAttribute(k("ContentType"), k("application/xml"));
                xml.writeEmptyElement(k("Override"));
                xml.writeAttribute(k("PartName"), k("/xl/workbook.xml"));
                xml.writeAttribute(k("ContentType"),
                                   k("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"));
                xml.writeEmptyElement(k("Override"));
                xml.writeAttribute(k("PartName"), k("/xl/worksheets/sheet1.xml"));
                xml.writeAttribute(k("ContentType"),
                                   k("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"));
                xml.writeEndElement();
            }));
    zip.add("_rels/.rels", xmlPart([](QXmlStreamWriter &xml) {
                relationships(xml, k("officeDocument"), k("xl/workbook.xml"));
            }));
    zip.add("xl/workbook.xml", xmlPart([](QXmlStreamWriter &xml) {
                xml.writeStartElement(k("workbook"));
                xml.writeDefaultNamespace(mainNs);
                // Declares the prefix r, which the sheet's id attribute below needs because it
                // belongs to this namespace.
                xml.writeNamespace(officeRelsNs, k("r"));
                xml.writeStartElement(k("sheets"));
                xml.writeEmptyElement(k("sheet"));
                xml.writeAttribute(k("name"), k("Worksheet"));
                xml.writeAttribute(k("sheetId"), k("1"));
                // Has to equal the id that relationships() writes, as it is the link from this
                // sheet entry to the sheet part.
                xml.writeAttribute(officeRelsNs, k("id"), k("rId1"));
                xml.writeEndElement();
                xml.writeEndElement();
            }));
    zip.add("xl/_rels/workbook.xml.rels", xmlPart([](QXmlStreamWriter &xml) {
                relationships(xml, k("worksheet"), k("worksheets/sheet1.xml"));
            }));
    zip.add("xl/worksheets/sheet1.xml", sheet);
    return zip.finish();
}
