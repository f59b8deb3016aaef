/*
 * Builds the table of functions through which the register shell reaches the screens and services
 * around it. Most entries hand their arguments on and return the neighbour's task, so the shell
 * awaits the real screen directly. The kitchen panel needs a bridge, because its presenters report
 * closing through a callback instead of a task. The two plain pointers at the end are borrowed,
 * not owned, by the table.
 */
#include "screens/register/pos_shell_neighbours.h"

#include <QDebug>

#include "providers/kitchen_controller.h"
#include "providers/pos_admin_controller.h"
#include "screens/admin/admin_shell_state.h"
#include "screens/payment/sheet_await.h"
#include "screens/pos_orders_sheet/pos_orders_sheet.h"
#include "screens/printer_setup/printer_setup_screen.h"
#include "screens/register/catalog/outside_schedule.h"
#include "screens/reports/day_end_reports.h"
#include "services/printing/pos_receipt_printer.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/pos_toast_host.h"
#include "widgets/staff_notifications_panel.h"

namespace {

// The kitchen panel beside the register (side overlay, compact) or as a
// phone sheet; completes when it is closed.
QCoro::Task<void> openKitchenDockOverlay(bool overlay)
{
    const QVariantMap properties{{QStringLiteral("compact"), overlay}, {QStringLiteral("sheet"), !overlay}};
    const QUrl url(QStringLiteral("qrc:/screens/kitchen/KitchenDockOverlay.qml"));
    std::function<void(std::function<void(bool)>)> start = [overlay, properties, url](std::function<void(bool)> deliver) {
        // Whatever value the panel closes with is dropped: true is delivered each time, only to
        // end the wait below.
        auto closed = [deliver](const std::optional<QVariant> &) { deliver(true); };
        if (overlay)
            showPosSidePanel(url, properties, 360, closed);
        else
            showPosBottomSheet(url, properties, true, closed);
    };
    co_await awaitSheetAnswer<bool>(std::move(start));
}

} // namespace

PosShellNeighbours PosShellNeighbours::standard(PrintJobCoordinator *printJobs)
{
    PosShellNeighbours n;
    n.openPrinterSetup = []() { return PrinterSetupScreen::open(); };
    n.confirm = posConfirmWithDialog;
    n.collectPayment = [](PosController *controller, CollectPaymentCartRequest request) {
        return CollectPaymentSheet::openForCartAsync(controller, std::move(request));
    };
    n.showPaymentQr = [](PosPaymentQrRequest request) { return PosPaymentQrSheet::showAsync(std::move(request)); };
    // A coroutine, so that a null kitchen still gives the caller a task, one that finishes at
    // once. It captures nothing; its parameters live in the coroutine's frame across the wait.
    n.ensureKitchenRunning = [](PosController *controller, KitchenController *kitchen) -> QCoro::Task<void> {
        if (kitchen)
            co_await kitchen->ensureRunningFor(controller);
    };
    n.openKitchenPanel = [](bool overlay) { return openKitchenDockOverlay(overlay); };
    n.openOrders = [](QString tab, bool deliveryOnly, QString filter) {
        return PosOrdersSheet::openPublished(std::move(tab), deliveryOnly, std::move(filter));
    };
    n.openNotifications = [](QString emptySubtitle) { return StaffNotificationsPanelState::openAsync(std::move(emptySubtitle)); };
    n.openDayEndReports = [](PosController *controller) { return DayEndReportsSheet::openFor(controller); };
    // The published API is looked up at each call, not when the table is built.
    n.warmAdminMenu = [](PosController *controller) {
        return PosAdminController::warm(publishedPosApi(), controller);
    };
    n.receiptPrinter = &SavedReceiptPrinter::shared();
    // May be null, as when the shell builds its first table; the shell fills it in later.
    n.printJobs = printJobs;
    return n;
}
