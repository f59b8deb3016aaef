/*
 * Holds the state of the register screen and answers its questions from three sources: the window
 * size, the controller's session and permissions, and a few flags of its own. Setters and signals
 * from the controller, the kitchen and the category bar end in one changed signal, on which the
 * screen reads the derived values again. start() mounts the object and queues the session's
 * chores, and dispose() ends its mounted life for good. Asynchronous work goes through
 * runDetached, which reports failures, and code resuming after a wait checks that the object still
 * exists and is mounted before touching the screen.
 */
#include "screens/register/pos_shell_state.h"

#include <QDebug>
#include <QFile>
#include <QTimer>

#include "l10n/pos_translation_store.h"
#include "services/kitchen_dock_storage.h"
#include "services/pos_pin_prompt_storage.h"
#include "services/pos_user_facing_error.h"
#include "theme/pos_theme.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/pos_toast_host.h"

namespace {

// The position is the tab number, and the key is also what the controller is asked for permission
// with. Code below uses 2, 3 and 4 as literals, so reordering this list means changing them too.
// The sixth key has no label because the bottom bar stops at tab 4.
const char *const tabKeys[PosShellState::tabCount] = {"refresh", "orders", "ai_menu", "menu", "reports", "about"};
const char *const tabLabels[5] = {"POS", "Orders", "AI", "Menu", "Reports"};

} // namespace

// The table starts without a print coordinator; setPrintJobs supplies it later.
PosShellState::PosShellState(QObject *parent)
    : QObject(parent)
    , m_neighbours(PosShellNeighbours::standard(nullptr))
{
}

// The screen may have disposed of the object already; the second call then returns at once.
PosShellState::~PosShellState()
{
    dispose();
}

void PosShellState::setNeighbours(PosShellNeighbours neighbours)
{
    m_neighbours = std::move(neighbours);
    // A table that brings its own coordinator keeps it, otherwise it gets the shell's. Together
    // with setPrintJobs writing to both places, this lets the two setters be called in either
    // order.
    if (!m_neighbours.printJobs)
        m_neighbours.printJobs = m_printJobs;
}

void PosShellState::setController(PosController *controller)
{
    if (m_controller == controller)
        return;
    // The old controller is cut off before the new one is stored, so its late signals cannot drive
    // this shell.
    disconnect(m_controllerConnection);
    disconnect(m_repricedConnection);
    m_controller = controller;
    if (controller) {
        m_controllerConnection =
            connect(controller, &PosController::changed, this, &PosShellState::onControllerChanged);
        // Runs detached because the notice waits for the cashier, while a signal handler has to
        // return at once.
        m_repricedConnection = connect(controller, &PosController::resumedTicketRepriced, this,
                                       [this]() { runDetached(tellResumedTicketPrices()); });
    }
    emit changed();
}

void PosShellState::setKitchen(KitchenController *kitchen)
{
    if (m_kitchen == kitchen)
        return;
    disconnect(m_kitchenConnection);
    m_kitchen = kitchen;
    // Kitchen changes only refresh the screen, so they are passed straight on, without the checks
    // a controller change goes through.
    if (kitchen)
        m_kitchenConnection = connect(kitchen, &KitchenController::changed, this, &PosShellState::changed);
    emit changed();
}

void PosShellState::setPrintJobs(PrintJobCoordinator *printJobs)
{
    if (m_printJobs == printJobs)
        return;
    m_printJobs = printJobs;
    m_neighbours.printJobs = printJobs;
    emit changed();
}

void PosShellState::setCategoryBar(PosCategoryBarSettings *settings)
{
    if (m_categoryBar == settings)
        return;
    // No connection handle is kept here, so everything from the old settings object to this one is
    // cut.
    if (m_categoryBar)
        disconnect(m_categoryBar, nullptr, this, nullptr);
    m_categoryBar = settings;
    if (settings)
        connect(settings, &PosCategoryBarSettings::changed, this, &PosShellState::changed);
    emit changed();
}

void PosShellState::setWindowWidth(qreal width)
{
    // Width and height arrive separately, each with its own signal, so between the two calls the
    // layout is worked out from one new and one old side.
    if (qFuzzyCompare(m_window.width(), width))
        return;
    m_window.setWidth(width);
    emit changed();
}

