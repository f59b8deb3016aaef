/*
 * Turns a code into one of three outcomes: an item goes to the cart, an order's receipt is
 * printed, or a miss is reported. The catalog is asked first, so a code that matches an item is
 * never read as an order reference. Most steps are coroutines that may outlive the screen or this
 * object, so after a wait they check a QPointer to the dispatcher and isMounted() before touching
 * it. One flag, m_scanPrinting, covers receipt printing for every order and is published through
 * changed().
 */
#include "screens/register/input/pos_scan_dispatch.h"

#include <QDebug>

#include "l10n/pos_translation_store.h"
#include "providers/kitchen_controller.h"
#include "providers/pos_controller.h"
#include "screens/register/input/order_barcode_scan.h"
#include "screens/register/input/scan_dialogs.h"
#include "services/pos_api.h"
#include "services/printing/pos_receipt_printer.h"
#include "services/printing/print_job_coordinator.h"
#include "services/printing/print_skipped.h"
#include "services/printing/printer_status_service.h"
#include "services/printing/scan_to_print_history.h"
#include "widgets/pos_toast_host.h"

// itemTap stays empty here and has to be set by the host; addScannedItem checks it before the
// call.
PosScanNeighbours PosScanNeighbours::standard()
{
    PosScanNeighbours neighbours;
    neighbours.confirm = posConfirmWithDialog;
    neighbours.printOrderByNumber = [](QString number, PosSession session, bool handoff) -> QCoro::Task<void> {
        co_await SavedReceiptPrinter::shared().printOrderByNumber(number, session, handoff);
    };
    neighbours.showAlreadyPrinted = showReceiptAlreadyPrintedDialog;
    neighbours.scanToPrintDialog = showPosScanToPrintDialog;
    return neighbours;
}

PosScanDispatch::PosScanDispatch(QObject *parent)
    : QObject(parent)
    , m_neighbours(PosScanNeighbours::standard())
{
}

PosScanDispatch::~PosScanDispatch() = default;

// Only sets the flag. Coroutines already waiting read it through isMounted() when they resume, and
// the object itself stays alive.
void PosScanDispatch::dispose()
{
    m_disposed = true;
}

QString PosScanDispatch::missMessage(const QString &code)
{
    return QStringLiteral("No menu item for barcode ") + code.trimmed();
}

void PosScanDispatch::setScanPrinting(bool printing)
{
    if (m_scanPrinting == printing)
        return;
    m_scanPrinting = printing;
    emit changed();
}

QCoro::Task<bool> PosScanDispatch::handleScannedPayload(QString code, bool quietMiss)
{
    // Without a controller there is no catalog to ask, so the result is false and no toast
    // appears, even when quietMiss is false.
    if (!m_controller)
        co_return false;
    if (const std::optional<MenuBarcodeMatch> match = m_controller->matchBarcode(code)) {
        const bool added = co_await addScannedItem(*match);
        co_return added;
    }
    // Both tests must pass: a code that yields a number but is not an order reference falls
    // through to the miss.
    const std::optional<QString> number = OrderBarcodeScan::parseOrderNumber(code);
    if (number && OrderBarcodeScan::isOrderReference(code)) {
        co_await printScannedOrder(*number);
        // True even when printScannedOrder returned early or reported a failure, because the code
        // was recognised and must not also raise the miss toast.
        co_return true;
    }
    if (!quietMiss && isMounted())
        showPosErrorSnackBar(missMessage(code));
    co_return false;
}

QCoro::Task<bool> PosScanDispatch::addScannedItem(MenuBarcodeMatch match)
{
    QPointer<PosScanDispatch> self(this);
    QPointer<PosController> controller = m_controller;
    // A match with a known variant and no modifiers leaves nothing to choose, so the line can be
    // built here. Any other match goes through itemTap.
    if (match.variant && match.item.modifiers.isEmpty()) {
        bool inCart = false;
        // The same item with the same variant in the cart means the schedule question is skipped;
        // another variant of that item does not count.
        for (const CartLine &line : controller->cart()) {
            if (line.item.id == match.item.id && line.variant && line.variant->id == match.variant->id) {
                inCart = true;
                break;
            }
        }
        if (!inCart) {
            const bool goOn = co_await confirmOutsideScheduleIfNeeded(match.item, m_neighbours.confirm);
            // A refusal still returns true: the barcode was matched, so the caller must not report
            // a miss. The controller is checked again because it may have been destroyed during
            // the question.
            if (!goOn || !self || !self->isMounted() || !controller)
                co_return true;
        }
        CartLine line;
        line.item = match.item;
        line.variant = match.variant;
        line.quantity = 1;
        controller->addToCart(line);
        co_return true;
    }
    if (m_neighbours.itemTap)
        co_await m_neighbours.itemTap(match.item);
    co_return true;
}

