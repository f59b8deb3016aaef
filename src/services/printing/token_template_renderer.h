#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <vector>

#include "models/receipt_print_models.h"
#include "services/printing/esc_pos_builder.h"
#include "services/printing/offline_print_adapter.h"
#include "services/printing/receipt_typography.h"

// One counter-token slip: a kitchen's lines or one order line.
struct TokenPrintItem
{
    QString name;
    std::optional<QString> variantName;
    std::optional<QString> counterName;
    std::optional<QString> kitchenName;
    qint64 quantity = 1;
    double amount = 0.0;
    QString indexLabel;
    QList<OfflinePrintModifier> modifiers;
    std::vector<TokenPrintItem> lines;

    // The lines when there are any, else the slip itself.
    std::vector<TokenPrintItem> itemLines() const;
};

// Draws one counter-token slip from the branch's token template.
class TokenTemplateRenderer
{
public:
    TokenTemplateRenderer(PrintVenueContext venue, OfflinePrintOrder order, PosReceiptSettings receiptSettings,
                          PosTokenSettings tokenSettings, TokenTemplate tokenTemplate, TokenPrintItem item);

    // The slip without a cut; waits only for the logo.
    QCoro::Task<QByteArray> buildBytes() const;

    bool isVisible(const TokenTemplateBlock &block) const;
    bool toggleEnabled(const std::optional<QString> &toggle) const;
    QString resolveBind(const TokenTemplateBlock &block) const;
    QString formatOrderTypeAndDatetimeLine() const;
    const ReceiptTypography &typography() const { return m_typography; }

private:
    QCoro::Task<void> renderBlock(EscPosBuilder &builder, const TokenTemplateBlock &block) const;
    void renderField(EscPosBuilder &builder, const TokenTemplateBlock &block) const;
    void renderItemLine(EscPosBuilder &builder, const TokenTemplateBlock &block) const;
    QString money(double amount) const;

    PrintVenueContext m_venue;
    OfflinePrintOrder m_order;
    PosReceiptSettings m_receiptSettings;
    PosTokenSettings m_tokenSettings;
    TokenTemplate m_template;
    TokenPrintItem m_item;
    ReceiptTypography m_typography;
};