void PosShellState::setWindowHeight(qreal height)
{
    if (qFuzzyCompare(m_window.height(), height))
        return;
    m_window.setHeight(height);
    emit changed();
}

// --- Layout ---

PosShellState::Layout PosShellState::layoutFor(const QSizeF &window)
{
    // The order matters: a window that meets both tests is handheld, and phone is what remains
    // when neither holds.
    if (usePosHandheldLayout(window))
        return Layout::handheld;
    if (usePosDesktopLayout(window))
        return Layout::desktop;
    return Layout::phone;
}

QString PosShellState::layoutNameOf(Layout layout)
{
    switch (layout) {
    case Layout::handheld:
        return QStringLiteral("handheld");
    case Layout::desktop:
        return QStringLiteral("desktop");
    // Phone leaves the switch for the final return, which also serves as the fallback. Without a
    // default label, compilers can warn when a new layout is not handled.
    case Layout::phone:
        break;
    }
    return QStringLiteral("phone");
}

// Without a controller or before its bootstrap data is there, the register counts as not blocked.
bool PosShellState::blocked() const
{
    return m_controller && m_controller->bootstrap() && m_controller->bootstrap()->posBlocked;
}

bool PosShellState::shiftCardShown() const
{
    // Asks for the shown tab, not the selected one: a handheld whose selected tab is no longer
    // allowed falls back to the POS tab and must get the card as well.
    return blocked() && (layout() != Layout::handheld || shownMobileTab() == 0);
}

QString PosShellState::shiftCardBackLabel() const
{
    const std::optional<PosWorkMode> back = m_controller ? m_controller->registerEnteredFrom() : std::nullopt;
    if (!back || !blocked())
        return {};
    // Any mode other than kitchen gets the waiter label, so a further work mode would need its own
    // case here.
    return *back == PosWorkMode::kitchen ? text("shiftBackToKitchen", "Back to Kitchen Display")
                                         : text("shiftBackToWaiter", "Back to Waiter / Captain");
}

void PosShellState::leaveBlockedRegister()
{
    // Checked again at the tap, so a register unblocked in the meantime is not left.
    if (m_controller && blocked())
        runDetached(m_controller->returnFromRegister());
}

bool PosShellState::railOnLeft() const
{
    // Left is also the default while no settings object is set.
    return !m_categoryBar || m_categoryBar->placement() == PosCategoryBarPlacement::Left;
}

bool PosShellState::canUseKitchen() const
{
    return m_controller && m_controller->canUseKitchen();
}

PosDesktopPanelLayout PosShellState::panelLayout() const
{
    // The dock takes up width only while the kitchen is allowed. If the permission goes, the open
    // flag stays set but the space is given back.
    return resolvePosDesktopPanelLayout(railOnLeft(), canUseKitchen() && m_kotDockOpen, PosTheme::isShort(m_window),
                                        m_window.width());
}

// --- Handheld tabs ---

QString PosShellState::tabKey(int index)
{
    if (index < 0 || index >= tabCount)
        return {};
    return QString::fromLatin1(tabKeys[index]);
}

int PosShellState::shownMobileTab() const
{
    // The selection itself is kept: with tab 4 selected and "reports" not allowed this gives 0,
    // and 4 again once it is allowed.
    if (m_mobileTab == 0 || !m_controller || !m_controller->canOpenStaffAction(tabKey(m_mobileTab)))
        return 0;
    return m_mobileTab;
}

// Tells whether a tab's content should exist at all. The POS tab is there from the start and the
// menu tab depends on its own permission alone; the others are held back until first visited, then
// stay while allowed.
bool PosShellState::tabPresent(int index) const
{
    if (index == 0)
        return true;
    if (!m_controller || index < 0 || index >= tabCount)
        return false;
    if (index == 3)
        return m_controller->canViewStaffMenu();
    if (!m_controller->canOpenStaffAction(tabKey(index)) || !m_visitedMobileTabs.contains(index))
        return false;
    // Reports need the view permission on top of the action key checked above.
    if (index == 4)
        return m_controller->hasStaffPermission(QStringLiteral("view_reports"));
    return true;
}

QVariantList PosShellState::presentTabs() const
{
    QVariantList present;
    for (int i = 0; i < tabCount; ++i)
        present.append(tabPresent(i));
    return present;
}

