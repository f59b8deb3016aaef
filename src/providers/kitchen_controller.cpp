#include "providers/kitchen_controller.h"

#include "services/pos_api.h"
#include "services/printing/print_job_coordinator.h"

KitchenController::KitchenController(PosApi *api, PrintJobCoordinator *printJobs, QObject *parent)
    : QObject(parent), m_api(api), m_printJobs(printJobs)
{
}

KitchenController::~KitchenController() = default;

void KitchenController::stop()
{
    ++m_generation;
    kitchenToken.reset();
    session.reset();
}

void KitchenController::dispose()
{
    if (m_disposed)
        return;
    stop();
    m_disposed = true;
}

QCoro::Task<bool> KitchenController::clearHandoffForOrderNumber(QString)
{
    co_return false;
}
