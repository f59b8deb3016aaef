/*
 * Holds the built-in layout of a token slip and reads a stored one from JSON. A stored block list
 * gets missing leading blocks put in front and its counter name blocks brought to one form before
 * it is converted to token blocks. The built-in list serves both as the fallback for an empty
 * template and as the source of those leading blocks.
 */
#include "models/token_template.h"

#include <QJsonArray>

namespace {

using print_template::block;

// The logo, the restaurant name and the header line lead every token slip.
QList<PrintTemplateBlock> ensureHeaderBlocks(const QList<PrintTemplateBlock> &blocks)
{
    bool hasLogo = false;
    QStringList binds;
    for (const PrintTemplateBlock &each : blocks) {
        hasLogo = hasLogo || each.type == u"logo";
        if (each.bind)
            binds.append(*each.bind);
    }
    QList<PrintTemplateBlock> front;
    const QList<TokenTemplateBlock> defaults = TokenTemplate::defaultBlocks();
    // Relies on the logo, restaurant name and header line being the first three default blocks;
    // reordering defaultBlocks() would add the wrong ones. The logo has no bind and is matched by
    // type, the others by bind. Blocks already present are not moved: [restaurant.name,
    // order.token] becomes logo, header line, restaurant.name, order.token.
    for (int i = 0; i < 3; ++i) {
        const PrintTemplateBlock &candidate = defaults[i];
        const bool present = candidate.type == u"logo" ? hasLogo : binds.contains(candidate.bind.value_or(QString()));
        if (!present)
            front.append(candidate);
    }
    return front + blocks;
}

// Works on its own copy of the list. A toggle already set is kept, but the line count and label
// are overwritten in any case, so the name prints without a prefix.
QList<PrintTemplateBlock> normalizeKitchenCounterBlocks(QList<PrintTemplateBlock> blocks)
{
    for (PrintTemplateBlock &each : blocks) {
        if (each.bind != u"kitchen.counter_name" && each.bind != u"kitchen.name")
            continue;
        if (!each.toggle)
            each.toggle = QStringLiteral("show_counter_name");
        each.lines = 1;
        each.label.reset();
    }
    return blocks;
}

} // namespace

QList<TokenTemplateBlock> TokenTemplate::defaultBlocks()
{
    // The first three entries are also read by position in ensureHeaderBlocks(), so keep them in
    // front and in this order.
    const QList<PrintTemplateBlock> blocks{
        block("logo", "show_logo", "center", nullptr, "normal"),
        block("field", "show_restaurant_name", "center", "restaurant.name", "title"),
        block("text", nullptr, "center", "settings.header_line", "normal", nullptr, "hide"),
        block("field", nullptr, "center", "order.token", "large_bold", nullptr, "hide", "TOKEN #"),
        block("field", nullptr, "left", "order.order_number", "bold", nullptr, nullptr, "Bill No: "),
        block("field", "show_order_type", "left", "order.type", "bold", "order_type", "hide"),
        block("field", "show_datetime", "left", "order.created_at", "normal", "datetime", "hide", "Date: "),
        block("divider", nullptr, "left", nullptr, "normal"),
        block("item_line", "show_item_modifiers", "left", nullptr, "normal"),
        block("divider", nullptr, "left", nullptr, "normal"),
        block("field", "show_item_index", "center", "item.index_label", "normal", nullptr, "hide"),
        block("text", nullptr, "center", "settings.footer_line", "normal", nullptr, "hide"),
        block("field", "show_counter_name", "center", "kitchen.counter_name", "title", nullptr, "hide"),
    };
    return print_template::as<TokenTemplateBlock>(blocks);
}

TokenTemplate TokenTemplate::fromJson(const std::optional<QJsonObject> &json)
{
    const print_template::ReadBlocks read = print_template::readBlocks(json);
    TokenTemplate result;
    result.version = read.version;
    // An empty list returns before the repairs, so the default blocks stay and only the version is
    // taken over.
    if (read.blocks.isEmpty())
        return result;
    QList<PrintTemplateBlock> blocks = ensureHeaderBlocks(read.blocks);
    // The counter blocks are adjusted last, when the other steps have finished adding to the list.
    blocks = normalizeKitchenCounterBlocks(print_template::ensureTypeDatetimeBlocks(blocks));
    result.blocks = print_template::as<TokenTemplateBlock>(blocks);
    return result;
}

QJsonObject TokenTemplate::toJson() const
{
    return print_template::toJson(version, blocks);
}
