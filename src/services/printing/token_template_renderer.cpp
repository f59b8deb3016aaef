/*
 * Turns a token template into the ESC/POS bytes of one slip. buildBytes walks the template's
 * blocks in order, isVisible decides whether a block is drawn, and renderBlock picks the drawing
 * routine by block type. Text for a block comes from resolveBind, which maps a bind name to venue,
 * order, settings or item data. The renderer works on its own copies of the inputs and its methods
 * are const, so the builder handed from step to step is the one thing that changes.
 */
#include "services/printing/token_template_renderer.h"

#include "services/printing/slip_block_rendering.h"
#include "utils/formatting.h"

// The result is never empty: a slip without lines yields a one-element vector holding a copy of
// itself, so callers loop over single-item and multi-line slips in the same way.
std::vector<TokenPrintItem> TokenPrintItem::itemLines() const
{
    if (!lines.empty())
        return lines;
    return {*this};
}

// m_typography is built from the members, not from the parameters, which have been moved from by
// then. This relies on m_typography being declared after both settings members, since members are
// initialised in declaration order. A token font size wins over the receipt font size when it is
// set.
TokenTemplateRenderer::TokenTemplateRenderer(PrintVenueContext venue, OfflinePrintOrder order,
                                             PosReceiptSettings receiptSettings, PosTokenSettings tokenSettings,
                                             TokenTemplate tokenTemplate, TokenPrintItem item)
    : m_venue(std::move(venue)), m_order(std::move(order)), m_receiptSettings(std::move(receiptSettings)),
      m_tokenSettings(std::move(tokenSettings)), m_template(std::move(tokenTemplate)), m_item(std::move(item)),
      m_typography(ReceiptTypography::capToHead(m_receiptSettings.paper),
                   m_tokenSettings.fontSize.value_or(m_receiptSettings.fontSize))
{
}

QString TokenTemplateRenderer::money(double amount) const
{
    return formatMoneyThermal(m_venue.currency, m_receiptSettings.showCurrencySymbol, amount);
}

// A block without a toggle, or with a name not listed here, counts as switched on, so an unknown
// toggle never hides a block. The first three names read the receipt settings and the rest read
// the token settings.
bool TokenTemplateRenderer::toggleEnabled(const std::optional<QString> &toggle) const
{
    if (!toggle)
        return true;
    const QString &name = *toggle;
    if (name == u"show_logo")
        return m_receiptSettings.showLogo;
    if (name == u"show_restaurant_name")
        return m_receiptSettings.showRestaurantName;
    if (name == u"show_order_type")
        return m_receiptSettings.showOrderType;
    if (name == u"show_datetime")
        return m_tokenSettings.showDatetime;
    if (name == u"show_item_modifiers")
        return m_tokenSettings.showItemModifiers;
    if (name == u"show_item_index")
        return m_tokenSettings.showItemIndex;
    if (name == u"show_counter_name")
        return m_tokenSettings.showCounterName;
    return true;
}

// The block's own value is used only when there is no bind or the bind is unknown. A known bind
// with nothing behind it gives an empty text instead: item.variant_name on an item without a
// variant yields "", even if the block carries a value.
QString TokenTemplateRenderer::resolveBind(const TokenTemplateBlock &block) const
{
    const QString fallback = block.value.value_or(QString());
    if (!block.bind)
        return fallback;
    const QString &bind = *block.bind;
    if (const std::optional<QString> common = slip_blocks::commonBind(bind, m_venue, m_order))
        return *common;
    if (bind == u"settings.header_line")
        return m_tokenSettings.headerLine;
    if (bind == u"settings.footer_line")
        return m_tokenSettings.footerLine;
    if (bind == u"item.name")
        return m_item.name;
    if (bind == u"item.variant_name")
        return m_item.variantName.value_or(QString());
    if (bind == u"item.quantity")
        return QString::number(m_item.quantity);
    if (bind == u"item.index_label")
        return m_item.indexLabel;
    if (bind == u"kitchen.counter_name")
        return m_item.counterName.value_or(QString());
    if (bind == u"kitchen.name")
        return m_item.kitchenName.value_or(QString());
    // "order.table_name" included: a counter token does not name the table.
    return fallback;
}

QString TokenTemplateRenderer::formatOrderTypeAndDatetimeLine() const
{
    // The date is requested when either the receipt or the token settings want it, while the order
    // type follows the receipt settings alone.
    return slip_blocks::orderTypeAndDatetimeLine(m_order.orderType, m_receiptSettings.showOrderType,
                                                 m_order.createdAt,
                                                 m_receiptSettings.showDatetime || m_tokenSettings.showDatetime);
}

