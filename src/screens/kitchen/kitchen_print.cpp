/*
 * Prints an order's kitchen slips by order number and reports how it went. Printing and telling
 * the print queue happen whether or not the card still exists; only the messages depend on that.
 * Callbacks in the context, where set, take the place of the default printer call and snack bars.
 */
#include "screens/kitchen/kitchen_print.h"

#include <QPointer>

#include "l10n/app_localizations.h"
#include "providers/pos_controller.h"
#include "services/pos_api.h"
#include "services/pos_user_facing_error.h"
#include "services/printing/pos_receipt_printer_io.h"
#include "services/printing/print_job_coordinator.h"
#include "widgets/pos_toast_host.h"

bool kitchenOrderCanPrintKot(const KitchenBoardOrder &order)
{
    return !order.orderNumber.trimmed().isEmpty();
}

// Both arguments are taken by value, so they live in the coroutine's frame and the lambdas'
// references to context hold across the wait.
QCoro::Task<void> printKitchenKot(KitchenKotPrintContext context, KitchenBoardOrder order)
{
    // Guarded pointers, as either object may be destroyed while the print is awaited.
    QPointer<PosController> controller(context.controller);
    QPointer<PrintJobCoordinator> printJobs(context.printJobs);
    const auto alive = [&context] { return !context.viewAlive || context.viewAlive(); };
    const auto toast = [&context](const QString &message) {
        if (context.toast)
            context.toast(message);
        else
            showPosSnackBar(message);
    };
    const auto errorToast = [&context](const QString &message) {
        if (context.errorToast)
            context.errorToast(message);
        else
            showPosErrorSnackBar(message);
    };

    // Without a session it ends with no message at all.
    if (!controller || !controller->session())
        co_return;
    // Copied so that a session change during the print can't affect it.
    const PosSession session = *controller->session();
    const QString number = order.orderNumber.trimmed();
    AppLocalizations *texts = AppLocalizations::instance();
    if (number.isEmpty()) {
        errorToast(texts->ordersNumberMissing());
        co_return;
    }

    std::exception_ptr failure;
    bool printed = false;
    try {
        QCoro::Task<int> printing = context.printKot ? context.printKot(number, session)
                                                     : PosReceiptPrinterIo::printKotByOrderNumber(number, session);
        co_await std::move(printing);
        printed = true;
    } catch (...) {
        // Kept for later, so the view check comes before any message.
        failure = std::current_exception();
    }
    // The slips are out: the queue must not print them again, whether or not the card is still shown.
    if (printed && printJobs)
        printJobs->completeHandPrinted(PrintJobKind::kot, number, order.id);
    if (!alive())
        co_return;
    if (printed) {
        toast(texts->printKotPrinted(number));
        co_return;
    }
    // Thrown again only to sort it by type: a 404 gets its own text, the rest the general one.
    try {
        std::rethrow_exception(failure);
    } catch (const PosApiException &error) {
        if (error.statusCode() == 404) {
            errorToast(texts->printOrderNotFound(number));
            co_return;
        }
        errorToast(posUserFacingError(error));
    } catch (const std::exception &error) {
        errorToast(posUserFacingError(error));
    } catch (...) {
        errorToast(posUserFacingError(failure));
    }
}
