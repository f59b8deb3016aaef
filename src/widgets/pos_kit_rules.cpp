/*
 * Computes sizes and layout choices for shared controls from widths, heights and text scale. The
 * static functions hold the rules and keep no state, so equal input gives equal output. The
 * invokable methods wrap them for QML, packing structs into maps whose keys the components read.
 * mediaUrl is the exception: it passes on to the URL resolver and turns its failures into an empty
 * string.
 */
#include "widgets/pos_kit_rules.h"

#include <QPointF>

#include "utils/media_url.h"

#include <algorithm>
#include <cmath>

PosKitRules::PosKitRules(QObject *parent)
    : QObject(parent)
{
}

PosKitRules *PosKitRules::instance()
{
    // Created on first use and not deleted here, so the pointer stays valid until the process
    // ends.
    static PosKitRules *rules = new PosKitRules();
    return rules;
}

PosPrimaryButtonLayout PosKitRules::primaryButtonLayout(qreal width, bool hasBadge)
{
    // The thresholds are independent. At 100 px the button is compact with a label and no badge;
    // at 150 px it has full sizes but still no badge.
    PosPrimaryButtonLayout l;
    l.compact = width < 140;
    l.showLabel = width >= 72;
    l.showBadge = hasBadge && width >= 160;
    l.iconSize = l.compact ? 18 : 20;
    l.labelSize = l.compact ? 13.5 : 15;
    l.gap = l.compact ? 5 : 8;
    l.horizontalPadding = l.compact ? 8 : 18;
    return l;
}

PosEmptyStateSize PosKitRules::emptyStateSize(qreal h)
{
    // NaN is not finite either, so it also gets the large size.
    const bool unbounded = h < 0 || !std::isfinite(h);
    // The values follow the field order of PosEmptyStateSize, so reordering the struct would
    // silently change them. Here messages get 0 lines and the action is hidden; a height of
    // exactly 140 falls to the next size.
    if (!unbounded && h < 140)
        return {40, 20, 8, 8, false, 4, 0, false};
    if (!unbounded && h < 220)
        return {52, 26, 12, 10, false, 4, 4, true};
    return {72, 34, 24, 18, true, 6, 8, true};
}

// At a text scale of 1.2 the label is 18 px and may stay side by side; at 1.3 it is 19.5 px and
// stacks whatever the width.
bool PosKitRules::dialogFooterStacked(qreal footerWidth, qreal textScale)
{
    // Two short labels sit side by side down to the 388 px footer of a 420 px
    // side panel; narrower footers (a phone's) stack.
    return footerWidth < 380 || 15 * textScale > 19;
}

qreal PosKitRules::dialogSideMargin(qreal windowWidth) { return windowWidth < 420 ? 16 : 28; }

// Leaves 32 px in total beside the toast: a 360 px window gives 328. The outer max keeps a window
// under 32 px from giving a negative width.
qreal PosKitRules::toastMaxWidth(qreal windowWidth) { return std::max<qreal>(0, std::min<qreal>(420, windowWidth - 32)); }

bool PosKitRules::searchFieldWide(qreal windowWidth) { return windowWidth >= 720; }

PosAuthLayout PosKitRules::authLayout(qreal windowWidth, bool sidePanelAllowed, qreal contentWidth, bool stretch)
{
    PosAuthLayout l;
    l.wide = windowWidth >= 960 && sidePanelAllowed;
    l.padding = windowWidth < 700 ? 16 : 24;
    // The clamp applies only when a side panel is allowed but the window is too narrow for it. A
    // content width of 520 then becomes 460, and 300 becomes 400.
    l.columnWidth = (!l.wide && sidePanelAllowed) ? std::clamp<qreal>(contentWidth, 400, 460) : contentWidth;
    l.centerVertically = stretch || !sidePanelAllowed;
    return l;
}

qreal PosKitRules::easeOutCubic(qreal t)
{
    const qreal u = 1 - t;
    return 1 - u * u * u;
}

QPointF PosKitRules::slideFade(qreal delayMs, qreal elapsedMs)
{
    const qreal delay = std::floor(std::max<qreal>(0, delayMs));
    // Clamping holds the start pose during the delay and the end pose afterwards. With a delay of
    // 100 and 310 elapsed, t is 0.5, the opacity 0.875 and the offset 2 px.
    const qreal t = std::clamp((elapsedMs - delay) / 420.0, 0.0, 1.0);
    const qreal e = easeOutCubic(t);
    return {e, (1 - e) * 16};
}

QVariantMap PosKitRules::primaryButton(qreal width, bool hasBadge) const
{
    const PosPrimaryButtonLayout l = primaryButtonLayout(width, hasBadge);
    return {{QStringLiteral("compact"), l.compact},   {QStringLiteral("showLabel"), l.showLabel},
            {QStringLiteral("showBadge"), l.showBadge}, {QStringLiteral("iconSize"), l.iconSize},
            {QStringLiteral("labelSize"), l.labelSize}, {QStringLiteral("gap"), l.gap},
            {QStringLiteral("padding"), l.horizontalPadding}};
}

QVariantMap PosKitRules::emptyState(qreal availableHeight) const
{
    const PosEmptyStateSize s = emptyStateSize(availableHeight);
    return {{QStringLiteral("circle"), s.circle},
            {QStringLiteral("icon"), s.icon},
            {QStringLiteral("padding"), s.padding},
            {QStringLiteral("gap"), s.gapUnderCircle},
            {QStringLiteral("largeTitle"), s.largeTitle},
            {QStringLiteral("titleLines"), s.titleLines},
            {QStringLiteral("messageLines"), s.messageLines},
            {QStringLiteral("showAction"), s.showAction}};
}

bool PosKitRules::footerStacked(qreal footerWidth, qreal textScale) const
{
    return dialogFooterStacked(footerWidth, textScale);
}

qreal PosKitRules::dialogMargin(qreal windowWidth) const { return dialogSideMargin(windowWidth); }
qreal PosKitRules::toastWidth(qreal windowWidth) const { return toastMaxWidth(windowWidth); }
bool PosKitRules::searchWide(qreal windowWidth) const { return searchFieldWide(windowWidth); }

QVariantMap PosKitRules::auth(qreal windowWidth, bool sidePanelAllowed, qreal contentWidth, bool stretch) const
{
    const PosAuthLayout l = authLayout(windowWidth, sidePanelAllowed, contentWidth, stretch);
    return {{QStringLiteral("wide"), l.wide},
            {QStringLiteral("padding"), l.padding},
            {QStringLiteral("columnWidth"), l.columnWidth},
            {QStringLiteral("centerVertically"), l.centerVertically}};
}

QString PosKitRules::mediaUrl(const QString &path, const QString &serverUrl) const
{
    try {
        // Empty strings stand for absent values in QML, so they are passed to the resolver as
        // nullopt.
        return resolveMediaUrl(path.isEmpty() ? std::nullopt : std::optional<QString>(path),
                               serverUrl.isEmpty() ? std::nullopt : std::optional<QString>(serverUrl))
            .value_or(QString());
    } catch (...) {
        return {};
    }
}