bool TokenTemplateRenderer::isVisible(const TokenTemplateBlock &block) const
{
    // The block's own switch and its toggle come first and can hide a block of whatever type; the
    // checks below can only hide more.
    if (!block.enabled || !toggleEnabled(block.toggle))
        return false;
    // The receipt setting applies even when the block carries no toggle, and an empty logo URL
    // hides the block too.
    if (block.type == u"logo")
        return m_receiptSettings.showLogo && !slip_blocks::thermalLogoUrl(m_venue).isEmpty();
    if (block.type == u"field" || block.type == u"text") {
        // These are the same three settings that formatOrderTypeAndDatetimeLine reads, so keep the
        // two in step.
        const bool combinedOn =
            m_receiptSettings.showOrderType || m_receiptSettings.showDatetime || m_tokenSettings.showDatetime;
        return slip_blocks::textBlockVisible(
            block, combinedOn, [this] { return formatOrderTypeAndDatetimeLine(); },
            [this, &block] { return resolveBind(block); });
    }
    // With several lines the modifiers belong to each line and are left to renderItemLine. The
    // list tested here is the slip's own, not the one of an entry in lines.
    if (block.type == u"item_modifiers")
        return m_item.itemLines().size() == 1 && !m_item.modifiers.isEmpty();
    if (block.type == u"item_line")
        return !m_item.itemLines().empty();
    return true;
}

QCoro::Task<QByteArray> TokenTemplateRenderer::buildBytes() const
{
    // A coroutine does not keep the object it was called on alive. The copy lives in the coroutine
    // frame, so the caller may drop the renderer while the logo is awaited, and the block
    // references below stay valid.
    const TokenTemplateRenderer self = *this;
    EscPosBuilder builder(self.m_typography, self.m_receiptSettings.showCurrencySymbol);
    builder.initialize();
    for (const TokenTemplateBlock &block : self.m_template.blocks) {
        // Each block is awaited before the next starts, which keeps the output in template order.
        if (self.isVisible(block))
            co_await self.renderBlock(builder, block);
    }
    builder.feed(2);
    co_return builder.build();
}

// The reference parameters are valid across the await because buildBytes owns both the builder and
// the blocks and waits for this task.
QCoro::Task<void> TokenTemplateRenderer::renderBlock(EscPosBuilder &builder, const TokenTemplateBlock &block) const
{
    const QString &type = block.type;
    if (type == u"logo") {
        const int maxWidth =
            m_typography.logoMaxWidthDotsForToken(m_receiptSettings.logoSize, m_tokenSettings.logoSize);
        co_await slip_blocks::renderLogo(builder, maxWidth, slip_blocks::thermalLogoUrl(m_venue), block.align);
    } else if (type == u"field") {
        renderField(builder, block);
    } else if (type == u"text") {
        slip_blocks::renderText(builder, resolveBind(block), block.align);
    } else if (type == u"item_modifiers") {
        // Font and alignment are set afresh so that the modifiers do not depend on what the
        // previous block left on the builder.
        builder.resetToBaseFont();
        builder.alignLeft();
        slip_blocks::renderModifiers(builder, m_item.modifiers, m_venue.currency,
                                     m_receiptSettings.showCurrencySymbol);
    } else if (type == u"item_line") {
        renderItemLine(builder, block);
    } else {
        // Every other type lands here, including ones this renderer does not know, since isVisible
        // lets them through.
        slip_blocks::renderSpacing(builder, block);
    }
}

void TokenTemplateRenderer::renderField(EscPosBuilder &builder, const TokenTemplateBlock &block) const
{
    const bool combined = block.format == u"order_type_datetime";
    // Kitchen and counter names stand alone, whatever label the block carries.
    const bool kitchenBind = block.bind == u"kitchen.counter_name" || block.bind == u"kitchen.name";
    // At most one of the two texts is filled: the combined line for the order_type_datetime
    // format, otherwise the resolved bind.
    slip_blocks::renderField(builder, block, combined ? formatOrderTypeAndDatetimeLine() : QString(),
                             combined ? QString() : resolveBind(block),
                             kitchenBind ? QString() : m_receiptSettings.resolveFieldLabel(block.bind, block.format,
                                                                                          block.label));
}

void TokenTemplateRenderer::renderItemLine(EscPosBuilder &builder, const TokenTemplateBlock &block) const
{
    const std::vector<TokenPrintItem> lines = m_item.itemLines();
    if (block.showHeaders && !lines.empty()) {
        builder.resetToBaseFont();
        builder.hr();
        builder.row(QStringLiteral("Item"), QStringLiteral("Amount"));
        builder.hr();
    }
    // The feed goes between lines only, so three lines get two feeds and a single line gets none.
    bool first = true;
    for (const TokenPrintItem &line : lines) {
        if (!first)
            builder.feed(1);
        first = false;
        const QString amount = money(line.amount);
        // Quantity 2 of "Tea" becomes "2x Tea".
        const QString label = QString::number(line.quantity) + QStringLiteral("x ") + line.name;
        builder.resetFontStyle();
        builder.alignLeft();
        slip_blocks::applyAlign(builder, block.align);
        // Centred and right-aligned lines are written as one bold string, with two spaces between
        // label and amount, so both move together. Bold is cleared again before the variant and
        // modifiers are written.
        if (block.align == u"center" || block.align == u"right") {
            builder.applyBlockStyle(QStringLiteral("bold"));
            builder.text(label + QStringLiteral("  ") + amount);
            builder.clearBlockStyle(QStringLiteral("bold"));
        } else {
            builder.row(label, amount);
        }
        // A variant name of nothing but spaces counts as no variant and prints no line.
        const QString variant = line.variantName.value_or(QString()).trimmed();
        if (!variant.isEmpty())
            builder.text(QStringLiteral("  ") + variant);
        if (block.showModifiers)
            slip_blocks::renderModifiers(builder, line.modifiers, m_venue.currency,
                                         m_receiptSettings.showCurrencySymbol);
    }
}
