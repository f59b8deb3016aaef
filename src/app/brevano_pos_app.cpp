/*
 * Builds the register's long-lived objects, connects them to one another and takes them down again
 * in a chosen order. start() creates them as children of this object and launches their
 * asynchronous start-up without waiting; publish() then hands the same pointers to QML, so it
 * belongs after start(). The shared state is a set of QPointers plus the m_started and m_disposed
 * flags; a QPointer turns null when its object dies, so callbacks test it before use. A request to
 * close the window goes from the guard to confirmWindowClose(), which may lock the register, wait
 * for the unlock and only then ask.
 */
#include "app/brevano_pos_app.h"

#include <QDebug>
#include <QEventLoop>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QPalette>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTimer>
#include <QUrl>

#include <atomic>

#include "app/pos_display_mode.h"
#include "services/customer_display/customer_display_lan_service.h"
#include "services/customer_display/customer_display_usb_dispatcher.h"
#include "services/customer_display/usb_display_dispatcher.h"
#include "services/customer_display/live_customer_display_broker.h"
#include "app/pos_root_router.h"
#include "app/pos_shell_look.h"
#include "app/window_close_guard.h"
#include "payments/payment_session_manager.h"
#include "providers/cart_quick_pay_settings.h"
#include "providers/kitchen_controller.h"
#include "providers/kitchen_kot_filter_order.h"
#include "providers/pos_catalog_layout_settings.h"
#include "providers/pos_category_bar_settings.h"
#include "providers/pos_controller.h"
#include "providers/pos_idle_lock_controller.h"
#include "providers/pos_locale_controller.h"
#include "providers/pos_theme_controller.h"
#include "screens/admin/admin_qml_types.h"
#include "screens/auto_lock_picker_state.h"
#include "screens/customer_display/customer_display_pages.h"
#include "screens/cart/ticket_qml_types.h"
#include "screens/pos_idle_lock_scope.h"
#include "screens/pos_orders_sheet/order_card_qml_types.h"
#include "screens/pos_orders_sheet/pos_orders_sheet_host.h"
#include "screens/register/catalog/catalog_qml_types.h"
#include "screens/register/input/input_qml_types.h"
#include "screens/register/input/pos_money_scan_guard.h"
#include "screens/register/catalog/pos_image_network_factory.h"
#include "screens/register/more/register_controls_qml_types.h"
#include "screens/register/register_shell_qml_types.h"
#include "screens/set_pin_screen_state.h"
#include "screens/shift/shift_dialogs.h"
#include "services/customer_display/customer_voice_service.h"
#include "services/offline/connectivity_service.h"
#include "services/offline/order_sync_service.h"
#include "services/offline/pos_database.h"
#include "services/pos_api.h"
#include "services/printing/pos_channel_print_policy.h"
#include "services/printing/queued_print_job_coordinator.h"
#include "services/scanner_connection_service.h"
#include "services/sound/pos_cart_sound.h"
#include "theme/pos_theme.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/pos_toast_host.h"
#include "widgets/staff_alert_qml_types.h"
#include "widgets/pos_update_dialogs.h"
#include "screens/help/help_qml_types.h"

namespace {

// Started and not awaited: a failure is logged, never thrown into the loop.
QCoro::Task<void> runLogged(QCoro::Task<void> task, const char *what)
{
    // The awaited task rethrows its exception at the co_await, so the handlers also see failures
    // that come long after the caller has moved on. `what` is kept as a bare pointer across the
    // suspension and must outlive the task; the callers pass string literals.
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qWarning().noquote() << what << "failed:" << error.what();
    } catch (...) {
        qWarning().noquote() << what << "failed";
    }
}

QCoro::Task<void> probeReachability(QPointer<ConnectivityService> connectivity)
{
    // The QPointer came by value, so the coroutine holds its own copy. A service that is already
    // gone makes this a task that ends without doing anything.
    if (connectivity)
        co_await connectivity->checkConnectivity();
}

// The register's bootstrap callback: the language follows the restaurant.
QCoro::Task<void> syncLocale(QPointer<PosLocaleController> locale, std::optional<PosBootstrap> bootstrap)
{
    if (locale)
        locale->syncFromBootstrap(bootstrap);
    // The body awaits nothing, so this co_return is what makes the function a coroutine.
    co_return;
}

