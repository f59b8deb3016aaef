/*
 * Declares the object that QML binds the register's top bar to. The writable properties take the
 * inputs, and the read-only ones are worked out from them on each read. Apart from the constant
 * support contact they share one notify signal, so any change makes QML read all its bindings
 * again; a setter therefore returns early when its value stays the same. Taps go the other way,
 * through tap() and out as request signals.
 */
#pragma once

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QVariantList>

#include "providers/pos_controller.h"

// The register's top bar: title block, brand mark and the icon controls,
// each shown, labelled and badged by the window's width and the staff
// member's rights. PosRegisterAppBar.qml lays it out.
class PosRegisterAppBarState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PosController *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY changed)
    Q_PROPERTY(qreal windowHeight READ windowHeight WRITE setWindowHeight NOTIFY changed)
    Q_PROPERTY(int notificationCount READ notificationCount WRITE setNotificationCount NOTIFY changed)
    Q_PROPERTY(bool showKitchen READ showKitchen WRITE setShowKitchen NOTIFY changed)
    Q_PROPERTY(bool kitchenDockOpen READ kitchenDockOpen WRITE setKitchenDockOpen NOTIFY changed)
    Q_PROPERTY(int kitchenActiveCount READ kitchenActiveCount WRITE setKitchenActiveCount NOTIFY changed)

    Q_PROPERTY(bool compact READ compact NOTIFY changed)
    Q_PROPERTY(bool wide READ wide NOTIFY changed)
    Q_PROPERTY(bool handheld READ handheld NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString titleTooltip READ titleTooltip NOTIFY changed)
    Q_PROPERTY(QString branchName READ branchName NOTIFY changed)
    Q_PROPERTY(bool showBrandMark READ showBrandMark NOTIFY changed)
    Q_PROPERTY(bool brandCompact READ brandCompact NOTIFY changed)
    Q_PROPERTY(QString logoUrl READ logoUrl NOTIFY changed)
    Q_PROPERTY(bool showShiftControl READ showShiftControl NOTIFY changed)
    Q_PROPERTY(bool showStatusLabel READ wide NOTIFY changed)
    Q_PROPERTY(bool showOfflineAndPrinter READ showOfflineAndPrinter NOTIFY changed)
    Q_PROPERTY(qreal titleSpacing READ titleSpacing NOTIFY changed)
    // {key, tooltip, label, icon, badge, badgeColor, iconColor} of the controls shown, in order.
    Q_PROPERTY(QVariantList controls READ controls NOTIFY changed)
    Q_PROPERTY(int pendingOfflineSales READ pendingOfflineSales NOTIFY changed)
    Q_PROPERTY(QString supportPhone READ supportPhone CONSTANT)
    Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)

public:
    // Colours of the control table; "" means the theme's own.
    static inline const QString red = QStringLiteral("#DC2626");
    static inline const QString orange = QStringLiteral("#EA580C");
    static inline const QString amber = QStringLiteral("#D97706");
    // A word and not a colour value like the three above, so the reader of badgeColor or iconColor
    // has to resolve it first.
    static inline const QString accent = QStringLiteral("accent");

    explicit PosRegisterAppBarState(QObject *parent = nullptr);

    PosController *controller() const { return m_controller; }
    void setController(PosController *controller);
    qreal windowWidth() const { return m_window.width(); }
    qreal windowHeight() const { return m_window.height(); }
    void setWindowWidth(qreal width);
    void setWindowHeight(qreal height);
    int notificationCount() const { return m_notificationCount; }
    void setNotificationCount(int count);
    bool showKitchen() const { return m_showKitchen; }
    void setShowKitchen(bool show);
    bool kitchenDockOpen() const { return m_kitchenDockOpen; }
    void setKitchenDockOpen(bool open);
    int kitchenActiveCount() const { return m_kitchenActiveCount; }
    void setKitchenActiveCount(int count);

    // The limit itself is outside: 699 is compact, 700 is not. From 700 up to just below 1280 a
    // window is neither compact nor wide.
    bool compact() const { return m_window.width() < 700; }
    // Also read as showStatusLabel, so moving this limit moves the status label along with the
    // labels in controls().
    bool wide() const { return m_window.width() >= 1280; }
    bool handheld() const;
    QString title() const;
    QString titleTooltip() const;
    QString branchName() const;
    bool showBrandMark() const;
    // Both tests are needed: a handheld window of 700 or more would not be compact by its width
    // alone.
    bool brandCompact() const { return handheld() || compact(); }
    QString logoUrl() const;
    bool showShiftControl() const;
    bool showOfflineAndPrinter() const { return !handheld(); }
    qreal titleSpacing() const { return compact() ? 10 : 14; }
    // Builds a new list on each read, so a caller's copy does not follow later changes.
    QVariantList controls() const;
    int pendingOfflineSales() const;
    QString supportPhone() const;
    QString supportEmail() const;

    // "" at 0 and below, the count below 10, "9+" from 10 on.
    Q_INVOKABLE static QString badgeText(int count);
    // Opens the "tel:" or "mailto:" link of the support contact ("phone" / "mail").
    Q_INVOKABLE void openHelpLink(const QString &kind) const;
    // A tap on a control of controls(): emits its request.
    Q_INVOKABLE void tap(const QString &key);

signals:
    // Emit it after the member is written: directly connected slots read the getters during the
    // emit and would otherwise see the old value.
    void changed();
    // The dock's state is not flipped by the tap; whoever handles this has to set kitchenDockOpen
    // for the icon to follow.
    void kitchenToggled();
    void menuRequested();
    void tableRequested();
    void deliveryRequested();
    void ordersRequested();
    void notificationsRequested();
    void refreshRequested();

private:
    // Turns null by itself when the controller is destroyed, and the getters then answer as if
    // none was set.
    QPointer<PosController> m_controller;
    // Kept so that setController() can cut this one link and leave the one for language changes in
    // place.
    QMetaObject::Connection m_connection;
    // Counts as wide until QML sets the real size.
    QSizeF m_window{1280, 800};
    int m_notificationCount = 0;
    bool m_showKitchen = false;
    bool m_kitchenDockOpen = false;
    int m_kitchenActiveCount = 0;
};
