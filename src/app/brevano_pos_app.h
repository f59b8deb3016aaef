#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

#include "widgets/pos_standard_dialogs.h"
#include "app/pos_root_router.h"
#include "app/window_close_guard.h"
#include "providers/cart_quick_pay_settings.h"
#include "providers/kitchen_controller.h"
#include "providers/kitchen_kot_filter_order.h"
#include "providers/pos_catalog_layout_settings.h"
#include "providers/pos_category_bar_settings.h"
#include "providers/pos_controller.h"
#include "providers/pos_idle_lock_controller.h"
#include "providers/pos_locale_controller.h"
#include "providers/pos_theme_controller.h"
#include "services/offline/connectivity_service.h"
#include "services/offline/order_sync_service.h"
#include "services/pos_api.h"
#include "services/printing/print_job_coordinator.h"
#include "services/printing/printer_status_service.h"
#include "services/scanner_connection_service.h"

class CustomerDisplayBroker;
class CustomerDisplayLanService;
class QQmlEngine;
class QWindow;

// The root application object: creates every long-lived service once, wires
// and starts them, publishes them to QML, follows the application lifecycle,
// guards the window's close, and releases everything in a fixed order.
class BrevanoPosApp : public QObject
{
    Q_OBJECT

public:
    // The printing side: by default the saved printer's status service and
    // the persistent print queue; tests wire recording doubles.
    struct Factories
    {
        std::function<PrinterStatusService *(QObject *parent)> printerStatus;
        std::function<PrintJobCoordinator *(QObject *parent)> printJobs;
        // The local-network display server the broker feeds; default: the
        // process-wide one on port 8081.
        std::function<CustomerDisplayLanService *()> displayLan;
    };

    explicit BrevanoPosApp(Factories factories = {}, QObject *parent = nullptr);
    // Releases (dispose()) when that has not happened yet.
    ~BrevanoPosApp() override;

    // Creates, wires and starts the services, strictly in order; nothing is
    // awaited. Runs once.
    void start();
    // Publishes the services as context properties of the engine (once per engine).
    void publish(QQmlEngine &engine);
    // Installs the close guard on the application window.
    void installCloseGuard(QWindow *window);
    // Releases the services in order; later calls do nothing.
    void dispose();

    bool isStarted() const { return m_started; }
    bool isDisposed() const { return m_disposed; }

    PosApi *api() const { return m_api; }
    ConnectivityService *connectivity() const { return m_connectivity; }
    OrderSyncService *syncService() const { return m_syncService; }
    PrinterStatusService *printerStatus() const { return m_printerStatus; }
    PrintJobCoordinator *printJobs() const { return m_printJobs; }
    KitchenController *kitchenController() const { return m_kitchenController; }
    KitchenKotFilterOrder *kotFilterOrder() const { return m_kotFilterOrder; }
    CartQuickPaySettings *quickPaySettings() const { return m_quickPaySettings; }
    PosCategoryBarSettings *categoryBarSettings() const { return m_categoryBarSettings; }
    PosCatalogLayoutSettings *catalogLayoutSettings() const { return m_catalogLayoutSettings; }
    PosLocaleController *localeController() const { return m_localeController; }
    PosThemeController *themeController() const { return m_themeController; }
    PosIdleLockController *idleLockController() const { return m_idleLockController; }
    PosController *posController() const { return m_posController; }
    WindowCloseGuard *windowCloseGuard() const { return m_windowCloseGuard; }
    PosRootRouter *router() const { return m_router; }
    // Created and started on first use.
    ScannerConnectionService *scannerStatus();

    // Whether the register holds an open ticket; the default asks the
    // controller's "cartLineCount" property. Tests replace it.
    void setOpenTicketSource(std::function<bool()> source) { m_openTicketSource = std::move(source); }
    // The close question for the register's current state.
    PosConfirmRequest closeConfirmation() const;
    // False at once without a dialog host or after release; otherwise the answer.
    // A guest page with a PIN set, or the lock screen, asks for the PIN first:
    // the guest page leaves, the register locks, and the question follows the
    // unlock (a sign-out instead answers no).
    void confirmWindowClose(std::function<void(bool)> answer);

    // The application came back (active) or went to the background (hidden,
    // suspended). Another program's window in front changes nothing.
    void onApplicationStateChanged(Qt::ApplicationState state);
    // True (consumed) only for a registration-return link.
    bool handleDeepLink(const QUrl &url);
    static bool isPosRegistrationReturn(const QUrl &url);

    // Waits, at most `limit`, for the local database to finish the writes
    // queued so far. False when it did not finish in time.
    static bool drainDatabase(std::chrono::milliseconds limit);
    // The shell's own QML objects: "Router" and "ShellLook" (tests and tools that
    // draw the shell without the services).
    static void publishShell(QQmlEngine &engine, PosRootRouter *router);

private:
    void onPrinterHealth();
    void askAfterUnlock(std::function<void(bool)> answer);
    // The theme controller's mode becomes the brightness every screen draws with.
    void applyThemeMode();

    Factories m_factories;
    bool m_started = false;
    bool m_disposed = false;

    QPointer<CustomerDisplayBroker> m_displayBroker;
    QPointer<PosApi> m_api;
    QPointer<ConnectivityService> m_connectivity;
    QPointer<OrderSyncService> m_syncService;
    QPointer<PrinterStatusService> m_printerStatus;
    QPointer<PrintJobCoordinator> m_printJobs;
    QPointer<KitchenController> m_kitchenController;
    QPointer<KitchenKotFilterOrder> m_kotFilterOrder;
    QPointer<CartQuickPaySettings> m_quickPaySettings;
    QPointer<PosCategoryBarSettings> m_categoryBarSettings;
    QPointer<PosCatalogLayoutSettings> m_catalogLayoutSettings;
    QPointer<PosLocaleController> m_localeController;
    QPointer<PosThemeController> m_themeController;
    QPointer<PosIdleLockController> m_idleLockController;
    QPointer<PosController> m_posController;
    QPointer<WindowCloseGuard> m_windowCloseGuard;
    QPointer<ScannerConnectionService> m_scannerStatus;
    QPointer<PosRootRouter> m_router;
    QPointer<PosLocaleBootstrapSync> m_localeSync;

    QMetaObject::Connection m_lifecycleConnection;
    QMetaObject::Connection m_printerHealthConnection;
    QMetaObject::Connection m_unlockConnection;
    std::function<bool()> m_openTicketSource;
};
