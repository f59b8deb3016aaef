#include "screens/payment/paid_order_prints.h"

#include <QPointer>

#include <QCoroTask>

#include "screens/payment/cash_drawer.h"
#include "services/printing/print_job_coordinator.h"

namespace PosPaidOrderPrints {

void queue(PrintJobCoordinator *printJobs, qint64 orderId, QString orderNumber, bool kitchenTicket, bool cashTaken)
{
    // A sale queued offline prints from its local copy: only its drawer here.
    if (orderId <= 0 && !cashTaken)
        return;
    PosCashDrawer::TakenPaymentPrints prints;
    prints.orderId = orderId;
    prints.orderNumber = std::move(orderNumber);
    prints.cashTaken = cashTaken;
    prints.kitchenTicket = kitchenTicket;
    // Never throws; dropping the task leaves it running, and it frees itself when done.
    QCoro::Task<void> running = PosCashDrawer::printTakenPayment(QPointer<PrintJobCoordinator>(printJobs),
                                                                 std::move(prints));
    Q_UNUSED(running);
}

} // namespace PosPaidOrderPrints