// Deletes at once rather than through deleteLater(), so the order of the calls in dispose() is the
// real order of destruction. Deleting null does nothing, which lets callers pass objects that were
// not created or are already gone.
template <typename T>
void release(QPointer<T> &object)
{
    delete object.data();
    object = nullptr;
}

} // namespace

// Fills only the factories the caller left empty, so a test can replace one and keep the other
// default. No service is created yet; that waits for start(), where the display factory gets its
// default too.
BrevanoPosApp::BrevanoPosApp(Factories factories, QObject *parent)
    : QObject(parent), m_factories(std::move(factories))
{
    if (!m_factories.printerStatus)
        m_factories.printerStatus = [](QObject *owner) { return new PrinterStatusService(owner); };
    if (!m_factories.printJobs) {
        m_factories.printJobs = [](QObject *owner) {
            return new QueuedPrintJobCoordinator(PrintJobQueueSetup::standard(), owner);
        };
    }
    // The controller is looked up when the lambda is called, so it can be set before one exists;
    // without a controller no ticket is open. A missing property converts to 0 and also counts as
    // no ticket.
    m_openTicketSource = [this] {
        return m_posController && m_posController->property("cartLineCount").toInt() > 0;
    };
}

BrevanoPosApp::~BrevanoPosApp()
{
    // Runs before QObject's destructor deletes the remaining children, so the order in dispose()
    // wins over the order in which the children were created.
    dispose();
}

