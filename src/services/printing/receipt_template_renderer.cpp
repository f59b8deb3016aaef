/*
 * Turns an order, the receipt settings, a template and the venue data into printer bytes.
 * buildBytes walks the template's blocks in order, asks isVisible and isCaptionOfEmptyQr whether
 * to print each one, and hands the rest to renderBlock, which picks the drawing method by the
 * block's type. The drawing methods write to one shared EscPosBuilder, so fonts, bold and
 * alignment carry over from block to block unless they are reset. Visibility and drawing both take
 * their text from resolveBind, which keeps the two in agreement.
 */
#include "services/printing/receipt_template_renderer.h"

#include <QLocale>

#include "services/printing/slip_block_rendering.h"
#include "utils/formatting.h"

namespace {

// Shortest form, always with a decimal point: 5 -> "5.0", 2.5 -> "2.5".
QString rateText(double rate)
{
    QString text = QString::number(rate, 'g', QLocale::FloatingPointShortest);
    // A rate in exponent form has an 'e' and is left alone, since ".0" after the exponent would no
    // longer read as a number.
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

// Members are initialised in the order the class declares them, not in the order of this list.
// m_typography reads m_settings, so it must stay declared after it; the parameter itself has been
// moved from by then.
ReceiptTemplateRenderer::ReceiptTemplateRenderer(OfflinePrintOrder order, PosReceiptSettings settings,
                                                 ReceiptTemplate receiptTemplate, PrintVenueContext venue)
    : m_venue(std::move(venue)), m_order(std::move(order)), m_settings(std::move(settings)),
      m_template(std::move(receiptTemplate)),
      m_typography(ReceiptTypography::capToHead(m_settings.paper), m_settings.fontSize)
{
}

QString ReceiptTemplateRenderer::money(double amount) const
{
    // Prices repeat down a receipt and number formatting dominates its cost.
    const auto known = m_moneyTexts.constFind(amount);
    // The amount alone is the key. That holds as long as the currency and the symbol setting do
    // not change during the renderer's life; a setter for either would have to clear the cache.
    if (known != m_moneyTexts.constEnd())
        return *known;
    const QString text = formatMoneyThermal(m_venue.currency, m_settings.showCurrencySymbol, amount);
    m_moneyTexts.insert(amount, text);
    return text;
}

// A block without a toggle, or with a name not listed here, counts as enabled. A new template
// toggle therefore has no effect until it gets a branch of its own.
bool ReceiptTemplateRenderer::toggleEnabled(const std::optional<QString> &toggle) const
{
    if (!toggle)
        return true;
    const QString &name = *toggle;
    const PosReceiptSettings &s = m_settings;
    if (name == u"show_logo")
        return s.showLogo;
    if (name == u"show_restaurant_name")
        return s.showRestaurantName;
    if (name == u"show_branch_info")
        return s.showBranchInfo;
    if (name == u"show_branch_address")
        return s.showBranchAddress;
    if (name == u"show_tax_id")
        return s.showTaxId;
    if (name == u"show_datetime")
        return s.showDatetime;
    if (name == u"show_table")
        return s.showTable;
    if (name == u"show_order_type")
        return s.showOrderType;
    if (name == u"show_customer_name")
        return s.showCustomerName;
    if (name == u"show_order_notes")
        return s.showOrderNotes;
    if (name == u"show_tax_breakdown")
        return s.showTaxBreakdown;
    return true;
}

// The block's fixed value is used when there is no bind or when the bind is unknown. A known bind
// with no data gives an empty string instead, so an order without a table does not print the
// template's placeholder. commonBind is asked first and wins over the names below.
QString ReceiptTemplateRenderer::resolveBind(const ReceiptTemplateBlock &block) const
{
    const QString fallback = block.value.value_or(QString());
    if (!block.bind)
        return fallback;
    const QString &bind = *block.bind;
    if (const std::optional<QString> common = slip_blocks::commonBind(bind, m_venue, m_order))
        return *common;
    if (bind == u"branch.address")
        return m_venue.branchAddress.value_or(QString());
    if (bind == u"settings.header_line")
        return m_settings.headerText.value_or(QString());
    if (bind == u"settings.footer_line")
        return m_settings.footerLine();
    if (bind == u"order.table_name")
        return m_order.tableName.value_or(QString());
    if (bind == u"order.payment_status")
        return m_order.paymentStatus;
    if (bind == u"order.payment_method")
        return m_order.paymentMethod.value_or(QString());
    // Locally held orders yield no text for these binds. A qr_code block bound to one is then
    // hidden by isVisible, and its caption by isCaptionOfEmptyQr.
    if (bind == u"order.transaction_id" || bind == u"order.tracking_url")
        return QString();
    return fallback;
}

QString ReceiptTemplateRenderer::formatOrderTypeAndDatetimeLine() const
{
    return slip_blocks::orderTypeAndDatetimeLine(m_order.orderType, m_settings.showOrderType, m_order.createdAt,
                                                 m_settings.showDatetime);
}

bool ReceiptTemplateRenderer::isVisible(const ReceiptTemplateBlock &block) const
{
    if (!block.enabled)
        return false;
    // A totals block passes even when its toggle is off, because renderTotals checks the settings
    // line by line and may still have lines to print.
    if (block.type != u"totals" && !toggleEnabled(block.toggle))
        return false;
    if (block.type == u"logo")
        return m_settings.showLogo && !slip_blocks::thermalLogoUrl(m_venue).isEmpty();
    // The combined order type and date line is built from settings and order fields rather than
    // from a bind, so both ways of getting a text are handed over.
    if (block.type == u"field" || block.type == u"text") {
        return slip_blocks::textBlockVisible(
            block, m_settings.showOrderType || m_settings.showDatetime,
            [this] { return formatOrderTypeAndDatetimeLine(); }, [this, &block] { return resolveBind(block); });
    }
    if (block.type == u"line_items")
        return !m_order.items.isEmpty();
    if (block.type == u"qr_code")
        return !resolveBind(block).trimmed().isEmpty();
    // Types without a rule of their own, such as payment_status and totals, are shown once the
    // checks above have passed.
    return true;
}

bool ReceiptTemplateRenderer::isCaptionOfEmptyQr(qsizetype index) const
{
    // "Scan here …" over a code that is not printed would point at nothing.
    const QList<ReceiptTemplateBlock> &blocks = m_template.blocks;
    // A caption is a text block with fixed wording directly before the code. A bound text carries
    // data of its own and is printed either way, and the last block has nothing after it to
    // caption.
    if (index + 1 >= blocks.size() || blocks[index].type != u"text" || blocks[index].bind)
        return false;
    const ReceiptTemplateBlock &next = blocks[index + 1];
    return next.type == u"qr_code" && !isVisible(next);
}

QCoro::Task<QByteArray> ReceiptTemplateRenderer::buildBytes() const
{
    // The frame keeps its own copy: the renderer may go before the logo arrives.
    const ReceiptTemplateRenderer self = *this;
    // The builder lives in the coroutine frame as well, so the references given to renderBlock
    // stay valid while it waits for the logo.
    EscPosBuilder builder(self.m_typography, self.m_settings.showCurrencySymbol);
    builder.initialize();
    if (self.m_order.isOffline) {
        builder.alignCenter();
        builder.bold(true);
        builder.text(QStringLiteral("** OFFLINE ORDER **"));
        builder.bold(false);
        builder.text(QStringLiteral("Will sync when online"));
        builder.feed(1);
        builder.resetToBaseFont();
    }
    // Each block is awaited before the next one starts, which keeps the output in template order
    // although the logo may arrive late.
    for (qsizetype i = 0; i < self.m_template.blocks.size(); ++i) {
        const ReceiptTemplateBlock &block = self.m_template.blocks[i];
        if (self.isVisible(block) && !self.isCaptionOfEmptyQr(i))
            co_await self.renderBlock(builder, block);
    }
    builder.feed(2);
    co_return builder.build();
}

// Takes both arguments by reference and may suspend, so the caller must keep them alive until the
// task has finished; buildBytes does so by awaiting it at once.
QCoro::Task<void> ReceiptTemplateRenderer::renderBlock(EscPosBuilder &builder, const ReceiptTemplateBlock &block) const
{
    const QString &type = block.type;
    if (type == u"logo") {
        const int maxWidth = m_typography.logoMaxWidthDotsForReceipt(m_settings.logoSize);
        co_await slip_blocks::renderLogo(builder, maxWidth, slip_blocks::thermalLogoUrl(m_venue), block.align);
    } else if (type == u"field") {
        renderField(builder, block);
    } else if (type == u"text") {
        slip_blocks::renderText(builder, resolveBind(block), block.align);
    } else if (type == u"line_items") {
        renderLineItems(builder, block);
    } else if (type == u"totals") {
        renderTotals(builder);
    } else if (type == u"payment_status") {
        renderPaymentStatus(builder, block);
    } else if (type == u"qr_code") {
        renderQrCode(builder, block);
    } else {
        // Any type not named above ends up here, including one this renderer does not know.
        slip_blocks::renderSpacing(builder, block);
    }
}

void ReceiptTemplateRenderer::renderField(EscPosBuilder &builder, const ReceiptTemplateBlock &block) const
{
    // Just one of the two texts is filled: the combined line for this format, the resolved bind
    // for all others.
    const bool combined = block.format == u"order_type_datetime";
    slip_blocks::renderField(builder, block, combined ? formatOrderTypeAndDatetimeLine() : QString(),
                             combined ? QString() : resolveBind(block),
                             m_settings.resolveFieldLabel(block.bind, block.format, block.label));
}

void ReceiptTemplateRenderer::renderLineItems(EscPosBuilder &builder, const ReceiptTemplateBlock &block) const
{
    builder.resetToBaseFont();
    // isVisible already hides an empty item list; the check here keeps a direct call from printing
    // headings over nothing.
    if (block.showHeaders && !m_order.items.isEmpty()) {
        builder.hr();
        builder.bold(true);
        builder.row(QStringLiteral("Item"), QStringLiteral("Amount"));
        builder.bold(false);
        builder.hr();
    }
    for (const OfflinePrintItem &item : m_order.items) {
        builder.row(QString::number(item.quantity) + QStringLiteral("x ") + item.name, money(item.lineTotal));
        const QString variant = item.variantName.value_or(QString()).trimmed();
        if (!variant.isEmpty())
            builder.text(QStringLiteral("  ") + variant);
        // The unit price comes from the item when it is above zero, else from the line: 3 pieces
        // for 10.50 give 3.50 each. With a quantity below one the whole line total stands, which
        // also avoids dividing by zero.
        double unit = item.lineTotal;
        if (item.unitPrice > 0)
            unit = item.unitPrice;
        else if (item.quantity >= 1)
            unit = item.lineTotal / double(item.quantity);
        builder.text(QStringLiteral("  @ ") + money(unit) + QStringLiteral(" each"));
        if (block.showModifiers)
            slip_blocks::renderModifiers(builder, item.modifiers, [this](double price) { return money(price); });
    }
}

void ReceiptTemplateRenderer::renderTotals(EscPosBuilder &builder) const
{
    builder.resetToBaseFont();
    const PosReceiptSettings &s = m_settings;
    if (s.showSubtotal)
        builder.row(QStringLiteral("Subtotal"), money(m_order.subtotal));
    // The taxes below are on the discounted amount: the line says why the
    // total is less than the subtotal and its taxes.
    if (m_order.discount > 0 && (s.showSubtotal || s.showTax || m_order.isOffline))
        builder.row(QStringLiteral("Discount"), u'-' + money(m_order.discount));
    // An offline order lists its taxes even with the tax lines switched off, and the discount
    // condition above makes the same exception.
    if (s.showTax || m_order.isOffline) {
        for (const OfflinePrintTaxLine &line : m_order.taxLines) {
            if (line.amount <= 0)
                continue;
            // A tax named VAT at rate 5 that is part of the prices reads "VAT (5.0% incl.)";
            // without the included flag it reads "VAT (5.0%)".
            const QString name = line.name + QStringLiteral(" (") + rateText(line.rate) + u'%'
                                 + (line.included ? QStringLiteral(" incl.") : QString()) + u')';
            builder.row(name, money(line.amount));
        }
    }
    // Charges appear when either the subtotal or the tax lines do, and amounts of zero or less are
    // dropped.
    if (s.showSubtotal || s.showTax) {
        for (const OfflinePrintExtraCharge &charge : m_order.extraCharges) {
            if (charge.amount > 0)
                builder.row(charge.label, money(charge.amount));
        }
        if (m_order.serviceCharge > 0)
            builder.row(m_order.serviceChargeLabel, money(m_order.serviceCharge));
    }
    if (s.showTotal) {
        // The total is set apart by rules and weight, so the style is reset before it and again
        // after it; otherwise the tip line would inherit the emphasis.
        builder.resetFontStyle();
        builder.hr();
        builder.bold(true);
        // The block style is added just for the large font, but clearing it below happens for all
        // sizes, so the two paths leave the builder alike.
        if (m_typography.fontSize == u"large")
            builder.applyBlockStyle(QStringLiteral("bold"));
        builder.row(QStringLiteral("TOTAL"), money(m_order.total));
        builder.clearBlockStyle(QStringLiteral("bold"));
        builder.bold(false);
        builder.resetFontStyle();
    }
    // The tip is paid on top of the total: without its line the payment
    // below would not add up.
    if (m_order.tip > 0)
        builder.row(QStringLiteral("Tip"), money(m_order.tip));
}

void ReceiptTemplateRenderer::renderPaymentStatus(EscPosBuilder &builder, const ReceiptTemplateBlock &block) const
{
    builder.resetToBaseFont();
    slip_blocks::applyAlign(builder, block.align);
    if (m_order.paymentStatus == u"pending")
        builder.bold(true);
    builder.text(formatPaymentStatus(m_order.paymentStatus));
    builder.bold(false);
    // A filled payment list replaces the "Method:" line further down, which serves orders that
    // carry just a payment method.
    if (!m_order.payments.isEmpty()) {
        // Each payment by method, and what the customer handed over for cash.
        const auto rows = receiptPaymentRows(m_order.payments, [this](double amount) { return money(amount); });
        // Cash of 12.50 paid with 20.00 gives three rows here: the method with 12.50, then
        // Tendered with 20.00 and Change with 7.50.
        for (const auto &[label, amount] : rows)
            builder.row(label, amount);
        builder.resetToBaseFont();
        return;
    }
    const QString method = formatPaymentMethod(m_order.paymentMethod.value_or(QString()));
    if (!method.isEmpty())
        builder.text(QStringLiteral("Method: ") + method);
    builder.resetToBaseFont();
}

void ReceiptTemplateRenderer::renderQrCode(EscPosBuilder &builder, const ReceiptTemplateBlock &block) const
{
    const QString text = resolveBind(block);
    // Trimming is for the test alone; the code holds the text exactly as it was resolved.
    if (text.trimmed().isEmpty())
        return;
    slip_blocks::applyAlign(builder, block.align);
    builder.qrCode(text);
    builder.feed(1);
    builder.resetToBaseFont();
}
