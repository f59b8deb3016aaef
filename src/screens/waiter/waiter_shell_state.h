#pragma once

#include <QVariantList>

#include "screens/waiter/waiter_screen_state.h"

#include "providers/pos_category_bar_settings.h"
#include "providers/pos_idle_lock_controller.h"
#include "providers/pos_theme_controller.h"

// The waiter work mode's frame: four tabs with their badges, order entry in
// place of the tabs, and the catch-up on alerts when the app comes back.
class WaiterShellState : public WaiterScreenState
{
    Q_OBJECT
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY changed)
    Q_PROPERTY(bool orderEntry READ orderEntry NOTIFY changed)
    Q_PROPERTY(int generation READ generation NOTIFY changed) // tab screens are made afresh on each
    Q_PROPERTY(qreal windowWidth MEMBER m_windowWidth NOTIFY changed)
    Q_PROPERTY(bool allLabels READ allLabels NOTIFY changed)
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)

public:
    explicit WaiterShellState(QObject *parent = nullptr);

    int tab() const { return m_tab; }
    void setTab(int tab);
    bool orderEntry() const { return m_orderEntry; }
    int generation() const { return m_generation; }
    bool allLabels() const { return m_windowWidth >= 420; }
    QVariantList tabs() const;

    Q_INVOKABLE void openOrderEntry();
    Q_INVOKABLE void closeOrderEntry();
    // Back to the foreground: hidden or suspended, then active.
    void handleApplicationState(Qt::ApplicationState state);

private:
    int m_tab = 0;
    bool m_orderEntry = false;
    int m_generation = 0;
    qreal m_windowWidth = 390;
    Qt::ApplicationState m_appState = Qt::ApplicationActive;
};

// The register's shift as the waiter meets it: while it is closed nothing
// reaches the kitchen, so the waiter is told for as long as it lasts, and a
// waiter allowed to open shifts opens it with the register's own form.
class WaiterShiftState : public WaiterScreenState
{
    Q_OBJECT
    Q_PROPERTY(bool shiftClosed READ shiftClosed NOTIFY changed)
    Q_PROPERTY(bool canOpenShift READ canOpenShift NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)

public:
    explicit WaiterShiftState(QObject *parent = nullptr);

    bool shiftClosed() const;
    bool canOpenShift() const;
    QString title() const;
    QString message() const;

    Q_INVOKABLE void openShift();
    void setShiftOpener(std::function<QCoro::Task<bool>(PosController *)> opener) { m_opener = std::move(opener); }

private:
    std::function<QCoro::Task<bool>(PosController *)> m_opener;
};

// The Profile tab: who and where, and the account and device actions.
class WaiterProfileState : public WaiterScreenState
{
    Q_OBJECT
    Q_PROPERTY(PosIdleLockController *idleLock READ idleLock WRITE setIdleLock NOTIFY changed)
    Q_PROPERTY(PosThemeController *themeController READ themeController WRITE setThemeController NOTIFY changed)
    Q_PROPERTY(QObject *categoryBar READ categoryBar WRITE setCategoryBar NOTIFY changed)
    Q_PROPERTY(QObject *localeController MEMBER m_locale NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString avatar READ avatar NOTIFY changed)
    Q_PROPERTY(QString venue READ venue NOTIFY changed)
    Q_PROPERTY(QVariantList tiles READ tiles NOTIFY changed)

public:
    explicit WaiterProfileState(QObject *parent = nullptr);

    PosIdleLockController *idleLock() const { return m_idleLock; }
    void setIdleLock(PosIdleLockController *idleLock);
    PosThemeController *themeController() const { return m_theme; }
    void setThemeController(PosThemeController *theme);
    QObject *categoryBar() const { return m_categoryBar; }
    void setCategoryBar(QObject *object);
    QString name() const;
    QString avatar() const;
    QString venue() const;
    // {key, icon, title, subtitle, enabled}
    QVariantList tiles() const;

    // "switchRegister" and "signOut" ask first, and so does "changeMode"
    // while a table has unsent lines; the others act at once.
    Q_INVOKABLE void activate(const QString &key);
    QCoro::Task<void> activateAsync(QString key);

signals:
    void openAdmin();

private:
    // Leaving the waiter's work mode: true to go on. Unsent lines are
    // discarded only when the waiter says so.
    QCoro::Task<bool> confirmLeavingTicket(bool toRegister);

    QPointer<PosIdleLockController> m_idleLock;
    QPointer<PosThemeController> m_theme;
    QPointer<PosCategoryBarSettings> m_categoryBar;
    QPointer<QObject> m_locale;
};