QCoro::Task<void> PosScanDispatch::printScannedOrder(QString orderNumber)
{
    // A scan that arrives while another is in progress is dropped, not queued, even if it names a
    // different order.
    if (m_scanPrinting || !m_controller || !m_controller->session())
        co_return;
    // Copied by value, so the history check, the print and the history entry use the same session
    // and branch even if the controller's session changes during the waits.
    const PosSession session = *m_controller->session();
    const qint64 branchId = session.branchId;
    // Taken before the first wait: a second scan of the same order while the
    // history is read must not print it again.
    setScanPrinting(true);
    QPointer<PosScanDispatch> self(this);

    const bool printedBefore = co_await ScanToPrintHistory::hasPrinted(branchId, orderNumber);
    if (!self)
        co_return;
    if (!self->isMounted()) {
        self->setScanPrinting(false);
        co_return;
    }
    if (printedBefore) {
        // Released before the dialog opens, so an open dialog does not block the next scan.
        self->setScanPrinting(false);
        if (self->m_neighbours.showAlreadyPrinted)
            co_await self->m_neighbours.showAlreadyPrinted(orderNumber);
        co_return;
    }

    // Local guarded copies, because these members cannot be read once the dispatcher is gone,
    // while the print may still finish and be recorded.
    QPointer<PrintJobCoordinator> printJobs = m_printJobs;
    QPointer<PrinterStatusService> printerStatus = m_printerStatus;
    QPointer<KitchenController> kitchen = m_kitchen;
    std::exception_ptr failure;
    try {
        // Read once before printing, so the print call and the kitchen step below act on the same
        // setting.
        const bool handoff = ScanToPrintSettings::clearHandoffOnScanPrint();
        co_await m_neighbours.printOrderByNumber(orderNumber, session, handoff);
        // Reached only when the print call did not throw. A failed print leaves no history entry,
        // so the same order can be scanned again.
        co_await ScanToPrintHistory::markPrinted(branchId, orderNumber);
        if (printJobs)
            printJobs->completeHandPrinted(PrintJobKind::receipt, orderNumber);
        bool clearedKitchen = false;
        if (handoff && self && self->isMounted() && kitchen)
            clearedKitchen = co_await kitchen->clearHandoffForOrderNumber(orderNumber);
        if (self && self->isMounted()) {
            if (printerStatus)
                co_await printerStatus->refresh(false);
            // The refresh above is another wait, so the screen is checked once more before the
            // toast.
            if (self && self->isMounted()) {
                const QString shown = clearedKitchen
                    ? QStringLiteral("Printed ") + orderNumber + QStringLiteral(" and cleared the kitchen ticket")
                    : PosTranslationStore::text(QStringLiteral("printPrinted"), QStringLiteral("Printed {label}"),
                                                {{QStringLiteral("label"), orderNumber}});
                showPosSnackBar(shown);
            }
        }
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so the exception is kept and
        // reported after the block.
        failure = std::current_exception();
    }
    if (failure && self && self->isMounted()) {
        QCoro::Task<void> report = reportPrintFailure(self, failure, orderNumber);
        co_await std::move(report);
    }
    if (self && self->isMounted())
        self->setScanPrinting(false);
}

// Static with a guarded pointer, because the dispatcher may be destroyed during the status
// refresh. The exception is rethrown only to sort it by type: a skipped print and disabled
// printing get the plain toast, the others the error toast.
QCoro::Task<void> PosScanDispatch::reportPrintFailure(QPointer<PosScanDispatch> self, std::exception_ptr error,
                                                     QString orderNumber)
{
    // Carries the last catch branch out of the handlers, where waiting is allowed again.
    bool printerFailure = false;
    try {
        std::rethrow_exception(error);
    } catch (const PrintSkipped &skipped) {
        showPosSnackBar(skipped.message());
    } catch (const PosApiException &api) {
        if (api.isPrintingDisabled())
            showPosSnackBar(api.message());
        else if (api.statusCode() == 404)
            showPosErrorSnackBar(PosTranslationStore::text(QStringLiteral("printOrderNotFound"),
                                                           QStringLiteral("Order {label} not found"),
                                                           {{QStringLiteral("label"), orderNumber}}));
        else
            showPosErrorSnackBar(error);
    } catch (const PosArgumentError &) {
        // A number that cannot be one path segment never reached the server.
        showPosErrorSnackBar(error);
    } catch (...) {
        printerFailure = true;
    }
    if (!printerFailure)
        co_return;
    QPointer<PrinterStatusService> status = self ? self->m_printerStatus : nullptr;
    // For an unclassified failure the printer status is refreshed before the error is shown.
    if (status)
        co_await status->refresh(true);
    if (self && self->isMounted())
        showPosErrorSnackBar(error);
}

QCoro::Task<void> PosScanDispatch::openScanToPrintDialog()
{
    if (!m_neighbours.scanToPrintDialog)
        co_return;
    QPointer<PosScanDispatch> self(this);
    const std::optional<QString> text = co_await m_neighbours.scanToPrintDialog();
    if (!text || !self || !self->isMounted())
        co_return;
    // quietMiss keeps its default of false, so text that matches nothing is answered with the miss
    // toast.
    co_await self->handleScannedPayload(*text);
}
