#pragma once

#include <QObject>
#include <QVariantMap>

// Content of a primary button at a given width.
struct PosPrimaryButtonLayout
{
    bool compact = false;   // below 140 px: smaller icon, label and padding
    bool showLabel = false; // from 72 px
    bool showBadge = false; // from 160 px, when there is a badge text
    qreal iconSize = 20;
    qreal labelSize = 15;
    qreal gap = 8;
    qreal horizontalPadding = 18;
};

// One of the three sizes of the empty state.
struct PosEmptyStateSize
{
    qreal circle = 72;
    qreal icon = 34;
    qreal padding = 24;
    qreal gapUnderCircle = 18;
    bool largeTitle = true; // title large, else title medium
    int titleLines = 6;
    int messageLines = 8;   // 0: hidden
    bool showAction = true;
};

// Where the sign-in page frame puts its parts.
struct PosAuthLayout
{
    bool wide = false;          // hero side panel beside the content
    qreal padding = 24;         // narrow layout page padding
    qreal columnWidth = 0;      // maximum width of the content column
    bool centerVertically = false;
};

// Size rules of the shared controls. Pure functions; the instance exposed to
// QML as "Kit" offers them to the components.
class PosKitRules : public QObject
{
    Q_OBJECT

public:
    explicit PosKitRules(QObject *parent = nullptr);
    static PosKitRules *instance();

    static PosPrimaryButtonLayout primaryButtonLayout(qreal width, bool hasBadge);
    // A negative or infinite height counts as unbounded (the large size).
    static PosEmptyStateSize emptyStateSize(qreal availableHeight);
    // Cancel and confirm stack when the footer is narrower than 400 px or the
    // text scale makes 15 px text larger than 19 px.
    static bool dialogFooterStacked(qreal footerWidth, qreal textScale = 1.0);
    static qreal dialogSideMargin(qreal windowWidth);
    static qreal toastMaxWidth(qreal windowWidth);
    static bool searchFieldWide(qreal windowWidth);
    static PosAuthLayout authLayout(qreal windowWidth, bool sidePanelAllowed, qreal contentWidth,
                                    bool stretch);
    // PosSlideFade at `elapsedMs` after it appeared: {opacity, offset (px down)}.
    static QPointF slideFade(qreal delayMs, qreal elapsedMs);
    static qreal easeOutCubic(qreal t);

    Q_INVOKABLE QVariantMap primaryButton(qreal width, bool hasBadge) const;
    Q_INVOKABLE QVariantMap emptyState(qreal availableHeight) const;
    Q_INVOKABLE bool footerStacked(qreal footerWidth, qreal textScale = 1.0) const;
    Q_INVOKABLE qreal dialogMargin(qreal windowWidth) const;
    Q_INVOKABLE qreal toastWidth(qreal windowWidth) const;
    Q_INVOKABLE bool searchWide(qreal windowWidth) const;
    Q_INVOKABLE QVariantMap auth(qreal windowWidth, bool sidePanelAllowed, qreal contentWidth, bool stretch) const;
    // Absolute address of a server-relative image; empty when none can be built.
    Q_INVOKABLE QString mediaUrl(const QString &path, const QString &serverUrl) const;
};
