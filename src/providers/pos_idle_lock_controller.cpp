/*
 * Holds the auto-lock switch in memory: load fills it from storage, and setEnabled notifies
 * listeners before storing a changed value.
 */
#include "providers/pos_idle_lock_controller.h"

PosIdleLockController::PosIdleLockController(QObject *parent) : QObject(parent) {}

void PosIdleLockController::load()
{
    isEnabled = storage.getAutoLockEnabled();
    emit changed();
}

void PosIdleLockController::setEnabled(bool enabled)
{
    if (enabled == isEnabled)
        return;
    isEnabled = enabled;
    emit changed();
    storage.saveAutoLockEnabled(enabled);
}
