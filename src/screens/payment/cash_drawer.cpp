/*
 * Opens the cash drawer and ties that to the prints of a payment. Cash parts of an order start
 * their kicks at once and leave the running tasks in a map shared across the process, keyed by
 * order id. When the receipt is due, printTakenPayment collects those tasks and kicks again if one
 * of them failed. Printer errors end in the log or with the print queue, not with the caller.
 */
#include "screens/payment/cash_drawer.h"

#include <QDebug>

#include <exception>
#include <map>
#include <vector>

#include "services/printing/pos_receipt_printer.h"
#include "services/printing/print_job_coordinator.h"
#include "services/printing/pos_receipt_printer_io.h"

namespace PosCashDrawer {

bool opensFor(const QString &method)
{
    // Case and outer spaces do not matter: " Cash " opens the drawer, "card" does not.
    return method.trimmed().toLower() == u"cash";
}

QCoro::Task<bool> openQuietly(PosReceiptPrinter *printer)
{
    try {
        if (printer)
            co_await printer->openCashDrawer();
        else
            co_await PosReceiptPrinterIo::openCashDrawer();
        co_return true;
    } catch (const std::exception &error) {
        qInfo().noquote() << "[DRAWER] cash drawer not opened:" << error.what();
    } catch (...) {
        qInfo().noquote() << "[DRAWER] cash drawer not opened";
    }
    co_return false;
}

void kick(PosReceiptPrinter *printer)
{
    // Dropping the task leaves it running; it frees itself when done.
    QCoro::Task<bool> running = openQuietly(printer);
    Q_UNUSED(running);
}

QCoro::Task<void> openForOfflineSale(QPointer<PrintJobCoordinator> printJobs, PosReceiptPrinter *printer,
                                     PendingOrder sale, bool receiptsOff)
{
    std::exception_ptr failure;
    try {
        if (printer)
            co_await printer->openCashDrawer();
        else
            co_await PosReceiptPrinterIo::openCashDrawer();
        co_return;
    } catch (...) {
        // co_await is not allowed inside a catch block, so the error is carried out and handed to
        // the queue below.
        failure = std::current_exception();
    }
    qInfo().noquote() << "[DRAWER] cash drawer not opened:" << printingFailureText(failure);
    // With a receipt printed, a kept receipt would print it again.
    if (!printJobs || !receiptsOff)
        co_return;
    try {
        co_await printJobs->keepFailedOfflineReceipt(sale.localUuid, sale.localOrderNumber, failure);
    } catch (...) {
        qWarning().noquote() << "[DRAWER] owed drawer of" << sale.localOrderNumber << "not kept";
    }
}

namespace {

std::map<qint64, std::vector<QCoro::Task<bool>>> &partKicks()
{
    // Tasks stay here until partDrawerShut takes them; an order whose receipt is never requested
    // keeps its entry.
    static std::map<qint64, std::vector<QCoro::Task<bool>>> kicks;
    return kicks;
}

} // namespace

void kickForPart(qint64 orderId)
{
    partKicks()[orderId].push_back(openQuietly(nullptr));
}

QCoro::Task<bool> partDrawerShut(qint64 orderId)
{
    const auto found = partKicks().find(orderId);
    if (found == partKicks().end())
        co_return false;
    // Taken out of the map before the first wait: a part kicked meanwhile gets a fresh entry and
    // cannot disturb this loop.
    std::vector<QCoro::Task<bool>> kicks = std::move(found->second);
    partKicks().erase(found);
    bool shut = false;
    // The wait stands left of the ||, so every kick is awaited even after one has failed. Results
    // true, false, true give shut as false, true, true.
    for (QCoro::Task<bool> &kick : kicks)
        shut = !(co_await std::move(kick)) || shut;
    co_return shut;
}

QCoro::Task<void> printTakenPayment(QPointer<PrintJobCoordinator> printJobs, TakenPaymentPrints prints)
{
    const auto report = [&prints](std::exception_ptr error) {
        if (prints.onError)
            prints.onError(error);
        else
            qWarning().noquote() << "[DRAWER] print not queued for order" << prints.orderNumber;
    };
    PosReceiptPrinter *printer = prints.printer;
    // A sale the server does not hold yet has no slips to queue.
    const bool queues = prints.orderId > 0 && printJobs;
    if (prints.orderId > 0 && !printJobs)
        qWarning().noquote() << "[DRAWER] no print queue for order" << prints.orderNumber;
    // The kitchen ticket is kept first: it waits for no drawer nor receipt.
    if (queues && prints.kitchenTicket) {
        // Has its own try, so a refused kitchen ticket is reported and the receipt still goes
        // ahead.
        try {
            KotEnqueueOptions options;
            options.cashierCheckout = true;
            const QString source = QStringLiteral("pos");
            co_await printJobs->enqueueKot(prints.orderId, prints.orderNumber, source, options);
        } catch (...) {
            report(std::current_exception());
        }
    }
    // A kitchen ticket alone leaves the parts' drawer to the receipt that follows it.
    bool partShut = false;
    if (prints.receipt)
        partShut = co_await partDrawerShut(prints.orderId);
    // A last part paid by card still kicks when an earlier cash part found the drawer shut.
    const bool kick = prints.cashTaken || partShut;
    // printJobs is tested again because the queue may have been destroyed during the waits above.
    if (!queues || !printJobs || !prints.receipt) {
        // With no receipt to carry the kick, the drawer is opened directly and a failure is only
        // logged.
        if (kick)
            co_await openQuietly(printer);
        co_return;
    }
    try {
        if (kick) {
            // Handed over as a function, not a running task: the drawer is not touched until the
            // queue calls it.
            std::function<QCoro::Task<bool>()> opening = [printer] { return openQuietly(printer); };
            co_await printJobs->enqueueCashReceipt(prints.orderId, prints.orderNumber, prints.paid, std::move(opening));
        } else if (prints.paid) {
            co_await printJobs->enqueuePaidReceipt(prints.orderId, prints.orderNumber, false);
        } else {
            co_await printJobs->enqueueReceipt(prints.orderId, prints.orderNumber);
        }
    } catch (...) {
        report(std::current_exception());
    }
}

} // namespace PosCashDrawer