void BrevanoPosApp::start()
{
    // A call after dispose() is refused as well: released services are not built a second time.
    if (m_started || m_disposed)
        return;
    m_started = true;

    // Only a GUI application reports state changes. Under a plain QCoreApplication the connection
    // stays empty, and disconnecting it later does nothing.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_lifecycleConnection = connect(app, &QGuiApplication::applicationStateChanged, this,
                                        &BrevanoPosApp::onApplicationStateChanged);
    }

    if (!m_factories.displayLan)
        m_factories.displayLan = [] { return &CustomerDisplayLanService::instance(); };
    m_displayBroker = new LiveCustomerDisplayBroker(m_factories.displayLan(),
                                                    std::make_shared<SerialUsbDisplayDispatcher>(UsbDisplayDispatcher::instance()), this);
    CustomerDisplayBroker::setInstance(m_displayBroker);

    // The order follows the constructor arguments: the API first, then connectivity, then sync,
    // and the print queue before the kitchen controller. The members are QPointers, so creating
    // one too late would compile and pass null.
    m_api = new PosApi(new QNetworkAccessManager(this), this);
    m_connectivity = new ConnectivityService(m_api, this);
    m_syncService = new OrderSyncService(m_api, m_connectivity, this);
    m_printerStatus = m_factories.printerStatus(this);
    m_printJobs = m_factories.printJobs(this);
    m_kitchenController = new KitchenController(m_api, m_printJobs, this);

    // Each settings object is loaded right after its creation, before the register controller
    // exists.
    m_kotFilterOrder = new KitchenKotFilterOrder(this);
    m_kotFilterOrder->load();
    m_quickPaySettings = new CartQuickPaySettings(this);
    m_quickPaySettings->load();
    m_categoryBarSettings = new PosCategoryBarSettings(this);
    m_categoryBarSettings->load();
    m_catalogLayoutSettings = new PosCatalogLayoutSettings(this);
    m_catalogLayoutSettings->load();
    m_localeController = new PosLocaleController(this);
    m_localeController->load();
    m_themeController = new PosThemeController(this);
    m_themeController->load();
    m_idleLockController = new PosIdleLockController(this);
    m_idleLockController->load();

    // The callback holds a QPointer instead of `this`: a bootstrap that arrives after the locale
    // controller has been released finds null and is ignored.
    QPointer<PosLocaleController> locale = m_localeController;
    PosController::BootstrapCallback onBootstrap = [locale](std::optional<PosBootstrap> bootstrap) {
        return syncLocale(locale, std::move(bootstrap));
    };
    m_posController = new PosController(m_api, m_connectivity, std::move(onBootstrap), m_printJobs, m_syncService, this);
    // Every screen that changes the ticket hears the same refusal while it is being sent.
    connect(m_posController, &PosController::ticketChangeRefused, this,
            [](const QString &message) { showPosSnackBar(message, PosToastHost::defaultDurationMs, true); });

    // Idle lock: watches all input of the application, never consumes any.
    auto *idleLockScope = new PosIdleLockScope(PosIdleLockScope::defaultIdleTime, this);
    // Attached before the event filter is installed, so the first event it sees already finds both
    // controllers.
    idleLockScope->attach(m_posController, m_idleLockController);
    if (QCoreApplication *app = QCoreApplication::instance())
        app->installEventFilter(idleLockScope);

    // Shared by the source lambdas below. They read the controller at the moment of the call, not
    // a copy taken at start, and answer nullopt or false once it is gone.
    QPointer<PosController> controller = m_posController;
    m_printJobs->attach(
        m_printerStatus,
        [controller]() -> std::optional<QString> { return controller ? controller->serverUrl() : std::nullopt; },
        [controller]() -> std::optional<PosSession> { return controller ? controller->session() : std::nullopt; });
    // Names the current till as text, with a dash for a missing part: terminal 3 on shift 41 gives
    // "t3/s41", terminal 3 without a shift "t3/s-". Without a session there is no text at all,
    // which differs from "t-/s-", a session with neither id.
    m_printJobs->setTillSource([controller]() -> std::optional<QString> {
        if (!controller || !controller->session())
            return std::nullopt;
        const PosPaymentTill till = controller->paymentTill();
        const auto part = [](const std::optional<qint64> &id) { return id ? QString::number(*id) : QStringLiteral("-"); };
        return u't' + part(till.terminalId) + QStringLiteral("/s") + part(till.shiftId);
    });
    m_printJobs->setKeepsKitchenTickets(
        [controller] { return controller && controller->workMode() == PosWorkMode::register_; });
    // The resolver is static and outlives this object unless it is cleared, which dispose() does.
    // The policy is built from the bootstrap held at the time of the call.
    PosChannelPrintPolicy::setResolver([controller]() -> std::optional<PosChannelPrintPolicy> {
        if (!controller || !controller->bootstrap())
            return std::nullopt;
        return PosChannelPrintPolicy::fromBootstrap(&*controller->bootstrap());
    });
    // Connected before the status service is started below, so its first report already reaches
    // the print queue.
    m_printerHealthConnection = connect(m_printerStatus, &PrinterStatusService::changed, this,
                                        &BrevanoPosApp::onPrinterHealth);

    // The register reads the saved server address first: the first probe and
    // its log line are about that server, not about no address.
    runLogged(m_posController->initialize(), "Register start");
    runLogged(m_connectivity->initialize(), "Connectivity start");
    runLogged(m_printerStatus->start(), "Printer status start");
    // Called for its side effect: the first call creates the scanner service and starts it.
    scannerStatus();
    runLogged(PosCartSound::instance().warmUp(), "Sound warm-up");
    runLogged(CustomerVoiceService::instance().loadSettings(), "Customer voice settings");

    // The guard is owed an answer, so with this object gone the callback says no instead of just
    // returning.
    QPointer<BrevanoPosApp> self(this);
    m_windowCloseGuard = new WindowCloseGuard(
        [self](std::function<void(bool)> answer) {
            if (!self) {
                answer(false);
                return;
            }
            self->confirmWindowClose(std::move(answer));
        },
        this);
    // An update installer may close the window without the question.
    setPosStandardInstallerOptions([] {
        PosUpdateInstaller::Options options;
        options.allowWindowClose = WindowCloseGuard::allowWindowCloseForUpdate;
        return options;
    });

    // attach() reads the register's state at once, so the router comes after both controllers.
    m_router = new PosRootRouter(this);
    m_router->attach(m_posController, m_kitchenController);

    // The language follows every bootstrap the register holds, cached ones included.
    m_localeSync = new PosLocaleBootstrapSync(
        m_localeController,
        [controller]() -> const PosBootstrap * {
            // Hands out an address, not a copy: the receiver may use it only as long as the
            // controller keeps that bootstrap.
            return controller && controller->bootstrap() ? &*controller->bootstrap() : nullptr;
        },
        this);
    connect(m_posController, &PosController::changed, m_localeSync, &PosLocaleBootstrapSync::changed);

    // The signal covers later changes; the direct call is needed for the mode loaded above, before
    // this connection existed.
    connect(m_themeController, &PosThemeController::changed, this, &BrevanoPosApp::applyThemeMode);
    applyThemeMode();
}

