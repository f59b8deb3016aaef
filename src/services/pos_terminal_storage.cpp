/*
 * Stores each branch's terminal code as a preference text, normalised on writing (" t1 " becomes
 * "T1") and returned as found.
 */
#include "services/pos_terminal_storage.h"

#include "services/pos_preference_values.h"

std::optional<QString> PosTerminalStorage::readTerminalCode(qint64 branchId)
{
    return pos_preferences::text(key(branchId));
}

void PosTerminalStorage::writeTerminalCode(qint64 branchId, const QString &code)
{
    pos_preferences::write(key(branchId), code.trimmed().toUpper());
}
