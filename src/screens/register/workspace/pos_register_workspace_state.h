#pragma once

#include <QColor>
#include <QObject>
#include <QUrl>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <QCoroTask>

#include <functional>

#include "models/menu.h"
#include "providers/pos_category_bar_settings.h"
#include "providers/pos_controller.h"

// The catalog-plus-ticket area the waiter's order screen places below its
// header: the register's catalog and ticket panel on the one cart, with the
// host's item tap and primary action. Desktop form when usePosDesktopLayout
// holds, else the phone form with the view-cart pill and the ticket sheet.
class PosRegisterWorkspaceState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PosController *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY changed)
    Q_PROPERTY(qreal windowHeight READ windowHeight WRITE setWindowHeight NOTIFY changed)
    // The width given to the desktop row.
    Q_PROPERTY(qreal rowWidth READ rowWidth WRITE setRowWidth NOTIFY changed)
    Q_PROPERTY(PosCategoryBarSettings *categoryBar READ categoryBar WRITE setCategoryBar NOTIFY changed)
    Q_PROPERTY(bool railOnLeft READ railOnLeft NOTIFY changed)
    Q_PROPERTY(bool desktop READ desktop NOTIFY changed)
    Q_PROPERTY(qreal panelWidth READ panelWidth NOTIFY changed)
    Q_PROPERTY(bool compactPanel READ compactPanel NOTIFY changed)
    Q_PROPERTY(bool sheetOpen READ sheetOpen NOTIFY changed)
    Q_PROPERTY(bool showCartPill READ showCartPill NOTIFY changed)
    // The host's primary action as the ticket panel shows it.
    Q_PROPERTY(QString primaryLabel MEMBER m_primaryLabel NOTIFY changed)
    Q_PROPERTY(QString primaryIcon MEMBER m_primaryIcon NOTIFY changed)
    Q_PROPERTY(QColor primaryColor MEMBER m_primaryColor NOTIFY changed)
    Q_PROPERTY(bool lockServiceContext MEMBER m_lockServiceContext NOTIFY changed)

public:
    // Shows the phone ticket sheet; completes when it has closed.
    using SheetOpener = std::function<QCoro::Task<void>()>;
    using ItemTap = std::function<QCoro::Task<void>(MenuItem)>;

    explicit PosRegisterWorkspaceState(QObject *parent = nullptr);
    ~PosRegisterWorkspaceState() override;

    PosController *controller() const { return m_controller; }
    void setController(PosController *controller);
    qreal windowWidth() const { return m_window.width(); }
    qreal windowHeight() const { return m_window.height(); }
    void setWindowWidth(qreal width);
    void setWindowHeight(qreal height);
    PosCategoryBarSettings *categoryBar() const { return m_categoryBar; }
    void setCategoryBar(PosCategoryBarSettings *settings);
    // The category column beside the menu, unless the bar is placed on top.
    bool railOnLeft() const;
    qreal rowWidth() const { return m_rowWidth; }
    void setRowWidth(qreal width);

    // The host's item tap (the waiter's order entry gives its own rules);
    // without one a tap does nothing.
    void setItemTapHandler(ItemTap handler) { m_itemTap = std::move(handler); }
    // Without one, the ticket sheet opens in the window's overlay host.
    void setSheetOpener(SheetOpener opener) { m_sheetOpener = std::move(opener); }
    static const QUrl sheetUrl;

    bool desktop() const;
    bool isShortWindow() const;
    // clamp(0.4 × row, 280 in a short window else 320, 472).
    static double panelWidthFor(double rowWidth, bool shortWindow);
    static bool compactPanelFor(double panelWidth, bool shortWindow) { return shortWindow || panelWidth < 340; }
    qreal panelWidth() const { return panelWidthFor(m_rowWidth, isShortWindow()); }
    bool compactPanel() const { return compactPanelFor(panelWidth(), isShortWindow()); }
    bool sheetOpen() const { return m_sheetOpen; }
    bool showCartPill() const;

    // --- QML entries; failures become error toasts ---
    Q_INVOKABLE void openCart();
    // Enter in the search field: true when a code matched (the field is then to be emptied).
    Q_INVOKABLE bool submitSearch(const QString &text);
    // A tap on an item card, by menu item id.
    Q_INVOKABLE void tapItem(qint64 itemId);
    // The sheet's main button: the sheet goes first, then the host's action.
    Q_INVOKABLE void sheetPrimaryAction();
    Q_INVOKABLE void dispose();
    // Card taps of the catalog view's state (PosCatalogState) go to the host's item tap.
    Q_INVOKABLE void attachCatalog(QObject *catalogState);

    // --- Operations, awaitable ---
    QCoro::Task<void> openCartAsync();
    // The catalog match of a typed or scanned code: a variant of an item
    // without modifiers goes straight onto the ticket (no schedule question),
    // anything else through the host's item tap. Order references are not
    // recognised here. False when nothing matched.
    QCoro::Task<bool> submitSearchAsync(QString text);

signals:
    void changed();
    // The host's primary action (the waiter's send to kitchen).
    void primaryActionRequested();
    // The search field is to be emptied.
    void searchCleared();
    // The open ticket sheet is to close.
    void closeSheetRequested();

private:
    void runDetached(QCoro::Task<void> task);
    std::optional<MenuItem> itemById(qint64 id) const;

    QPointer<PosController> m_controller;
    QMetaObject::Connection m_connection;
    QPointer<PosCategoryBarSettings> m_categoryBar;
    QMetaObject::Connection m_categoryBarConnection;
    QSizeF m_window{1280, 800};
    qreal m_rowWidth = 1280;
    bool m_sheetOpen = false;
    bool m_disposed = false;
    ItemTap m_itemTap;
    SheetOpener m_sheetOpener;
    QString m_primaryLabel;
    QString m_primaryIcon;
    QColor m_primaryColor;
    bool m_lockServiceContext = true;
};
