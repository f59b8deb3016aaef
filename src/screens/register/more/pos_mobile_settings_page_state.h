#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include "screens/register/more/pos_more_menu_sections.h"

#include "providers/pos_controller.h"

// The settings page over the More menu: its own "Quick actions" first, then
// the menu's sections paired by position with the page's fixed categories;
// a category without entries is hidden. Taps come out as actionTapped(key).
class PosMobileSettingsPageState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PosController *controller READ controller WRITE setController NOTIFY changed)
    // [{title, items: [PosMoreMenuItem as a map]}] of the categories shown.
    Q_PROPERTY(QVariantList categories READ categories NOTIFY changed)
    Q_PROPERTY(QString userName READ userName NOTIFY changed)
    Q_PROPERTY(QString signOutLabel READ signOutLabel NOTIFY changed)

public:
    static const QStringList categoryTitles;

    explicit PosMobileSettingsPageState(QObject *parent = nullptr);

    PosController *controller() const { return m_controller; }
    void setController(PosController *controller);

    // The quick actions and the menu sections, in category order (nine: the
    // menu's last, untitled group has no category of its own).
    QList<PosMoreMenuSection> pageSections() const;
    QVariantList categories() const;
    QString userName() const;
    QString signOutLabel() const;

    Q_INVOKABLE void tap(const QString &key);
    // Rebuilds after something the controller does not announce (full screen).
    Q_INVOKABLE void refresh() { emit changed(); }

signals:
    void changed();
    void actionTapped(const QString &key);

private:
    QPointer<PosController> m_controller;
    QMetaObject::Connection m_connection;
};
