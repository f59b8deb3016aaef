#include "screens/payment/paid_order_prints.h"

#include <QDebug>
#include <QPointer>

#include <QCoroTask>

#include "screens/payment/cash_drawer.h"
#include "services/printing/print_job_coordinator.h"

namespace PosPaidOrderPrints {

namespace {

QCoro::Task<void> run(QPointer<PrintJobCoordinator> printJobs, qint64 orderId, QString orderNumber,
                      bool kitchenTicket)
{
    try {
        const bool drawerShut = co_await PosCashDrawer::partDrawerShut(orderId);
        if (!printJobs)
            co_return;
        if (kitchenTicket) {
            KotEnqueueOptions options;
            options.cashierCheckout = true;
            co_await printJobs->enqueueKot(orderId, orderNumber, QStringLiteral("pos"), options);
        }
        if (printJobs)
            co_await printJobs->enqueuePaidReceipt(orderId, orderNumber, drawerShut);
    } catch (const std::exception &error) {
        qWarning().noquote() << "[PRINT] paid order" << orderNumber << "not queued:" << error.what();
    } catch (...) {
        qWarning().noquote() << "[PRINT] paid order" << orderNumber << "not queued";
    }
}

} // namespace

void queue(PrintJobCoordinator *printJobs, qint64 orderId, QString orderNumber, bool kitchenTicket)
{
    if (!printJobs || orderId <= 0)
        return;
    // Dropping the task leaves it running; it frees itself when done.
    QCoro::Task<void> running = run(printJobs, orderId, std::move(orderNumber), kitchenTicket);
    Q_UNUSED(running);
}

} // namespace PosPaidOrderPrints