void BrevanoPosApp::applyThemeMode()
{
    if (!m_themeController)
        return;
    bool dark = false;
    switch (m_themeController->mode()) {
    case PosThemeController::Mode::Dark:
        dark = true;
        break;
    case PosThemeController::Mode::Light:
        break;
    // Lightness runs from 0 to 255 and is split at 128: a window colour of 32 gives dark, one of
    // 240 gives light. Without a GUI application there is no palette to ask, and the result stays
    // light.
    case PosThemeController::Mode::System:
        // The platform's own colours tell whether it runs dark.
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
        break;
    }
    PosTheme::setBrightness(dark ? PosBrightness::dark : PosBrightness::light);
}

// Creates the service on demand, but not after dispose(): the pointer then stays null, so a late
// caller does not start a service behind the tear-down.
ScannerConnectionService *BrevanoPosApp::scannerStatus()
{
    if (!m_scannerStatus && !m_disposed) {
        m_scannerStatus = new ScannerConnectionService(this);
        runLogged(m_scannerStatus->start(), "Scanner status start");
    }
    return m_scannerStatus;
}

// A member that is still null is published as null, so QML gets the services only when start() has
// run. The scanner service is the exception, as asking for it creates it.
void BrevanoPosApp::publish(QQmlEngine &engine)
{
    QQmlContext *context = engine.rootContext();
    const auto expose = [context](const char *name, QObject *object) {
        // Explicit C++ ownership keeps the QML engine's garbage collector from deleting an object
        // that dispose() releases.
        if (object)
            QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        context->setContextProperty(QString::fromLatin1(name), object);
    };
    expose("PosApi", m_api);
    expose("PosController", m_posController);
    expose("PosLocaleController", m_localeController);
    expose("PosThemeController", m_themeController);
    expose("PosIdleLockController", m_idleLockController);
    expose("ConnectivityService", m_connectivity);
    expose("OrderSyncService", m_syncService);
    expose("PrinterStatusService", m_printerStatus);
    expose("PrintJobCoordinator", m_printJobs);
    expose("ScannerConnectionService", scannerStatus());
    expose("KitchenController", m_kitchenController);
    expose("KitchenKotFilterOrder", m_kotFilterOrder);
    expose("CartQuickPaySettings", m_quickPaySettings);
    expose("PosCategoryBarSettings", m_categoryBarSettings);
    expose("PosCatalogLayoutSettings", m_catalogLayoutSettings);
    publishShell(engine, m_router);
}

// Uses no member, so a shell can be drawn with a router alone. A null router is accepted: the
// ownership loop skips it, "Router" becomes null and the scan guard's check answers not locked.
void BrevanoPosApp::publishShell(QQmlEngine &engine, PosRootRouter *router)
{
    registerSetPinQmlTypes();
    registerAutoLockPickerQmlTypes();
    registerTicketQmlTypes();
    registerRegisterShellQmlTypes();
    registerRegisterControlsQmlTypes();
    registerCatalogQmlTypes();
    registerInputQmlTypes();
    registerOrdersSheetQmlTypes();
    registerStaffAlertQmlTypes();
    registerOrderCardQmlTypes();
    registerHelpQmlTypes();
    registerAdminQmlTypes();
    registerShiftAndReportsQmlTypes();
    // On every screen (the waiter's shift dialog too), a scan never lands in a money field.
    QPointer<PosRootRouter> lockRouter(router);
    // The guard is reached through instance() and can outlive the router, hence the QPointer in
    // the check.
    PosMoneyScanGuard::instance()->setLockedCheck([lockRouter] { return lockRouter && lockRouter->locked(); });
    // Item and category photos: a plain network access with a disk cache, no session headers.
    PosImageNetworkFactory::install(engine);
    QQmlContext *context = engine.rootContext();
    for (QObject *object : {static_cast<QObject *>(router), static_cast<QObject *>(PosShellLook::instance())}) {
        if (object)
            QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    }
    context->setContextProperty(QStringLiteral("Router"), router);
    context->setContextProperty(QStringLiteral("ShellLook"), PosShellLook::instance());
}

// Has no effect before start() or after dispose(), when there is no guard, so call it once the
// services are running.
void BrevanoPosApp::installCloseGuard(QWindow *window)
{
    if (m_windowCloseGuard)
        m_windowCloseGuard->install(window);
}