QVariantList PosShellState::navEntries() const
{
    QVariantList entries;
    for (int i = 0; i < 5; ++i) {
        if (!m_controller || !m_controller->canOpenStaffAction(tabKey(i)))
            continue;
        // Each entry carries its tab number because skipped tabs shift the positions: with tab 1
        // not allowed, the second entry is "ai_menu" with index 2.
        entries.append(QVariantMap{{QStringLiteral("index"), i},
                                   {QStringLiteral("key"), tabKey(i)},
                                   {QStringLiteral("label"), QString::fromLatin1(tabLabels[i])}});
    }
    return entries;
}

QString PosShellState::menuTabText() const
{
    if (!m_controller || !m_controller->staffAdminCapabilities().canAccessAdmin)
        return QStringLiteral("Menu access is not available for this account.");
    return {}; // the tab shows the menu editor

}

int PosShellState::orderCount() const
{
    return m_controller ? m_controller->todayOrderCount() : 0;
}

void PosShellState::selectMobileTab(int index)
{
    if (index < 0 || index >= tabCount)
        return;
    // The POS tab needs no permission, but even it cannot be selected without a controller.
    if (!m_controller || (index > 0 && !m_controller->canOpenStaffAction(tabKey(index))))
        return;
    m_mobileTab = index;
    m_visitedMobileTabs.insert(index);
    // A counter instead of a flag, so that every selection of this tab is a visible change,
    // including one made while it is already selected.
    if (index == 2)
        ++m_aiMenuResetCount;
    emit haptic(QStringLiteral("selection"));
    emit changed();
}

// --- Cart entry buttons ---

qint64 PosShellState::cartItemCount() const
{
    return m_controller ? m_controller->cartItemCount() : 0;
}

QString PosShellState::cartBadge() const
{
    const qint64 count = cartItemCount();
    return count >= 100 ? QStringLiteral("99+") : QString::number(count);
}

bool PosShellState::showViewCartPill() const
{
    // The pill belongs to the phone layout and hides while the sheet it opens is up; the handheld
    // has the floating button below instead.
    return layout() == Layout::phone && !m_cartSheetOpen && cartItemCount() > 0;
}

bool PosShellState::showFloatingCart() const
{
    return layout() == Layout::handheld && shownMobileTab() == 0 && !blocked() && cartItemCount() > 0;
}

bool PosShellState::viewExists(const QString &url)
{
    if (!url.startsWith(u"qrc:/"))
        return false;
    // Resource files are opened as ":/path", so the first four characters are replaced by a colon:
    // "qrc:/screens/a.qml" becomes ":/screens/a.qml".
    return QFile::exists(u':' + url.mid(4));
}

// --- Lifecycle ---

void PosShellState::start()
{
    // Works once per object: a repeated call does nothing, and a disposed shell cannot be started
    // again.
    if (m_started || m_disposed)
        return;
    m_started = true;
    m_mounted = true;
    QPointer<PosShellState> self(this);
    // After the first frame, as the screen is then on show.
    QTimer::singleShot(0, this, [self]() {
        if (!self || !self->isMounted() || !self->m_controller)
            return;
        PosController *controller = self->m_controller;
        self->runDetached(controller->refreshHeldOrderCount());
        self->runDetached(controller->refreshRegisterBillAlerts(true));
        self->checkPrinterSetupAfterLogin();
        self->runDetached(self->loadKotDockState());
        self->runDetached(self->bootKitchenIfNeeded());
        if (self->m_neighbours.warmAdminMenu)
            self->runDetached(self->m_neighbours.warmAdminMenu(controller));
        // Controller changes before start() were ignored as not mounted, so notices already
        // waiting are picked up here. The printer check inside it does not run twice, as its flag
        // is set by the call above.
        self->onControllerChanged();
    });
}

void PosShellState::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_mounted = false;
    disconnect(m_controllerConnection);
    disconnect(m_repricedConnection);
    disconnect(m_kitchenConnection);
}

