/*
 * Declares the renderer that owns copies of everything a receipt needs, so it depends on no
 * outside data once built. The public query methods answer what a block would show and whether it
 * prints, and buildBytes uses the same answers when it calls the private drawing methods.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <QCoroTask>

#include "models/receipt_print_models.h"
#include "services/printing/esc_pos_builder.h"
#include "services/printing/offline_print_adapter.h"
#include "services/printing/receipt_typography.h"

// Draws the customer receipt of an order printed from local data by
// walking the branch's receipt template.
class ReceiptTemplateRenderer
{
public:
    ReceiptTemplateRenderer(OfflinePrintOrder order, PosReceiptSettings settings, ReceiptTemplate receiptTemplate,
                            PrintVenueContext venue);

    // The receipt without a cut; waits only for the logo.
    QCoro::Task<QByteArray> buildBytes() const;

    // Covers the block by itself; the rule that depends on the following block is in
    // isCaptionOfEmptyQr, and both must agree before a block prints.
    bool isVisible(const ReceiptTemplateBlock &block) const;
    bool isCaptionOfEmptyQr(qsizetype index) const;
    bool toggleEnabled(const std::optional<QString> &toggle) const;
    QString resolveBind(const ReceiptTemplateBlock &block) const;
    QString formatOrderTypeAndDatetimeLine() const;
    const ReceiptTypography &typography() const { return m_typography; }

private:
    QCoro::Task<void> renderBlock(EscPosBuilder &builder, const ReceiptTemplateBlock &block) const;
    void renderField(EscPosBuilder &builder, const ReceiptTemplateBlock &block) const;
    void renderLineItems(EscPosBuilder &builder, const ReceiptTemplateBlock &block) const;
    void renderTotals(EscPosBuilder &builder) const;
    void renderPaymentStatus(EscPosBuilder &builder, const ReceiptTemplateBlock &block) const;
    void renderQrCode(EscPosBuilder &builder, const ReceiptTemplateBlock &block) const;
    QString money(double amount) const;

    PrintVenueContext m_venue;
    OfflinePrintOrder m_order;
    PosReceiptSettings m_settings;
    ReceiptTemplate m_template;
    // Built from m_settings, so it has to stay below it in this list.
    ReceiptTypography m_typography;
    // Mutable so that the const method money() can fill it while drawing.
    mutable QHash<double, QString> m_moneyTexts;
};
