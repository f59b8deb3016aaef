/*
 * Reads, writes and repairs the blocks that make up a print template. Reading takes the usable
 * entries of the "blocks" list, each filled with defaults for its missing keys, and then the
 * version. The repair is a separate step on a finished list: it guarantees an order-type and a
 * date block, splitting a combined one or inserting what is missing. Writing leaves unset optional
 * fields out of the JSON.
 */
#include "models/print_template_block.h"

#include <QJsonArray>

#include "utils/json_utils.h"

namespace {

std::optional<QString> text(const QJsonObject &json, const char *key)
{
    return json::optionalText(json, QLatin1String(key));
}

void insertWhenSet(QJsonObject &json, const char *key, const std::optional<QString> &value)
{
    // An unset field gets no key at all, while a set but empty text is written, so the two stay
    // distinct in the JSON.
    if (value)
        json.insert(QLatin1String(key), *value);
}

} // namespace

PrintTemplateBlock PrintTemplateBlock::read(const QJsonObject &json)
{
    PrintTemplateBlock block;
    block.type = text(json, "type").value_or(QString());
    block.toggle = text(json, "toggle");
    block.align = text(json, "align").value_or(QStringLiteral("left"));
    block.bind = text(json, "bind");
    block.label = text(json, "label");
    block.value = text(json, "value");
    block.style = text(json, "style").value_or(QStringLiteral("normal"));
    block.format = text(json, "format");
    block.whenEmpty = text(json, "when_empty");
    block.showModifiers = json::optionalFlag(json, QStringLiteral("show_modifiers"), true);
    block.showHeaders = json::optionalFlag(json, QStringLiteral("show_headers"), true);
    block.lines = print_template::normalizeSpaceLines(json.value(QStringLiteral("lines")));
    block.enabled = json::optionalFlag(json, QStringLiteral("enabled"), true);
    return block;
}

QJsonObject PrintTemplateBlock::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("type"), type);
    insertWhenSet(json, "toggle", toggle);
    json.insert(QStringLiteral("align"), align);
    insertWhenSet(json, "bind", bind);
    insertWhenSet(json, "label", label);
    insertWhenSet(json, "value", value);
    json.insert(QStringLiteral("style"), style);
    insertWhenSet(json, "format", format);
    insertWhenSet(json, "when_empty", whenEmpty);
    json.insert(QStringLiteral("show_modifiers"), showModifiers);
    json.insert(QStringLiteral("show_headers"), showHeaders);
    json.insert(QStringLiteral("lines"), lines);
    json.insert(QStringLiteral("enabled"), enabled);
    return json;
}

// Fields without a parameter here, such as label, value and the flags, keep the struct's defaults.
PrintTemplateBlock PrintTemplateBlock::make(const QString &type, const std::optional<QString> &toggle,
                                            const QString &align, const std::optional<QString> &bind,
                                            const QString &style, const std::optional<QString> &format,
                                            const std::optional<QString> &whenEmpty)
{
    PrintTemplateBlock block;
    block.type = type;
    block.toggle = toggle;
    block.align = align;
    block.bind = bind;
    block.style = style;
    block.format = format;
    block.whenEmpty = whenEmpty;
    return block;
}

namespace print_template {

int normalizeSpaceLines(const QJsonValue &value)
{
    qint64 lines = 1;
    // toInteger() gives 0 for a fractional number, so 2.5 fails this test while 3.0 passes as 3.
    if (value.isDouble() && value.toDouble() == double(value.toInteger())) {
        lines = value.toInteger();
    } else if (const auto textForm = json::textForm(value)) {
        bool ok = false;
        const qint64 parsed = textForm->trimmed().toLongLong(&ok);
        if (ok)
            lines = parsed;
    }
    // Clamped while still 64 bits wide, so a huge number can't wrap when narrowed to int: 0
    // becomes 1, 9 becomes 5.
    return int(std::clamp<qint64>(lines, 1, 5));
}

PrintTemplateBlock block(const char *type, const char *toggle, const char *align, const char *bind, const char *style,
                         const char *format, const char *whenEmpty, const char *label, const char *value)
{
    auto optional = [](const char *text) -> std::optional<QString> {
        // Null means unset; an empty literal gives a field that is set to an empty text.
        return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
    };
    PrintTemplateBlock made = PrintTemplateBlock::make(QString::fromUtf8(type), optional(toggle),
                                                       QString::fromUtf8(align), optional(bind),
                                                       QString::fromUtf8(style), optional(format), optional(whenEmpty));
    made.label = optional(label);
    made.value = optional(value);
    return made;
}

PrintTemplateBlock orderTypeBlock()
{
    return block("field", "show_order_type", "left", "order.type", "bold", "order_type", "hide");
}

PrintTemplateBlock dateBlock()
{
    return block("field", "show_datetime", "left", "order.created_at", "normal", "datetime", "hide");
}

QList<PrintTemplateBlock> ensureTypeDatetimeBlocks(const QList<PrintTemplateBlock> &blocks)
{
    QList<PrintTemplateBlock> out;
    bool hasType = false;
    bool hasDate = false;
    for (const PrintTemplateBlock &block : blocks) {
        // An unset bind compares unequal to any text, so blocks without one simply pass through.
        // The pair takes the combined block's own place in the order.
        if (block.bind == u"order.type_and_datetime") {
            out << orderTypeBlock() << dateBlock();
            hasType = hasDate = true;
            continue;
        }
        // Only the bind counts: a block that is present but disabled isn't added a second time.
        hasType = hasType || block.bind == u"order.type";
        hasDate = hasDate || block.bind == u"order.created_at";
        out.append(block);
    }
    if (hasType && hasDate)
        return out;
    QList<PrintTemplateBlock> missing;
    if (!hasType)
        missing.append(orderTypeBlock());
    if (!hasDate)
        missing.append(dateBlock());
    // Stays 0 without an order-number block, which puts the missing blocks at the very front.
    qsizetype at = 0;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i].bind == u"order.order_number") {
            at = i + 1;
            break;
        }
    }
    // Adding i keeps type before date: header, number, items becomes header, number, type, date,
    // items.
    for (qsizetype i = 0; i < missing.size(); ++i)
        out.insert(at + i, missing[i]);
    return out;
}

ReadBlocks readBlocks(const std::optional<QJsonObject> &json)
{
    ReadBlocks read;
    if (!json)
        return read;
    const QJsonValue list = json->value(QStringLiteral("blocks"));
    // Leaves before the version is looked at, so without a usable list the version stays 1 and a
    // wrongly typed one doesn't throw.
    if (!list.isArray() || list.toArray().isEmpty())
        return read;
    for (const QJsonValue &element : list.toArray()) {
        if (!element.isObject())
            continue;
        PrintTemplateBlock block = PrintTemplateBlock::read(element.toObject());
        // Entries without a type are dropped. If none remain, the list is empty, which means the
        // defaults, yet the version below is still read.
        if (!block.type.isEmpty())
            read.blocks.append(block);
    }
    const QJsonValue version = json->value(QStringLiteral("version"));
    if (!json::isAbsent(version)) {
        // Stricter than the line count above: 2 and 2.0 pass, but 2.5 and the text "2" throw.
        if (!version.isDouble() || version.toDouble() != double(version.toInteger()))
            throw JsonFormatError(QStringLiteral("Expected an integer for \"version\""));
        read.version = int(version.toInteger());
    }
    return read;
}

} // namespace print_template
