#pragma once

#include <QJsonObject>
#include <QList>
#include <optional>

#include "models/print_template_block.h"

struct ReceiptTemplateBlock : PrintTemplateBlock
{
    ReceiptTemplateBlock() = default;
    explicit ReceiptTemplateBlock(const PrintTemplateBlock &block) : PrintTemplateBlock(block) {}

    static ReceiptTemplateBlock fromJson(const QJsonObject &json) { return ReceiptTemplateBlock(read(json)); }
};

// The customer receipt as an ordered list of blocks. Reading repairs older
// templates; a missing or empty one gives the built-in default.
struct ReceiptTemplate
{
    int version = 1;
    QList<ReceiptTemplateBlock> blocks = defaultBlocks();

    // Throws JsonFormatError for a wrongly typed value.
    static ReceiptTemplate fromJson(const std::optional<QJsonObject> &json);
    QJsonObject toJson() const;
    static QList<ReceiptTemplateBlock> defaultBlocks();

    bool operator==(const ReceiptTemplate &) const = default;
};
