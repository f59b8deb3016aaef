#include "providers/pos_controller.h"

// Placeholders until the held list and counters land.
QCoro::Task<QList<QJsonObject>> PosController::fetchHeldOrders() { co_return QList<QJsonObject>{}; }
QCoro::Task<QList<QJsonObject>> PosController::fetchLocalHeldOrders() { co_return QList<QJsonObject>{}; }
QCoro::Task<void> PosController::refreshHeldOrderCount() { co_return; }
std::optional<QString> PosController::takePaymentSessionNotice()
{
    return std::exchange(m_paymentSessionNotice, std::nullopt);
}
void PosController::startPaymentSessionMonitoring() {}
void PosController::stopPaymentSessionMonitoring() {}
void PosController::resetCountersOnSignOut() { m_marketplaceOpenCounts.clear(); }
