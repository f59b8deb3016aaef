#pragma once

#include <QtTest>

#include <deque>
#include <memory>

#include "providers/pos_controller_sale_helpers.h"
#include "screens/payment/pos_payment_qr_sheet_state.h"
#include "screens/register/pos_shell_state.h"
#include "support/recording_receipt_printer.h"
#include "support/toast_recorder.h"

// The register shell's state over the real controller and a loopback server,
// with every neighbour replaced by a recording double.
namespace shell_fixture {

using namespace sale_fixture;

// What the shell asked of its neighbours, and what they answer.
struct Neighbours
{
    int printerSetups = 0;
    QList<PosConfirmRequest> confirms;
    bool confirmAnswer = false;
    QList<CollectPaymentCartRequest> collects;
    // Runs inside the collect-payment sheet; may call the create-order callback.
    std::function<QCoro::Task<CollectPaymentResult>(CollectPaymentCartRequest)> collect;
    QList<PosPaymentQrRequest> qrs;
    std::deque<std::optional<PosPaymentQrClose>> qrAnswers;
    int kitchenStarts = 0;
    QList<bool> kitchenPanels;
    QStringList opened;
    RecordingReceiptPrinter printer;
};

inline QCoro::Task<CollectPaymentResult> answer(CollectPaymentResult result)
{
    co_return result;
}

inline PosShellNeighbours recordingNeighbours(std::shared_ptr<Neighbours> n, PrintJobCoordinator *printJobs)
{
    PosShellNeighbours s;
    s.openPrinterSetup = [n]() -> QCoro::Task<void> {
        ++n->printerSetups;
        co_return;
    };
    s.confirm = [n](PosConfirmRequest request) -> QCoro::Task<bool> {
        n->confirms.append(request);
        co_return n->confirmAnswer;
    };
    s.collectPayment = [n](PosController *, CollectPaymentCartRequest request) -> QCoro::Task<CollectPaymentResult> {
        n->collects.append(request);
        if (!n->collect)
            co_return CollectPaymentResult(std::monostate{});
        CollectPaymentResult result = co_await n->collect(request);
        co_return result;
    };
    s.showPaymentQr = [n](PosPaymentQrRequest request) -> QCoro::Task<std::optional<PosPaymentQrClose>> {
        n->qrs.append(request);
        std::optional<PosPaymentQrClose> result;
        if (!n->qrAnswers.empty()) {
            result = n->qrAnswers.front();
            n->qrAnswers.pop_front();
        }
        // As the real sheet: a paid close has queued the order's prints.
        if (result && !result->held && result->order)
            PosPaymentQrSheetState::queuePaidPrints(request, result->order);
        co_return result;
    };
    s.ensureKitchenRunning = [n](PosController *, KitchenController *) -> QCoro::Task<void> {
        ++n->kitchenStarts;
        co_return;
    };
    s.openKitchenPanel = [n](bool overlay) -> QCoro::Task<void> {
        n->kitchenPanels.append(overlay);
        co_return;
    };
    s.openOrders = [n](QString tab, bool deliveryOnly, QString filter) -> QCoro::Task<void> {
        n->opened << QStringLiteral("orders %1 %2 %3").arg(tab, deliveryOnly ? "delivery" : "all", filter);
        co_return;
    };
    s.openNotifications = [n](QString subtitle) -> QCoro::Task<void> {
        n->opened << QStringLiteral("notifications ") + subtitle;
        co_return;
    };
    s.openDayEndReports = [n](PosController *) -> QCoro::Task<void> {
        n->opened << QStringLiteral("reports");
        co_return;
    };
    s.warmAdminMenu = [](PosController *) -> QCoro::Task<void> { co_return; };
    s.receiptPrinter = &n->printer;
    s.printJobs = printJobs;
    return s;
}

// A signed-in register with the menu of the sale helpers and a shell on it.
struct ShellRig
{
    Rig rig;
    std::shared_ptr<Neighbours> n = std::make_shared<Neighbours>();
    ToastRecorder toasts;
    std::unique_ptr<PosShellState> shell;

    explicit ShellRig(bool withConnectivity = true) : rig(withConnectivity) {}

    // printJobs: the shell's print queue, by default the rig's recording one.
    PosShellState &makeShell(QSizeF window = QSizeF(1280, 800), PrintJobCoordinator *printJobs = nullptr)
    {
        shell = std::make_unique<PosShellState>();
        shell->setNeighbours(recordingNeighbours(n, printJobs ? printJobs : &rig.printJobs));
        shell->setController(rig.controller.get());
        shell->setWindowWidth(window.width());
        shell->setWindowHeight(window.height());
        shell->start();
        QCoreApplication::processEvents();
        // The notice clears itself after a while; a loaded machine can pass
        // that before a test looks, so every one shown is kept.
        QObject::connect(rig.controller.get(), &PosController::changed, shell.get(), [this]() {
            const QString notice = rig.controller->placedNoticeText();
            if (!notice.isEmpty() && (notices.isEmpty() || notices.last() != notice))
                notices.append(notice);
        });
        return *shell;
    }

    PosController &c() { return *rig.controller; }
    // The last order-placed notice shown, even if it has cleared since.
    QString lastNotice() const { return notices.isEmpty() ? QString() : notices.last(); }

    QStringList notices;
};

} // namespace shell_fixture
