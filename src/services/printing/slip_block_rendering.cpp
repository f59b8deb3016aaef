/*
 * Turns template blocks and order values into calls on an EscPosBuilder that the caller owns. A
 * field's value can come from commonBind, be tested by passesWhenEmpty, and then go through
 * renderField, which formats it and hands it to renderStyled. The builder carries alignment and
 * style from one call to the next, so renderText and renderStyled set the alignment before each
 * text instead of relying on what was printed earlier.
 */
#include "services/printing/slip_block_rendering.h"

#include <algorithm>

#include "services/printing/thermal_logo.h"
#include "utils/formatting.h"

namespace slip_blocks {

void applyAlign(EscPosBuilder &builder, const QString &align)
{
    if (align == u"center")
        builder.alignCenter();
    else if (align == u"right")
        builder.alignRight();
    else
        builder.alignLeft();
}

QString thermalLogoUrl(const PrintVenueContext &venue)
{
    // An empty print logo address counts as unset and falls through to the general logo.
    if (venue.printLogoUrl && !venue.printLogoUrl->isEmpty())
        return *venue.printLogoUrl;
    return venue.logoUrl.value_or(QString());
}

// The address and alignment are taken by value because the coroutine can suspend while the raster
// is prepared, and its own copies outlast the caller's temporaries. The builder is held by
// reference, so it must stay alive until the task finishes.
QCoro::Task<void> renderLogo(EscPosBuilder &builder, int maxWidthDots, QString url, QString align)
{
    const int paperDots = builder.typography().paperWidthDots();
    const std::optional<QByteArray> raster = co_await ThermalLogo::rasterBytes(maxWidthDots, paperDots, url);
    applyAlign(builder, align);
    if (raster) {
        builder.raw(*raster);
        builder.feed(1);
        builder.ensureRupeeGlyph();
    }
    // Runs with or without a raster, so the next block starts from the base font either way.
    builder.resetToBaseFont();
}

void renderText(EscPosBuilder &builder, const QString &text, const QString &align)
{
    // Returning before any builder call leaves the font and alignment untouched for an empty text.
    if (text.isEmpty())
        return;
    builder.resetToBaseFont();
    applyAlign(builder, align);
    builder.text(text);
}

void renderStyled(EscPosBuilder &builder, const PrintTemplateBlock &block, const QString &text)
{
    applyAlign(builder, block.align);
    builder.applyBlockStyle(block.style);
    builder.text(text);
    // Cleared with the same style that was applied, so that it does not carry over into the next
    // block.
    builder.clearBlockStyle(block.style);
}

bool renderSpacing(EscPosBuilder &builder, const PrintTemplateBlock &block)
{
    if (block.type == u"divider") {
        builder.resetToBaseFont();
        builder.hr();
        return true;
    }
    if (block.type == u"space") {
        // Out-of-range counts are pulled in: 0 still feeds one line, and 12 feeds five.
        builder.feed(std::clamp(block.lines, 1, 5));
        return true;
    }
    return false;
}

void renderModifiers(EscPosBuilder &builder, const QList<OfflinePrintModifier> &modifiers, const QString &currency,
                     bool showSymbol)
{
    // Three arguments select the template overload. Capturing the currency by reference is sound
    // because the template calls the lambda only before it returns.
    renderModifiers(builder, modifiers,
                    [&currency, showSymbol](double price) { return formatMoneyThermal(currency, showSymbol, price); });
}

QString orderTypeAndDatetimeLine(const QString &orderType, bool showOrderType, const QDateTime &createdAt,
                                 bool showDatetime)
{
    // Joining a list puts the separator in only when both parts are present; with both switched
    // off the result is empty, and renderField prints nothing for it.
    QStringList parts;
    if (showOrderType && !orderType.trimmed().isEmpty())
        parts.append(formatOrderType(orderType));
    if (showDatetime)
        parts.append(formatReceiptDatetime(createdAt));
    return parts.join(QStringLiteral(" - "));
}

QString formatFieldValue(const QString &value, const std::optional<QString> &format)
{
    // An unset format equals neither name, so the value comes back unchanged.
    if (format == u"datetime")
        return formatReceiptDatetimeRaw(value);
    if (format == u"order_type")
        return formatOrderType(value);
    return value;
}

bool passesWhenEmpty(const PrintTemplateBlock &block, const QString &value)
{
    // Only "hide" suppresses a block, and a value of nothing but spaces counts as empty here.
    return block.whenEmpty != u"hide" || !value.trimmed().isEmpty();
}

QString isoTime(const QDateTime &time)
{
    return time.toString(Qt::ISODate);
}

// A known bind without a value gives an empty string, while an unknown bind gives none. Callers
// can thus tell a missing value from a bind they must resolve themselves.
std::optional<QString> commonBind(const QString &bind, const PrintVenueContext &venue, const OfflinePrintOrder &order)
{
    if (bind == u"restaurant.name")
        return venue.restaurantName;
    if (bind == u"restaurant.tax_id")
        return venue.taxId.value_or(QString());
    if (bind == u"branch.name")
        return venue.branchName;
    if (bind == u"order.token")
        return order.token.value_or(QString());
    if (bind == u"order.order_number")
        return order.orderNumber;
    if (bind == u"order.type")
        return order.orderType;
    if (bind == u"order.created_at")
        return isoTime(order.createdAt);
    if (bind == u"order.customer_name")
        return order.customerName.value_or(QString());
    if (bind == u"order.notes")
        return order.notes.value_or(QString());
    return std::nullopt;
}

void renderField(EscPosBuilder &builder, const PrintTemplateBlock &block, const QString &combinedLine,
                 const QString &resolved, const QString &label)
{
    QString text;
    // This format takes the prepared line alone and ignores both the resolved value and the label.
    if (block.format == u"order_type_datetime") {
        text = combinedLine;
    } else if (!resolved.isEmpty()) {
        // The label is added only to a non-empty value, so no label prints by itself: "No. " with
        // "12" gives "No. 12", and with an empty value nothing.
        text = label + formatFieldValue(resolved, block.format);
    }
    if (text.isEmpty())
        return;
    renderStyled(builder, block, text);
}

} // namespace slip_blocks