void BrevanoPosApp::onPrinterHealth()
{
    // The health is read from the service rather than from the signal, so the queue gets the state
    // of this moment.
    if (m_printJobs && m_printerStatus)
        m_printJobs->onHealthChanged(m_printerStatus->health());
}

// Works in two passes: the main services are first told to stop while their partners still exist,
// then they are deleted. Deleting them straight away could let a late callback from one reach
// another that is already gone.
void BrevanoPosApp::dispose()
{
    if (m_disposed)
        return;
    // Set before the work begins, so a nested call returns above and scannerStatus() creates
    // nothing new meanwhile.
    m_disposed = true;
    // Without start() there is no wiring to undo; the flag set above still refuses a later
    // start().
    if (!m_started)
        return;

    disconnect(m_lifecycleConnection);
    disconnect(m_unlockConnection);
    if (m_themeController)
        disconnect(m_themeController, nullptr, this, nullptr);
    // It uses the locale controller and reads the register's bootstrap, so it goes before both.
    release(m_localeSync);
    // The idle lock goes before the controllers it asks to lock.
    delete findChild<PosIdleLockScope *>(QString(), Qt::FindDirectChildrenOnly);
    // Drops the router's connection to the register, so changes emitted during the shutdown no
    // longer switch screens or stop the kitchen board through it.
    if (m_router)
        m_router->attach(nullptr, nullptr);
    if (m_connectivity)
        m_connectivity->dispose();
    if (m_syncService)
        m_syncService->dispose();
    // Cut before the queue is disposed, so a last health report cannot reach a queue that has shut
    // down.
    disconnect(m_printerHealthConnection);
    if (m_printJobs)
        m_printJobs->dispose();
    if (m_printerStatus)
        m_printerStatus->dispose();
    if (m_scannerStatus)
        m_scannerStatus->dispose();
    if (m_kitchenController)
        m_kitchenController->dispose();
    release(m_kotFilterOrder);
    release(m_quickPaySettings);
    release(m_categoryBarSettings);
    release(m_catalogLayoutSettings);
    // The register stops before the locale controller is released, but its object lives on until
    // the router has gone.
    if (m_posController)
        m_posController->dispose();
    release(m_localeController);
    release(m_themeController);
    release(m_idleLockController);
    if (m_windowCloseGuard)
        m_windowCloseGuard->dispose();
    PosChannelPrintPolicy::setResolver({});
    // Withdraws the broker only while it is still the installed one; a broker set by other code
    // since then stays.
    if (m_displayBroker && &CustomerDisplayBroker::instance() == m_displayBroker.data())
        CustomerDisplayBroker::setInstance(nullptr);

    // Users before what they use: the controllers hold the services.
    release(m_router);
    release(m_windowCloseGuard);
    release(m_posController);
    release(m_kitchenController);
    release(m_scannerStatus);
    release(m_printJobs);
    release(m_printerStatus);
    release(m_syncService);
    // The API object and the display broker are not in this list. As children they live until this
    // object is destroyed, so the API outlasts the services built on it.
    release(m_connectivity);
}

PosConfirmRequest BrevanoPosApp::closeConfirmation() const
{
    bool openTicket = false;
    // The source can be replaced from outside. If it throws, the question is still asked, as if no
    // ticket were open.
    try {
        openTicket = m_openTicketSource && m_openTicketSource();
    } catch (...) {
        openTicket = false;
    }
    const bool unpaidQr = !PaymentSessionManager::instance().activeSessions().isEmpty();
    return WindowCloseGuard::confirmationFor(openTicket, unpaidQr);
}

void BrevanoPosApp::confirmWindowClose(std::function<void(bool)> answer)
{
    // Without a host nobody could answer a dialog, so the request is refused rather than left
    // hanging.
    if (m_disposed || !PosOverlayPresenter::instance()->hostAttached()) {
        answer(false);
        return;
    }
    // Locking comes before the isLocked() test below, which then sends this same request to
    // askAfterUnlock(). Without a PIN this step is skipped and the guest page stays open.
    if (m_posController && m_posController->guestPageOpen() && m_posController->hasPosPin()) {
        closeGuestPages();
        m_posController->lockSession();
    }
    if (m_posController && m_posController->isLocked()) {
        askAfterUnlock(std::move(answer));
        return;
    }
    try {
        showPosConfirmDialog(closeConfirmation(), std::move(answer));
    } catch (const std::exception &error) {
        qWarning().noquote() << "Close question could not be shown:" << error.what();
        answer(false);
    }
}

