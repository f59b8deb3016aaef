#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One block of a receipt or counter-token template. Both template kinds share
// these fields, their JSON and their reading rules.
struct PrintTemplateBlock
{
    QString type;
    std::optional<QString> toggle;
    QString align = QStringLiteral("left");
    std::optional<QString> bind;
    std::optional<QString> label;
    std::optional<QString> value;
    QString style = QStringLiteral("normal");
    std::optional<QString> format;
    std::optional<QString> whenEmpty;
    bool showModifiers = true;
    bool showHeaders = true;
    int lines = 1; // 1..5
    bool enabled = true;

    // Throws JsonFormatError for a text or flag key of the wrong kind.
    static PrintTemplateBlock read(const QJsonObject &json);
    QJsonObject toJson() const;

    // A block built by hand (defaults, repairs).
    static PrintTemplateBlock make(const QString &type, const std::optional<QString> &toggle, const QString &align,
                                   const std::optional<QString> &bind, const QString &style,
                                   const std::optional<QString> &format = std::nullopt,
                                   const std::optional<QString> &whenEmpty = std::nullopt);

    bool operator==(const PrintTemplateBlock &) const = default;
};

namespace print_template {

// "lines" of a space block: an integer or a text holding one, else 1; 1..5.
int normalizeSpaceLines(const QJsonValue &value);

// A block from literal texts; a null pointer leaves that field unset.
PrintTemplateBlock block(const char *type, const char *toggle, const char *align, const char *bind, const char *style,
                         const char *format = nullptr, const char *whenEmpty = nullptr, const char *label = nullptr,
                         const char *value = nullptr);

// The blocks inserted by the order-type and date repair.
PrintTemplateBlock orderTypeBlock();
PrintTemplateBlock dateBlock();

// Replaces a combined "order.type_and_datetime" block by the two blocks and
// adds whichever of them is missing after the order-number block.
QList<PrintTemplateBlock> ensureTypeDatetimeBlocks(const QList<PrintTemplateBlock> &blocks);

struct ReadBlocks
{
    QList<PrintTemplateBlock> blocks; // empty: use the defaults
    int version = 1;
};

// The common part of reading a template: the blocks of a usable "blocks"
// list and the version. Throws JsonFormatError for a wrongly typed value.
ReadBlocks readBlocks(const std::optional<QJsonObject> &json);

// The blocks as one template kind's block type.
template <typename Block>
QList<Block> as(const QList<PrintTemplateBlock> &blocks)
{
    QList<Block> out;
    out.reserve(blocks.size());
    for (const PrintTemplateBlock &each : blocks)
        out.append(Block(each));
    return out;
}

// {"version", "blocks"} of either template kind.
template <typename Block>
QJsonObject toJson(int version, const QList<Block> &blocks)
{
    QJsonArray list;
    for (const Block &each : blocks)
        list.append(each.toJson());
    return QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("blocks"), list}};
}

} // namespace print_template
