#pragma once

#include <QJsonObject>
#include <QList>
#include <optional>

#include "models/print_template_block.h"

struct TokenTemplateBlock : PrintTemplateBlock
{
    TokenTemplateBlock() = default;
    explicit TokenTemplateBlock(const PrintTemplateBlock &block) : PrintTemplateBlock(block) {}

    static TokenTemplateBlock fromJson(const QJsonObject &json) { return TokenTemplateBlock(read(json)); }
};

// A counter-token slip as an ordered list of blocks, repaired on reading.
struct TokenTemplate
{
    int version = 1;
    QList<TokenTemplateBlock> blocks = defaultBlocks();

    // Throws JsonFormatError for a wrongly typed value.
    static TokenTemplate fromJson(const std::optional<QJsonObject> &json);
    QJsonObject toJson() const;
    static QList<TokenTemplateBlock> defaultBlocks();

    bool operator==(const TokenTemplate &) const = default;
};
