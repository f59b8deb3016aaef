/*
 * Backs the frame of the waiter mode, its Profile tab and the closed-shift notice, reading what
 * they show from the shared PosController. Actions that wait for a dialog or the controller run as
 * coroutines handed to runDetached. Where such an action has more to do after a question, it first
 * looks again whether the object, the screen and the controller are still there. Leaving the
 * waiter mode passes through confirmLeavingTicket, which settles what becomes of the cart's unsent
 * lines.
 */
#include "screens/waiter/waiter_shell_state.h"

#include <QGuiApplication>

#include "l10n/app_localizations.h"
#include "providers/pos_controller.h"
#include "providers/pos_idle_lock_controller.h"
#include "providers/pos_locale_controller.h"
#include "providers/pos_theme_controller.h"
#include "screens/auto_lock_picker_state.h"
#include "screens/printer_setup/printer_setup_screen.h"
#include "screens/register/catalog/outside_schedule.h"
#include "screens/shift/shift_dialogs.h"
#include "widgets/pos_appearance_pickers.h"

namespace {

QString k(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

WaiterShellState::WaiterShellState(QObject *parent) : WaiterScreenState(parent)
{
    // Without a GUI application there is no state to follow and m_appState stays active. The
    // current state is read here so that the first change is compared with the real state and not
    // with the default.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_appState = app->applicationState();
        connect(app, &QGuiApplication::applicationStateChanged, this, &WaiterShellState::handleApplicationState);
    }
}

void WaiterShellState::setTab(int tab)
{
    // The upper bound matches the four entries tabs() builds: 7 becomes 3 and -1 becomes 0.
    tab = qBound(0, tab, 3);
    if (m_tab == tab)
        return;
    m_tab = tab;
    emit changed();
}

// Labels, icons and badges sit in parallel arrays, so an index must mean the same tab in all of
// them. A badge of 0 becomes an empty string. Below the width for all labels only the chosen tab
// shows its own: at 390 with tab 1, just the orders label.
QVariantList WaiterShellState::tabs() const
{
    AppLocalizations *l = AppLocalizations::instance();
    const int orders = int(floorOrders().size());
    const int alerts = controller() ? controller()->waiterUnreadAlertCount() : 0;
    const QString labels[] = {l->waiterNavTables(), l->waiterNavOrders(), l->waiterNavAlerts(), l->waiterNavProfile()};
    // Filled on the chosen tab, outlined on the others.
    const char *filled[] = {"table_restaurant", "receipt", "notifications_filled", "person"};
    const char *outlined[] = {"table_restaurant_outline", "receipt_outline", "notifications_none", "person_outline"};
    const int badges[] = {0, orders, alerts, 0};
    QVariantList out;
    for (int i = 0; i < 4; ++i)
        out << QVariantMap{{k("label"), labels[i]},
                           {k("icon"), k(i == m_tab ? filled[i] : outlined[i])},
                           {k("badge"), badges[i] > 0 ? QString::number(badges[i]) : QString()},
                           {k("showLabel"), allLabels() || i == m_tab},
                           {k("selected"), i == m_tab}};
    return out;
}

void WaiterShellState::openOrderEntry()
{
    m_orderEntry = true;
    // Closing order entry then lands on the first tab, whichever tab was chosen when it opened.
    m_tab = 0;
    emit changed();
}

void WaiterShellState::closeOrderEntry()
{
    m_orderEntry = false;
    ++m_generation;
    emit changed();
}

void WaiterShellState::handleApplicationState(Qt::ApplicationState state)
{
    // Taken before m_appState is overwritten. Hidden, inactive, active still counts as a return,
    // because the inactive step leaves the stored state at hidden; active, inactive, active does
    // not, so a mere change of focus refreshes nothing.
    const bool wasAway = m_appState == Qt::ApplicationHidden || m_appState == Qt::ApplicationSuspended;
    // Inactive means only that another window has focus: it neither leaves nor returns.
    if (state == Qt::ApplicationInactive)
        return;
    m_appState = state;
    if (wasAway && state == Qt::ApplicationActive && !disposed() && controller())
        controller()->refreshAlertsOnResume();
}

// --- profile ---

WaiterProfileState::WaiterProfileState(QObject *parent) : WaiterScreenState(parent) {}

// Only this object's connections to the old controller are cut; without that, a replaced
// controller would go on triggering changed. Null is accepted, and tiles() then shows auto-lock as
// disabled.
void WaiterProfileState::setIdleLock(PosIdleLockController *idleLock)
{
    if (m_idleLock == idleLock)
        return;
    if (m_idleLock)
        disconnect(m_idleLock, nullptr, this, nullptr);
    m_idleLock = idleLock;
    if (idleLock)
        connect(idleLock, &PosIdleLockController::changed, this, &WaiterScreenState::changed);
    emit changed();
}

// An object of another type casts to null and so clears the setting. No signal is connected, since
// the bar is only passed on to the appearance picker and tiles() shows nothing of it.
void WaiterProfileState::setCategoryBar(QObject *object)
{
    auto *bar = qobject_cast<PosCategoryBarSettings *>(object);
    if (m_categoryBar == bar)
        return;
    m_categoryBar = bar;
    emit changed();
}

void WaiterProfileState::setThemeController(PosThemeController *theme)
{
    if (m_theme == theme)
        return;
    if (m_theme)
        disconnect(m_theme, nullptr, this, nullptr);
    m_theme = theme;
    if (theme)
        connect(theme, &PosThemeController::changed, this, &WaiterScreenState::changed);
    emit changed();
}

// A missing name falls back to the tab's label, while a name of blanks comes out empty, which
// avatar() turns into "?".
QString WaiterProfileState::name() const
{
    if (!controller() || !controller()->session() || !controller()->session()->userName)
        return AppLocalizations::instance()->waiterNavProfile();
    return controller()->session()->userName->trimmed();
}

QString WaiterProfileState::avatar() const
{
    const QString n = name();
    return n.isEmpty() ? k("?") : n.left(1).toUpper();
}

// A blank name drops out together with its separator, so "Cafe" with an empty branch gives just
// "Cafe".
QString WaiterProfileState::venue() const
{
    if (!controller() || !controller()->bootstrap())
        return {};
    QStringList parts;
    for (const QString &part : {controller()->bootstrap()->restaurant.name, controller()->bootstrap()->branch.name})
        if (!part.trimmed().isEmpty())
            parts << part.trimmed();
    return parts.join(k(" · "));
}

// Without a controller the list is empty. A tile whose condition fails is left out, except the
// lock, which stays listed but disabled while there is no PIN. The keys must match the branches of
// activateAsync(), where an unknown key does nothing.
QVariantList WaiterProfileState::tiles() const
{
    AppLocalizations *l = AppLocalizations::instance();
    PosController *c = controller();
    QVariantList out;
    auto tile = [&out](const char *key, const char *icon, const QString &title, const QString &subtitle,
                       bool enabled = true) {
        out << QVariantMap{{k("key"), k(key)}, {k("icon"), k(icon)}, {k("title"), title},
                           {k("subtitle"), subtitle}, {k("enabled"), enabled}};
    };
    if (!c)
        return out;
    const bool pin = c->session() && c->session()->hasPosPin;
    if (c->staffAdminCapabilities().canAccessAdmin)
        tile("admin", "admin_panel_settings", l->posText(k("adminManage"), k("Manage")),
             l->posText(k("adminManageSubtitle"), k("Menu, tables, and orders")));
    if (c->canUseRegister())
        tile("switchRegister", "point_of_sale", l->waiterSwitchToRegister(), l->waiterSwitchToRegisterSubtitle());
    if (c->allowedWorkModeCount() > 1)
        tile("changeMode", "sync", l->waiterChangeMode(), l->waiterChangeModeSubtitle());
    if (c->canChangeLocation())
        tile("location", "storefront", l->shellChangeLocation(), l->contextSubtitle());
    tile("lock", "lock", l->shellLockRegister(), l->shortcutsLockRegisterDesc(), pin);
    if (pin)
        tile("autoLock", "timer", l->shellAutoLock(),
             m_idleLock && m_idleLock->enabled() ? l->autoLockEnabled() : l->autoLockDisabled());
    // System stands unless a theme controller says light or dark, so a missing controller also
    // reads as system.
    QString mode = l->themeModeSystem();
    if (m_theme && m_theme->mode() == PosThemeController::Mode::Light)
        mode = l->themeModeLight();
    else if (m_theme && m_theme->mode() == PosThemeController::Mode::Dark)
        mode = l->themeModeDark();
    // A waiter's device prints its kitchen tickets too: setup for whom the register's settings offer it.
    if (c->canOpenStaffAction(k("printer")))
        tile("printer", "print", l->printerSetupTitle(), QString());
    tile("appearance", "palette", l->shellAppearance(), mode);
    tile("language", "language", l->languagePickerTitle(), QString());
    return out;
}

void WaiterProfileState::activate(const QString &key)
{
    runDetached(activateAsync(key));
}

// The key is taken by value because the coroutine can outlive the caller's string. After a
// question, self is tested before disposed(), which would read a destroyed object otherwise, and
// controller() is asked again because the one in c may have been replaced while the dialog was
// open.
QCoro::Task<void> WaiterProfileState::activateAsync(QString key)
{
    QPointer<WaiterProfileState> self(this);
    PosController *c = controller();
    if (!c)
        co_return;
    AppLocalizations *l = AppLocalizations::instance();
    if (key == u"admin") {
        emit openAdmin();
    } else if (key == u"switchRegister") {
        const bool go = co_await confirmLeavingTicket(true);
        if (go && self && !disposed() && controller())
            co_await controller()->switchWorkMode(PosWorkMode::register_);
    } else if (key == u"changeMode") {
        const bool go = co_await confirmLeavingTicket(false);
        if (go && self && !disposed() && controller())
            co_await controller()->clearWorkModeAndPick();
    } else if (key == u"location") {
        co_await c->openLocationPicker();
    } else if (key == u"lock") {
        c->lockSession();
    } else if (key == u"autoLock") {
        co_await showAutoLockPicker();
    } else if (key == u"printer") {
        co_await PrinterSetupScreen::open();
    } else if (key == u"appearance") {
        co_await showPosAppearancePicker(self.data(), m_theme.data(), m_categoryBar.data());
    } else if (key == u"language") {
        co_await showPosLanguagePicker(self.data(), qobject_cast<PosLocaleController *>(m_locale.data()));
    } else if (key == u"signOut") {
        PosConfirmRequest ask{l->commonSignOut(), l->authSignOutFromLock(), l->commonSignOut(), std::nullopt, std::nullopt};
        ask.destructive = true;
        const bool yes = co_await posConfirmWithDialog(ask);
        if (yes && self && !disposed() && controller())
            co_await controller()->logout();
    }
}

// With an empty cart, or one tied to no table, changing mode goes on without a question and
// switching to the register asks the plain one. With unsent table lines the question is about
// them, worded for where the waiter is going. A false result leaves the cart as it was.
QCoro::Task<bool> WaiterProfileState::confirmLeavingTicket(bool toRegister)
{
    QPointer<WaiterProfileState> self(this);
    const PosController *c = controller();
    AppLocalizations *l = AppLocalizations::instance();
    // A table's unsent lines would become the register's counter sale: the
    // waiter decides about them first.
    const bool unsent = c && !c->cart().isEmpty() && c->tableId();
    if (!unsent && !toRegister)
        co_return true;
    PosConfirmRequest ask{l->waiterSwitchToRegister(), l->waiterSwitchToRegisterConfirm(), l->commonContinue(),
                          std::nullopt, std::nullopt};
    if (unsent)
        ask = toRegister ? unsentLinesQuestion(&AppLocalizations::waiterSwitchUnsentMessage, l->waiterSwitchUnsentConfirm())
                         : unsentLinesQuestion(&AppLocalizations::waiterChangeModeUnsentMessage,
                                               l->waiterDropUnsentConfirm());
    const bool yes = co_await m_confirm(ask);
    if (!yes || !self || disposed() || !controller())
        co_return false;
    // Done after the yes and before the caller changes mode, so the next mode does not start with
    // the table's lines.
    if (unsent)
        controller()->clearCart();
    co_return true;
}

WaiterShiftState::WaiterShiftState(QObject *parent) : WaiterScreenState(parent), m_opener(PosOpenShiftDialog::show) {}

// Until a controller and its bootstrap are there the answer is no, so an unknown shift is not
// reported as closed.
bool WaiterShiftState::shiftClosed() const
{
    const PosController *c = controller();
    return c && c->bootstrap() && c->bootstrap()->shiftGateClosed();
}

bool WaiterShiftState::canOpenShift() const
{
    return controller() && controller()->canOpenStaffAction(QStringLiteral("open_shift"));
}

QString WaiterShiftState::title() const
{
    return AppLocalizations::instance()->waiterShiftClosedTitle();
}

QString WaiterShiftState::message() const
{
    AppLocalizations *l = AppLocalizations::instance();
    return canOpenShift() ? l->waiterShiftClosedOpenHint() : l->waiterShiftClosedAskHint();
}

void WaiterShiftState::openShift()
{
    if (!controller() || !canOpenShift())
        return;
    // The lambda takes parameters instead of captures: its closure is gone after this statement,
    // while parameters live on in the coroutine's frame. self is checked again after the opener,
    // which can outlast the screen, and changed goes out only when a shift was really opened.
    runDetached([](QPointer<WaiterShiftState> self, PosController *c) -> QCoro::Task<void> {
        const bool opened = co_await self->m_opener(c);
        if (opened && self && !self->disposed())
            emit self->changed();
    }(this, controller()));
}
