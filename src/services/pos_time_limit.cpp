/*
 * Lets finished go out once, however often settle() is called.
 */
#include "services/pos_time_limit.h"

void PosTimeLimitSignal::settle()
{
    if (settled)
        return;
    // Set before the signal, so a waiter resumed by it already reads true.
    settled = true;
    emit finished();
}
