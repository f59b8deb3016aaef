/*
 * Holds the built-in receipt layout and reads a stored one from JSON. A stored block list passes
 * through a chain of repairs that add a missing branch address and put the divider lines in place,
 * and is then converted to receipt blocks. The built-in list is used as it stands, without the
 * repairs.
 */
#include "models/receipt_template.h"

#include <QJsonArray>

namespace {

using print_template::block;
using print_template::ReadBlocks;

// An address block anywhere leaves the list alone, so a chosen position is kept. Otherwise one
// goes right after the first "branch.name": in [logo, branch.name, totals] it lands at index 2.
// Without a branch name it becomes the first block.
QList<PrintTemplateBlock> ensureBranchAddress(QList<PrintTemplateBlock> blocks)
{
    for (const PrintTemplateBlock &each : blocks) {
        if (each.bind == u"branch.address")
            return blocks;
    }
    qsizetype at = 0;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        if (blocks[i].bind == u"branch.name") {
            at = i + 1;
            break;
        }
    }
    blocks.insert(at, block("field", "show_branch_address", "center", "branch.address", "normal", nullptr, "hide"));
    return blocks;
}

// Line items with a header print their own rules; totals want one above them.
QList<PrintTemplateBlock> ensureLineItemsSectionDividers(const QList<PrintTemplateBlock> &blocks)
{
    QList<PrintTemplateBlock> out;
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        // Looks ahead in the source list, so of two dividers before headed items only the second
        // is dropped.
        const bool beforeHeadedItems = i + 1 < blocks.size() && blocks[i + 1].type == u"line_items"
                                       && blocks[i + 1].showHeaders;
        if (blocks[i].type == u"divider" && beforeHeadedItems)
            continue;
        out.append(blocks[i]);
    }
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out[i].type != u"totals")
            continue;
        // Totals at the very top get no divider, as nothing stands above them to separate. Only
        // the first totals block is handled, hence the break after it.
        if (i > 0 && out[i - 1].type != u"divider")
            out.insert(i, block("divider", nullptr, "left", nullptr, "normal"));
        break;
    }
    return out;
}

} // namespace

QList<ReceiptTemplateBlock> ReceiptTemplate::defaultBlocks()
{
    // List order is receipt order. The second argument repeats a key of
    // PosReceiptSettings::toJson(), such as "show_tax_id", or is nullptr for a block without one.
    const QList<PrintTemplateBlock> blocks{
        block("logo", "show_logo", "center", nullptr, "normal"),
        block("field", "show_restaurant_name", "center", "restaurant.name", "title"),
        block("field", "show_branch_info", "center", "branch.name", "normal"),
        block("field", "show_branch_address", "center", "branch.address", "normal", nullptr, "hide"),
        block("field", "show_tax_id", "center", "restaurant.tax_id", "normal", nullptr, "hide", "Tax ID: "),
        block("text", nullptr, "center", "settings.header_line", "normal", nullptr, "hide"),
        block("field", nullptr, "center", "order.token", "large_bold", nullptr, "hide", "TOKEN #"),
        block("field", nullptr, "left", "order.order_number", "bold", nullptr, nullptr, "Bill No: "),
        block("field", "show_order_type", "left", "order.type", "bold", "order_type", "hide"),
        block("field", "show_datetime", "left", "order.created_at", "normal", "datetime", "hide", "Date: "),
        block("field", "show_table", "left", "order.table_name", "normal", nullptr, "hide", "Table: "),
        block("field", "show_customer_name", "left", "order.customer_name", "normal", nullptr, "hide", "Customer: "),
        block("field", "show_order_notes", "left", "order.notes", "normal", nullptr, "hide", "Note: "),
        block("line_items", nullptr, "left", nullptr, "normal"),
        block("divider", nullptr, "left", nullptr, "normal"),
        block("totals", nullptr, "left", nullptr, "normal"),
        block("payment_status", nullptr, "center", nullptr, "normal"),
        block("text", nullptr, "center", nullptr, "bold", nullptr, nullptr, nullptr, "Scan here to track order"),
        block("qr_code", nullptr, "center", "order.tracking_url", "normal", nullptr, "hide"),
        block("text", nullptr, "center", "settings.footer_line", "normal", nullptr, "hide"),
    };
    return print_template::as<ReceiptTemplateBlock>(blocks);
}

ReceiptTemplate ReceiptTemplate::fromJson(const std::optional<QJsonObject> &json)
{
    const ReadBlocks read = print_template::readBlocks(json);
    ReceiptTemplate result;
    result.version = read.version;
    // The member initialiser has already filled in the default blocks, so only the version comes
    // from the JSON here.
    if (read.blocks.isEmpty())
        return result;
    QList<PrintTemplateBlock> blocks = print_template::ensureTypeDatetimeBlocks(read.blocks);
    // The address must go in before the dividers are checked: if totals come first and the address
    // is put in front of them, they now have a block above and need a divider.
    blocks = ensureLineItemsSectionDividers(ensureBranchAddress(blocks));
    result.blocks = print_template::as<ReceiptTemplateBlock>(blocks);
    return result;
}

QJsonObject ReceiptTemplate::toJson() const
{
    return print_template::toJson(version, blocks);
}
