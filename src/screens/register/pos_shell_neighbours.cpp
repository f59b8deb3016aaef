#include "screens/register/pos_shell_neighbours.h"

#include <QDebug>

#include "providers/kitchen_controller.h"
#include "screens/register/catalog/outside_schedule.h"
#include "services/printing/pos_receipt_printer.h"
#include "widgets/pos_toast_host.h"

namespace {

QCoro::Task<void> interim(QString what)
{
    showPosSnackBar(PosShellNeighbours::notAvailable(what));
    co_return;
}

} // namespace

QString PosShellNeighbours::notAvailable(const QString &what)
{
    return what + QStringLiteral(" is not available yet.");
}

PosShellNeighbours PosShellNeighbours::standard(PrintJobCoordinator *printJobs)
{
    PosShellNeighbours n;
    n.openPrinterSetup = []() -> QCoro::Task<void> {
        // Ends at once: the register goes on to the PIN prompt.
        qInfo().noquote() << "[SHELL]" << notAvailable(QStringLiteral("Printer setup"));
        co_return;
    };
    n.confirm = posConfirmWithDialog;
    n.collectPayment = [](PosController *controller, CollectPaymentCartRequest request) {
        return CollectPaymentSheet::openForCartAsync(controller, std::move(request));
    };
    n.showPaymentQr = [](PosPaymentQrRequest request) { return PosPaymentQrSheet::showAsync(std::move(request)); };
    n.ensureKitchenRunning = [](PosController *controller, KitchenController *kitchen) -> QCoro::Task<void> {
        if (kitchen)
            co_await kitchen->ensureRunningFor(controller);
    };
    n.openKitchenPanel = [](bool) { return interim(QStringLiteral("The kitchen panel")); };
    n.openOrders = [](QString, bool, QString) { return interim(QStringLiteral("The orders list")); };
    n.openNotifications = [](QString) { return interim(QStringLiteral("The notifications panel")); };
    n.openDayEndReports = []() { return interim(QStringLiteral("Day-end reports")); };
    n.warmAdminMenu = [](PosController *) -> QCoro::Task<void> { co_return; };
    n.receiptPrinter = &UnavailableReceiptPrinter::shared();
    n.printJobs = printJobs;
    return n;
}