// Each notice is shown from a later turn of the event loop, outside the controller's own signal.
// Its flag is set when the showing is queued, so several changes in a row queue it once.
void PosShellState::onControllerChanged()
{
    if (!isMounted())
        return;
    checkPrinterSetupAfterLogin();
    QPointer<PosShellState> self(this);
    if (m_controller && !m_billBannerScheduled && m_controller->registerBannerAlert()) {
        const WaiterAlertType type = m_controller->registerBannerAlert()->type;
        // These two kinds get no banner here and are left untaken in the controller.
        if (type != WaiterAlertType::newOrder && type != WaiterAlertType::marketplaceOrder) {
            m_billBannerScheduled = true;
            QTimer::singleShot(0, this, [self]() {
                if (self)
                    self->maybeShowRegisterBillBanner();
            });
        }
    }
    if (m_controller && !m_paymentNoticeScheduled && m_controller->paymentSessionNotice()) {
        m_paymentNoticeScheduled = true;
        QTimer::singleShot(0, this, [self]() {
            if (self)
                self->maybeShowPaymentNotice();
        });
    }
    if (m_controller && !m_syncNoticeScheduled && m_controller->syncNotice()) {
        m_syncNoticeScheduled = true;
        QTimer::singleShot(0, this, [self]() {
            if (self)
                self->maybeShowSyncNotice();
        });
    }
    emit changed();
}

bool PosShellState::inRegisterReady() const
{
    return m_controller && m_controller->phase() == PosAppPhase::ready &&
           m_controller->workMode() == PosWorkMode::register_;
}

void PosShellState::checkPrinterSetupAfterLogin()
{
    if (!isMounted() || !m_controller || m_printerSetupCheckStarted || !inRegisterReady())
        return;
    // Set before the queued check, since the controller may signal many times during login. After
    // a check that found the register ready it stays set, so this object does not ask again.
    m_printerSetupCheckStarted = true;
    QPointer<PosShellState> self(this);
    QTimer::singleShot(0, this, [self]() {
        if (!self || !self->isMounted())
            return;
        if (!self->inRegisterReady()) {
            // The phase or mode moved on meanwhile: a later notification tries again.
            self->m_printerSetupCheckStarted = false;
            return;
        }
        // Claimed only after the second look at phase and mode, so the claim is not used up when
        // the cashier has already left the register.
        if (self->m_controller->claimPrinterSetupForSession())
            self->runDetached(self->openPrinterSetupAfterLogin());
    });
}

QCoro::Task<void> PosShellState::openPrinterSetupAfterLogin()
{
    if (!inRegisterReady() || !m_neighbours.openPrinterSetup)
        co_return;
    QPointer<PosShellState> self(this);
    // Printer setup comes first and the PIN question waits for it to close, so the two never lie
    // over each other when started from here.
    co_await m_neighbours.openPrinterSetup();
    if (!self || !self->isMounted())
        co_return;
    co_await self->maybePromptSetPosPin();
}

QCoro::Task<void> PosShellState::maybePromptSetPosPin()
{
    if (!m_controller || !m_controller->promptSetPosPin())
        co_return;
    if (m_controller->session() && m_controller->session()->hasPosPin)
        co_return;
    // 0 stands for an unknown user: the question is still asked, but a refusal is neither looked
    // up nor stored.
    const qint64 userId = m_controller->staffProfile() ? m_controller->staffProfile()->user.id : 0;
    if (userId > 0 && PosPinPromptStorage::isDismissed(userId)) {
        m_controller->clearSetPosPinPrompt();
        co_return;
    }
    // Cleared before the dialog opens, not after the answer, so the request is already spent while
    // the cashier is thinking.
    m_controller->clearSetPosPinPrompt();
    if (!isMounted())
        co_return;
    PosConfirmRequest request;
    request.title = text("pinPromptTitle", "Set a POS PIN?");
    request.message = text("pinPromptMessage", "Unlock this register with a short PIN instead of email and password. "
                                             "Recommended after pairing.");
    request.confirmLabel = text("pinPromptSet", "Set PIN");
    request.cancelLabel = text("pinPromptNotNow", "Not now");
    QPointer<PosShellState> self(this);
    const bool setNow = co_await m_neighbours.confirm(request);
    if (!self || !self->isMounted())
        co_return;
    if (setNow) {
        self->openSetPin();
    } else if (userId > 0) {
        // A refusal that cannot be stored is only logged; at worst the question comes up again
        // another time.
        try {
            PosPinPromptStorage::dismiss(userId);
        } catch (const std::exception &error) {
            qWarning().noquote() << "[SHELL] PIN prompt dismissal not stored:" << error.what();
        }
    }
}

