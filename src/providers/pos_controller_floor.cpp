#include "providers/pos_controller.h"

// Placeholders until the waiter floor lands.
QCoro::Task<void> PosController::refreshWaiterFloor(bool) { co_return; }
void PosController::startWaiterPolling() {}
void PosController::stopWaiterPolling() { m_waiterTimer.stop(); }
void PosController::resetFloorOnSignOut() { m_tablesPayload.reset(); }