void BrevanoPosApp::onApplicationStateChanged(Qt::ApplicationState state)
{
    if (!m_connectivity)
        return;
    // Qt does not support exceptions leaving a slot, so they end here.
    try {
        switch (state) {
        case Qt::ApplicationActive:
            // Cleared before the probe, because a failure found while still marked as in the
            // background would not change what the register shows.
            m_connectivity->setInBackground(false);
            runLogged(probeReachability(m_connectivity), "Reachability probe");
            // The window may have lost full screen while another program was in front; this
            // restores the wish and does nothing if it already holds.
            PosDisplayMode::apply();
            break;
        case Qt::ApplicationHidden:
        case Qt::ApplicationSuspended:
            m_connectivity->setInBackground(true);
            break;
        case Qt::ApplicationInactive:
            // Only another window in front. Marked as in the background, a
            // failed probe would leave the register showing "online" while
            // the server cannot be reached.
            break;
        }
    } catch (const std::exception &error) {
        qWarning().noquote() << "Lifecycle change failed:" << error.what();
    }
}

// Scheme and host must match, the path must be empty or a single slash, and user info or a port
// (QUrl gives -1 for none) rules the link out. Query and fragment are not looked at, so a link
// that carries them still counts.
bool BrevanoPosApp::isPosRegistrationReturn(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != u"ruzevavu" || url.host() != u"registration-complete")
        return false;
    const QString path = url.path();
    if (!path.isEmpty() && path != u"/")
        return false;
    return url.userInfo().isEmpty() && url.port() == -1;
}

bool BrevanoPosApp::handleDeepLink(const QUrl &url)
{
    return isPosRegistrationReturn(url);
}

bool BrevanoPosApp::drainDatabase(std::chrono::milliseconds limit)
{
    // The worker runs jobs in order: once this empty one has run, every
    // write queued before it is on disk.
    auto finished = std::make_shared<std::atomic_bool>(false);
    // The flag is shared because the job may still run after a timeout has ended this function,
    // and atomic because the worker sets it while this thread reads it.
    auto barrier = [finished](SqliteDatabase &) { finished->store(true); };
    // The job is a parameter, not a capture: parameters are copied into the coroutine frame, while
    // captures live only as long as the lambda object.
    auto flush = [](decltype(barrier) job) -> QCoro::Task<void> {
        try {
            co_await PosDatabase::instance().run(job);
        } catch (const std::exception &error) {
            qWarning().noquote() << "Local database did not settle:" << error.what();
        }
    };
    // The local loop blocks the caller but keeps handling this thread's other events, so other
    // code can run during the wait.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, finished] {
        if (finished->load())
            loop.quit();
    });
    // With the loop as context, a timeout still pending when this function returns is dropped.
    QTimer::singleShot(limit, &loop, &QEventLoop::quit);
    auto task = flush(barrier);
    // A job that has already run skips the loop. Otherwise the wait ends at the first 5 ms poll
    // that sees the flag, or at the limit; if the job could not run, the flag stays false and the
    // whole limit passes.
    if (!finished->load()) {
        poll.start(5);
        loop.exec();
    }
    // Read afresh, so a job that finished between the last poll and the limit still counts.
    return finished->load();
}

void BrevanoPosApp::askAfterUnlock(std::function<void(bool)> answer)
{
    disconnect(m_unlockConnection);
    // Copies of the connected lambda share this one answer, so emptying it in one place empties it
    // for all.
    auto pending = std::make_shared<std::function<void(bool)>>(std::move(answer));
    m_unlockConnection = connect(m_posController, &PosController::changed, this, [this, pending]() {
        // The signal also comes for changes other than an unlock; those are passed over and the
        // wait goes on.
        if (!m_posController || m_posController->isLocked() || !*pending)
            return;
        // Disconnected and emptied before answering, because confirmWindowClose() may connect anew
        // if the register is locked again.
        disconnect(m_unlockConnection);
        const std::function<void(bool)> answer = std::exchange(*pending, {});
        // No longer locked can also mean signed out, so only the ready phase leads back to the
        // question. Going through confirmWindowClose() repeats its checks, as the dialog host may
        // have gone meanwhile.
        if (m_posController->phase() == PosAppPhase::ready)
            confirmWindowClose(answer);
        else
            answer(false);
    });
}
