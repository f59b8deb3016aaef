#pragma once

#include <QObject>
#include <QPointer>
#include <QVariantList>

#include "screens/register/more/pos_more_menu_sections.h"

#include "providers/pos_controller.h"

class PosLocaleController;

// What the settings page gives its overview: its own "Quick actions", then
// the More menu's seven titled sections, one per category in category order
// (a section the staff member can open nothing of stays, empty, in its
// place). Rebuilt whenever the controller, the locale or the texts change.
class PosMobileSettingsPageState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PosController *controller READ controller WRITE setController NOTIFY changed)
    Q_PROPERTY(QObject *localeController READ localeController WRITE setLocaleController NOTIFY changed)
    // Eight sections, as PosMoreMenuSection::toVariant gives them.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY changed)

public:
    explicit PosMobileSettingsPageState(QObject *parent = nullptr);

    PosController *controller() const { return m_controller; }
    void setController(PosController *controller);
    QObject *localeController() const;
    void setLocaleController(QObject *controller);

    QList<PosMoreMenuSection> pageSections() const;
    QVariantList sections() const;

    // Rebuilds after something nobody announces (the window's full-screen state).
    Q_INVOKABLE void refresh() { emit changed(); }

signals:
    void changed();

private:
    QPointer<PosController> m_controller;
    QPointer<PosLocaleController> m_locale;
    QMetaObject::Connection m_connection;
    QMetaObject::Connection m_localeConnection;
};