void PosShellState::maybeShowRegisterBillBanner()
{
    // Reset first, so that whichever way this returns, the next controller change can queue a
    // banner again.
    m_billBannerScheduled = false;
    if (!isMounted() || !m_controller)
        return;
    // Looked at again because the alert may have been taken or replaced by another kind since the
    // banner was queued.
    const std::optional<WaiterAlert> &banner = m_controller->registerBannerAlert();
    if (!banner || banner->type == WaiterAlertType::newOrder || banner->type == WaiterAlertType::marketplaceOrder)
        return;
    const std::optional<WaiterAlert> taken = m_controller->takeRegisterBannerAlert();
    if (!taken || !isMounted())
        return;
    emit haptic(QStringLiteral("medium"));
    showPosSnackBar(taken->body, PosToastHost::readingDurationMs);
    emit changed();
}

void PosShellState::maybeShowPaymentNotice()
{
    m_paymentNoticeScheduled = false;
    if (!isMounted() || !m_controller)
        return;
    const std::optional<QString> notice = m_controller->takePaymentSessionNotice();
    if (notice && isMounted())
        showPosSnackBar(*notice);
}

void PosShellState::maybeShowSyncNotice()
{
    m_syncNoticeScheduled = false;
    if (!isMounted() || !m_controller)
        return;
    const std::optional<QString> notice = m_controller->takeSyncNotice();
    // A notice may name several sales: it stays up long enough to read them all.
    if (notice)
        showPosSnackBar(*notice, PosToastHost::readingDurationFor(*notice), true);
}

void PosShellState::openSetPin()
{
    if (!isMounted() || m_setPinOpen)
        return;
    m_setPinOpen = true;
    emit changed();
}

void PosShellState::setPinClosed(bool)
{
    // Whether a PIN was saved makes no difference here. The screen follows the open flag, and a
    // second report of closing is ignored.
    if (!m_setPinOpen)
        return;
    m_setPinOpen = false;
    emit changed();
}

// --- Kitchen dock ---

QCoro::Task<void> PosShellState::loadKotDockState()
{
    if (!m_controller || !m_controller->session())
        co_return;
    const qint64 branchId = m_controller->session()->branchId;
    QPointer<PosShellState> self(this);
    const bool stored = co_await KitchenDockStorage::readOpen(branchId);
    if (!self || !self->isMounted())
        co_return;
    // The stored wish is applied only if the window, measured after the read, has room for a dock.
    // In a narrower window the dock stays shut and the stored value is left as it is.
    self->m_kotDockOpen = stored && self->layout() == Layout::desktop &&
                          self->m_window.width() >= posKitchenDockMinWidth;
    emit self->changed();
}

void PosShellState::toggleKotDock()
{
    runDetached(toggleKotDockAsync());
}

QCoro::Task<void> PosShellState::toggleKotDockAsync()
{
    if (!canUseKitchen())
        co_return;
    QPointer<PosShellState> self(this);
    // With room for a dock, the tap flips it and stores the new state for the branch. Otherwise
    // the same tap opens the kitchen as a panel over the screen, and nothing is stored.
    if (layout() == Layout::desktop && m_window.width() >= posKitchenDockMinWidth) {
        m_kotDockOpen = !m_kotDockOpen;
        emit changed();
        // Copied before the wait: a second tap may flip the flag while this one is being stored,
        // and the kitchen start below must go by this tap.
        const bool open = m_kotDockOpen;
        if (m_controller && m_controller->session())
            co_await KitchenDockStorage::persistOpen(m_controller->session()->branchId, open);
        if (self && open)
            co_await self->bootKitchenIfNeeded();
        co_return;
    }
    if (m_kotPopupOpen)
        co_return;
    // Set before the first wait, so a second tap while it opens does nothing.
    m_kotPopupOpen = true;
    emit changed();
    co_await bootKitchenIfNeeded();
    if (!self || !self->isMounted())
        co_return;
    // The layout is read after the wait, as the window may have changed: a desktop too narrow for
    // the dock gets the side overlay, other layouts the bottom sheet.
    if (self->m_neighbours.openKitchenPanel)
        co_await self->m_neighbours.openKitchenPanel(self->layout() == Layout::desktop);
    if (!self || !self->isMounted())
        co_return;
    self->m_kotPopupOpen = false;
    emit self->changed();
}

