/*
 * Turns a loosely formed JSON print payload into one ESC/POS byte string. fromPayload merges the
 * nested print object and fixes paper, font and typography, while commandsFromPayload separately
 * finds the command list in a payload. buildBytes then walks the lines in order and hands the
 * known commands to one shared EscPosBuilder, so a font or alignment left set by one command could
 * carry into the next. Fields are read leniently, with a default in place of a bad value.
 */
#include "services/printing/print_object_executor.h"

#include <QDebug>
#include <QSet>

#include <qrencode.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "services/printing/esc_pos_builder.h"
#include "services/printing/thermal_logo.h"
#include "utils/json_utils.h"

namespace {

const QStringList listKeys{QStringLiteral("print_object"), QStringLiteral("printObject"), QStringLiteral("commands")};

std::optional<QString> paperOf(const QJsonObject &object)
{
    for (const char *key : {"receipt_width", "paper"}) {
        const QString value = json::textFormOr(object.value(QLatin1String(key))).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return std::nullopt;
}

// Integers as they are, other numbers truncated, texts parsed; else the default.
qint64 intField(const QJsonObject &command, const char *key, qint64 fallback)
{
    const QJsonValue value = command.value(QLatin1String(key));
    if (json::isAbsent(value))
        return fallback;
    if (value.isDouble()) {
        const double number = std::trunc(value.toDouble());
        if (!std::isfinite(number))
            return fallback;
        // The clamp stays within the integers a double holds exactly and keeps the cast defined:
        // 1e300 becomes 9000000000000000, while 2.9 was already cut to 2.
        return qint64(std::clamp(number, -9.0e15, 9.0e15));
    }
    bool ok = false;
    const qint64 parsed = json::textFormOr(value).trimmed().toLongLong(&ok);
    return ok ? parsed : fallback;
}

// The second key is read only when the first is absent. A first key that is present but unreadable
// gives the default, not the second key's value.
qint64 intFieldEither(const QJsonObject &command, const char *key, const char *otherKey, qint64 fallback)
{
    if (!json::isAbsent(command.value(QLatin1String(key))))
        return intField(command, key, fallback);
    return intField(command, otherKey, fallback);
}

// A server-given count of lines; a huge one would fill memory.
int lineCount(const QJsonObject &command, qint64 fallback)
{
    // Clamping while still 64 bits wide keeps the narrowing to int from wrapping: 100000 becomes
    // 255 and -3 becomes 0.
    return int(std::clamp<qint64>(intField(command, "lines", fallback), 0, 255));
}

enum class Align { left, center, right };

// Takes a number or a name: 1 or "center", 2 or "right". Other values, such as 1.5 or an unknown
// word, fall back to left.
Align alignOf(const QJsonValue &value)
{
    if (value.isDouble() && value.toDouble() == std::trunc(value.toDouble())) {
        const double number = value.toDouble();
        return number == 1 ? Align::center : number == 2 ? Align::right : Align::left;
    }
    const QString text = json::textFormOr(value).toLower();
    return text == u"center" ? Align::center : text == u"right" ? Align::right : Align::left;
}

void applyAlign(EscPosBuilder &builder, Align align)
{
    if (align == Align::center)
        builder.alignCenter();
    else if (align == Align::right)
        builder.alignRight();
    else
        builder.alignLeft();
}

QString alignName(Align align)
{
    return align == Align::center ? QStringLiteral("center")
           : align == Align::right ? QStringLiteral("right")
                                   : QStringLiteral("left");
}

// The gate in front of the branches in buildBytes: a new type must be added here as well as there,
// or it is skipped. The match is case-sensitive. "init" has no branch of its own; it only sets off
// the one-time initialisation.
const QSet<QString> &recognisedTypes()
{
    static const QSet<QString> types{
        "init", "text", "row", "divider", "dottedLine", "dotted_line", "separator", "line", "hr",
        "feed", "feedLine", "logo", "qr", "qr_code", "cut", "fullCutPaper", "halfCutPaper", "partialCutPaper",
        "drawer", "open_drawer", "openDrawer",
    };
    return types;
}

// A given textInPlace replaces the command's own text, even when it is empty. Alignment is taken
// from the command first and from its options second.
void runText(EscPosBuilder &builder, const QJsonObject &command, const std::optional<QString> &textInPlace)
{
    const QString text = textInPlace ? *textInPlace : json::textFormOr(command.value(QStringLiteral("text")));
    if (text.isEmpty())
        return;
    const QJsonObject options = command.value(QStringLiteral("options")).toObject();
    QJsonValue align = command.value(QStringLiteral("align"));
    if (json::isAbsent(align))
        align = options.value(QStringLiteral("align"));
    QString style = json::textFormOr(command.value(QStringLiteral("style")));
    if (style.isEmpty()) {
        // Without a style name, a multiplier above 1 in either direction selects the enlarged
        // style: widthTimes 2 with heightTimes 1 gives large_bold, and so does widthTimes 5.
        const bool enlarged = intField(options, "widthTimes", 1) > 1 || intField(options, "heightTimes", 1) > 1;
        style = enlarged ? QStringLiteral("large_bold") : QStringLiteral("normal");
    }
    // Lowered once, so that applyBlockStyle and clearBlockStyle get the same name and the style
    // set before the text is the one taken back after it.
    style = style.toLower();
    applyAlign(builder, alignOf(align));
    builder.applyBlockStyle(style);
    builder.text(text);
    builder.clearBlockStyle(style);
}

void runRow(EscPosBuilder &builder, const QJsonObject &command)
{
    const QString style = json::textFormOr(command.value(QStringLiteral("style")), QStringLiteral("normal")).toLower();
    builder.resetToBaseFont();
    builder.alignLeft();
    if (style == u"bold" || style == u"title" || style == u"large_bold")
        builder.bold(true);
    builder.row(json::textFormOr(command.value(QStringLiteral("left"))),
                json::textFormOr(command.value(QStringLiteral("right"))));
    // Taken off even when it was not set above, so that no later command inherits it.
    builder.bold(false);
    builder.resetToBaseFont();
}

void runQr(EscPosBuilder &builder, const QJsonObject &command)
{
    const QString data = json::textFormOr(command.value(QStringLiteral("data")));
    if (data.trimmed().isEmpty())
        return;
    // The limit and the module size are worked out on UTF-8 bytes, not characters: one rupee sign
    // counts as three.
    const QByteArray bytes = data.toUtf8();
    if (bytes.size() > EscPosBuilder::maxQrDataBytes) {
        qWarning() << "[PRINT] QR command of" << bytes.size() << "bytes left out: no symbol holds it";
        return;
    }
    applyAlign(builder, alignOf(command.value(QStringLiteral("align"))));
    const int moduleSize = PrintObjectExecutor::qrModuleSizeFor(bytes, builder.typography().paperWidthDots());
    builder.feed(1);
    builder.qrCode(data, moduleSize);
    builder.feed(1);
    builder.resetToBaseFont();
}

} // namespace

// Members are initialised in their declared order, so the typography must stay declared last: it
// reads m_paper and m_fontSize after the parameters were moved into them.
PrintObjectExecutor::PrintObjectExecutor(QString fontSize, QString paper)
    : m_paper(std::move(paper)), m_fontSize(std::move(fontSize)),
      m_typography(ReceiptTypography::capToHead(m_paper), m_fontSize)
{
}

QJsonObject PrintObjectExecutor::payloadFrom(const QJsonObject &payload)
{
    QJsonValue nested = payload.value(QStringLiteral("print_object"));
    if (json::isAbsent(nested))
        nested = payload.value(QStringLiteral("printObject"));
    if (!nested.isObject())
        return payload;
    const QJsonObject inner = nested.toObject();
    QJsonObject merged = payload;
    for (auto it = inner.constBegin(); it != inner.constEnd(); ++it)
        merged.insert(it.key(), it.value());
    // The nested paper goes before the outer one and is written to both keys. With receipt_width
    // "80mm" outside and paper "58mm" inside, the plain merge would keep both, and a later paperOf
    // would pick 80mm.
    std::optional<QString> paper = paperOf(inner);
    if (!paper)
        paper = paperOf(payload);
    if (paper) {
        merged.insert(QStringLiteral("paper"), *paper);
        merged.insert(QStringLiteral("receipt_width"), *paper);
    }
    return merged;
}

// The first key present decides, even when its value is an empty list or of no use; later keys are
// not tried. An object found there is searched one level down, where empty lists are passed over.
QJsonArray PrintObjectExecutor::commandsFromPayload(const QJsonObject &payload)
{
    QJsonValue found;
    for (const QString &key : listKeys) {
        found = payload.value(key);
        if (!json::isAbsent(found))
            break;
    }
    if (found.isArray())
        return found.toArray();
    if (!found.isObject())
        return {};
    const QJsonObject inner = found.toObject();
    for (const QString &key : listKeys) {
        const QJsonValue value = inner.value(key);
        if (value.isArray() && !value.toArray().isEmpty())
            return value.toArray();
    }
    return {};
}

PrintObjectExecutor PrintObjectExecutor::fromPayload(const QJsonObject &payload)
{
    const QJsonObject merged = payloadFrom(payload);
    const QString paper = paperOf(merged).value_or(QStringLiteral("80mm"));
    const QString fontSize = json::textFormOr(merged.value(QStringLiteral("font_size")), QStringLiteral("medium"));
    return PrintObjectExecutor(fontSize, paper);
}

std::optional<int> PrintObjectExecutor::qrSymbolModules(const QByteArray &data)
{
    if (data.isEmpty())
        return std::nullopt;
    // Version 0 lets libqrencode choose the smallest symbol that fits. The library allocates the
    // result, so the width is copied out before it is freed.
    QRcode *code = QRcode_encodeData(int(data.size()), reinterpret_cast<const unsigned char *>(data.constData()), 0,
                                     QR_ECLEVEL_M);
    if (!code)
        return std::nullopt;
    const int width = code->width;
    QRcode_free(code);
    return width;
}

int PrintObjectExecutor::qrModuleSizeFor(const QByteArray &data, int paperWidthDots)
{
    const int preferred = paperWidthDots < 576 ? 4 : 6;
    const std::optional<int> modules = qrSymbolModules(data);
    if (!modules)
        return preferred;
    // The 8 added modules are the quiet zone, four on each side. On 384 dots a 57-module symbol
    // allows 384 / 65 = 5 and keeps the preferred 4, while 177 modules allow only 384 / 185 = 2.
    // The lower bound keeps the size from reaching zero.
    const int bound = std::clamp(paperWidthDots / (*modules + 8), 1, 16);
    return std::min(preferred, bound);
}

// The text goes into a copy, so the shared command stays as it is for the other lines that use it.
QJsonArray PrintLines::toArray() const
{
    QJsonArray out;
    for (const Line &line : lines) {
        const QJsonValue entry = command(line.command);
        if (!line.text) {
            out.append(entry);
            continue;
        }
        QJsonObject copy = entry.toObject();
        copy.insert(QStringLiteral("text"), *line.text);
        out.append(copy);
    }
    return out;
}

QCoro::Task<QByteArray> PrintObjectExecutor::buildBytes(QJsonArray commands) const
{
    PrintLines lines;
    lines.lines.reserve(commands.size());
    for (qsizetype i = 0; i < commands.size(); ++i)
        lines.lines.append(PrintLines::Line{i, std::nullopt});
    // Moved only after the loop, which still needs the list's size to number the lines.
    lines.commands = std::move(commands);
    co_return co_await buildBytes(std::move(lines));
}

QCoro::Task<QByteArray> PrintObjectExecutor::buildBytes(PrintLines lines) const
{
    // Copied so that nothing after the wait for a logo reads a member of the executor.
    const ReceiptTypography typography = m_typography;
    EscPosBuilder builder(typography, true);
    bool initialized = false;
    for (const PrintLines::Line &line : std::as_const(lines.lines)) {
        const QJsonValue entry = lines.command(line.command);
        if (!entry.isObject())
            continue;
        const QJsonObject command = entry.toObject();
        const QString type = command.value(QStringLiteral("type")).toString();
        if (!recognisedTypes().contains(type))
            continue;
        // Waits for the first known command, so skipped entries alone cause no initialise
        // sequence.
        if (!initialized) {
            builder.initialize();
            initialized = true;
        }
        if (type == u"text") {
            runText(builder, command, line.text);
        } else if (type == u"row") {
            runRow(builder, command);
        } else if (type == u"divider" || type == u"dottedLine" || type == u"dotted_line" || type == u"separator"
                   || type == u"line" || type == u"hr") {
            builder.resetFontStyle();
            builder.alignLeft();
            builder.hr();
        } else if (type == u"feed" || type == u"feedLine") {
            builder.feed(lineCount(command, 1));
        } else if (type == u"logo") {
            qint64 maxWidth = intField(command, "max_width_dots", 0);
            // A width under 16 dots, the default 0 included, or one beyond the paper means the
            // full paper width. Checking before the cast to int keeps a huge value from wrapping.
            if (maxWidth < 16 || maxWidth > typography.paperWidthDots())
                maxWidth = typography.paperWidthDots();
            const QString url = json::textFormOr(command.value(QStringLiteral("url")));
            const QString align = alignName(alignOf(command.value(QStringLiteral("align"))));
            const std::optional<QByteArray> raster =
                co_await ThermalLogo::rasterBytes(int(maxWidth), typography.paperWidthDots(), url, align);
            // The wanted alignment was already handed to rasterBytes, so the raw bytes are sent
            // with the printer set to left.
            builder.alignLeft();
            if (raster) {
                builder.raw(*raster);
                builder.feed(1);
                builder.ensureRupeeGlyph();
            }
            builder.resetToBaseFont();
        } else if (type == u"qr" || type == u"qr_code") {
            runQr(builder, command);
        } else if (type == u"cut" || type == u"fullCutPaper") {
            builder.feed(lineCount(command, 2));
            builder.cut(json::textFormOr(command.value(QStringLiteral("mode")), QStringLiteral("full")));
        } else if (type == u"halfCutPaper" || type == u"partialCutPaper") {
            builder.feed(lineCount(command, 2));
            builder.cut(QStringLiteral("partial"));
        } else if (type == u"drawer" || type == u"open_drawer" || type == u"openDrawer") {
            // Narrows without wrapping, yet keeps values outside a byte recognisable as such: 1000
            // becomes 256 and -50 becomes -1.
            const auto clampInt = [](qint64 v) { return int(std::clamp<qint64>(v, -1, 256)); };
            builder.openDrawer(clampInt(intFieldEither(command, "pin", "m", 0)),
                               clampInt(intFieldEither(command, "t1", "on_time", 60)),
                               clampInt(intFieldEither(command, "t2", "off_time", 120)));
        }
    }
    co_return builder.build();
}
