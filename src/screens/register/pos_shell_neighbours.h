#pragma once

#include <QJsonObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "models/payment_submission.h"
#include "screens/payment/collect_payment_sheet.h"
#include "screens/payment/pos_payment_qr_sheet.h"
#include "widgets/pos_standard_dialogs.h"

class KitchenController;
class PosController;
class PosReceiptPrinter;
class PrintJobCoordinator;

// What the register shell opens and calls around it. Each entry is a
// function so a test can put a recording double in its place; standard()
// wires the real neighbours.
struct PosShellNeighbours
{
    // Completes when printer setup is closed.
    std::function<QCoro::Task<void>()> openPrinterSetup;
    // The shared confirmation dialog: true only for the confirm button.
    std::function<QCoro::Task<bool>(PosConfirmRequest)> confirm;
    std::function<QCoro::Task<CollectPaymentResult>(PosController *, CollectPaymentCartRequest)> collectPayment;
    std::function<QCoro::Task<std::optional<PosPaymentQrClose>>(PosPaymentQrRequest)> showPaymentQr;
    // Starts the shared kitchen board for the session; never fails.
    std::function<QCoro::Task<void>(PosController *, KitchenController *)> ensureKitchenRunning;
    // The kitchen panel as a side overlay (true) or a bottom sheet; completes when closed.
    std::function<QCoro::Task<void>(bool overlay)> openKitchenPanel;
    // The orders sheet: initial tab, delivery orders only, initial filter.
    std::function<QCoro::Task<void>(QString tab, bool deliveryOnly, QString filter)> openOrders;
    std::function<QCoro::Task<void>(QString emptySubtitle)> openNotifications;
    // The day-end reports list, printing today's reports for the controller's session.
    std::function<QCoro::Task<void>(PosController *)> openDayEndReports;
    // Fills the back-office menu cache; may fail, the shell ignores it.
    std::function<QCoro::Task<void>(PosController *)> warmAdminMenu;
    // Null: printing is done by nobody (drawer and offline prints then fail).
    PosReceiptPrinter *receiptPrinter = nullptr;
    PrintJobCoordinator *printJobs = nullptr;

    static PosShellNeighbours standard(PrintJobCoordinator *printJobs);
};