QCoro::Task<void> PosShellState::bootKitchenIfNeeded()
{
    // canUseKitchen() is false without a controller, so it has to come first for session() to be
    // callable.
    if (!canUseKitchen() || !m_controller->session() || !m_neighbours.ensureKitchenRunning)
        co_return;
    co_await m_neighbours.ensureKitchenRunning(m_controller, m_kitchen);
}

// --- Cart sheet ---

void PosShellState::openCart()
{
    if (m_cartSheetOpen || !isMounted())
        return;
    // Set before the sheet is shown, so a second tap does not stack another one.
    m_cartSheetOpen = true;
    emit changed();
    QPointer<PosShellState> self(this);
    showPosBottomSheet(QUrl(QStringLiteral("qrc:/screens/register/PosMobileCartSheet.qml")),
                       QVariantMap{{QStringLiteral("shell"), QVariant::fromValue(static_cast<QObject *>(this))}}, true,
                       [self](const std::optional<QVariant> &) {
                           if (self)
                               self->cartSheetGone();
                       });
}

void PosShellState::closeCart()
{
    // The open sheet follows cartSheetOpen and takes itself down.
    if (!isMounted() || !m_cartSheetOpen)
        return;
    m_cartSheetOpen = false;
    emit changed();
}

void PosShellState::cartSheetGone()
{
    // After closeCart() the flag is already down, so the report that follows from the sheet
    // changes nothing. When the cashier dismisses the sheet, this is where the flag falls.
    if (!isMounted() || !m_cartSheetOpen)
        return;
    m_cartSheetOpen = false;
    emit changed();
}

// --- Navigation entries ---

void PosShellState::openOrders()
{
    openOrdersSheet(false, QStringLiteral("today"));
}

void PosShellState::openPartnerOrders(const QString &platform)
{
    openOrdersSheet(false, platform);
}

void PosShellState::openDeliveryOrders()
{
    openOrdersSheet(true, QStringLiteral("today"));
}

// Whatever the sheet showed, a ticket may have been held or resumed in it.
void PosShellState::openOrdersSheet(bool deliveryOnly, const QString &filter)
{
    if (!m_controller || !m_controller->canViewStaffOrders() || !m_neighbours.openOrders)
        return;
    // The sheet is opened while the arguments are evaluated, and the coroutine only waits for it.
    // The lambda object is gone after this statement, so it captures nothing and takes all it
    // needs as parameters.
    runDetached([](QPointer<PosShellState> self, QCoro::Task<void> opened) -> QCoro::Task<void> {
        co_await std::move(opened);
        if (self && self->isMounted() && self->m_controller)
            co_await self->m_controller->refreshHeldOrderCount();
    }(this, m_neighbours.openOrders(QStringLiteral("orders"), deliveryOnly, filter)));
}

void PosShellState::openNotifications()
{
    if (!m_neighbours.openNotifications)
        return;
    runDetached(m_neighbours.openNotifications(
        text("registerNotificationsEmptySubtitle", "New guest orders and captain bill requests show up here.")));
}

void PosShellState::openReports()
{
    // The handheld shows reports as a tab, and selectMobileTab makes its own permission check; the
    // other layouts open the day-end sheet.
    if (layout() == Layout::handheld) {
        selectMobileTab(4);
        return;
    }
    if (!m_controller || !m_controller->hasStaffPermission(QStringLiteral("view_reports")) ||
        !m_neighbours.openDayEndReports)
        return;
    runDetached(m_neighbours.openDayEndReports(m_controller));
}

// --- Failures ---

void PosShellState::showError(const std::exception_ptr &error)
{
    // A failure after the screen is gone gets no toast; runDetached has logged it by then.
    if (isMounted())
        showPosErrorSnackBar(error);
}

void PosShellState::runDetached(QCoro::Task<void> task)
{
    QPointer<PosShellState> self(this);
    // The returned task is dropped on purpose: a QCoro coroutine starts at once and runs to its
    // end without its task object. Both values are parameters, because captures would end with the
    // lambda while the coroutine is still waiting.
    [](QPointer<PosShellState> self, QCoro::Task<void> task) -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (...) {
            qWarning().noquote() << "[SHELL] operation failed:" << posUserFacingError(std::current_exception());
            if (self)
                self->showError(std::current_exception());
        }
    }(self, std::move(task));
}
