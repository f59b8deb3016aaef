#include "providers/pos_controller.h"

// Placeholders until the alerts land.
QCoro::Task<void> PosController::refreshNewOrderAlerts() { co_return; }
QCoro::Task<void> PosController::refreshRegisterBillAlerts(bool) { co_return; }
bool PosController::pushWaiterAlert(const WaiterAlert &, bool) { return false; }
void PosController::persistWaiterAlerts() {}
QCoro::Task<QList<QJsonObject>> PosController::paymentDraftRows(PosSession) { co_return QList<QJsonObject>{}; }
void PosController::startNewOrderPolling() {}
void PosController::stopNewOrderPolling() { m_newOrderTimer.stop(); }
void PosController::startRegisterAlertPolling() {}
void PosController::stopRegisterAlertPolling() { m_registerAlertTimer.stop(); }
void PosController::resetAlertsOnSignOut()
{
    m_waiterAlerts.clear();
    m_waiterAlertsLoaded = false;
}
