#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <QCoroTask>

#include "models/print_template_block.h"
#include "services/printing/esc_pos_builder.h"
#include "services/printing/offline_print_adapter.h"

// What the receipt and token renderers draw the same way.
namespace slip_blocks {

// "center" centres, "right" aligns right, anything else aligns left.
void applyAlign(EscPosBuilder &builder, const QString &align);

// The print logo address when set, else the logo address, else empty.
QString thermalLogoUrl(const PrintVenueContext &venue);

// The raster (if any) in the block's alignment, then the base font.
QCoro::Task<void> renderLogo(EscPosBuilder &builder, int maxWidthDots, QString url, QString align);

// Base font, the alignment, then the text; an empty text prints nothing.
void renderText(EscPosBuilder &builder, const QString &text, const QString &align);

// The alignment, the block's style, the text, the style cleared.
void renderStyled(EscPosBuilder &builder, const PrintTemplateBlock &block, const QString &text);

// "divider" and "space"; false for any other type.
bool renderSpacing(EscPosBuilder &builder, const PrintTemplateBlock &block);

// "  + name" with the price in a row when it is not 0.
template <typename Money>
void renderModifiers(EscPosBuilder &builder, const QList<OfflinePrintModifier> &modifiers, Money money)
{
    for (const OfflinePrintModifier &modifier : modifiers) {
        const QString left = QStringLiteral("  + ") + modifier.name;
        if (modifier.price != 0)
            builder.row(left, money(modifier.price));
        else
            builder.text(left);
    }
}
void renderModifiers(EscPosBuilder &builder, const QList<OfflinePrintModifier> &modifiers,
                     const QString &currency, bool showSymbol);

// The formatted order type and the time, joined by " - ".
QString orderTypeAndDatetimeLine(const QString &orderType, bool showOrderType, const QDateTime &createdAt,
                                 bool showDatetime);

// The value a field's format asks for ("datetime", "order_type").
QString formatFieldValue(const QString &value, const std::optional<QString> &format);

// Whether a field or text block with this value passes its "when_empty".
bool passesWhenEmpty(const PrintTemplateBlock &block, const QString &value);

QString isoTime(const QDateTime &time);

// The binds both slips resolve alike (venue names, order number, token,
// type, time, customer, notes); none for any other bind.
std::optional<QString> commonBind(const QString &bind, const PrintVenueContext &venue, const OfflinePrintOrder &order);

// Whether a "field" or "text" block shows: the combined order-type and date
// line when its format asks for it (hidden when that line is switched off),
// else the resolved bind, against "when_empty".
template <typename CombinedLine, typename Resolved>
bool textBlockVisible(const PrintTemplateBlock &block, bool combinedSwitchedOn, CombinedLine combinedLine,
                      Resolved resolved)
{
    if (block.format == u"order_type_datetime") {
        if (!combinedSwitchedOn)
            return false;
        return passesWhenEmpty(block, combinedLine());
    }
    return passesWhenEmpty(block, resolved());
}

// A field block's text: the combined line, or the formatted value after its
// label; empty prints nothing. Then the alignment and style.
void renderField(EscPosBuilder &builder, const PrintTemplateBlock &block, const QString &combinedLine,
                 const QString &resolved, const QString &label);

} // namespace slip_blocks
