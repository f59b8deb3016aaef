/*
 * Keeps one work mode per branch in the preferences, stored by its name; clearing removes the
 * entry instead of storing an empty name.
 */
#include "services/pos_work_mode_storage.h"

#include "services/pos_preference_values.h"

std::optional<PosWorkMode> PosWorkModeStorage::read(qint64 branchId)
{
    const std::optional<QString> stored = pos_preferences::text(key(branchId));
    return stored ? posWorkModeFromName(*stored) : std::nullopt;
}

void PosWorkModeStorage::write(qint64 branchId, PosWorkMode mode)
{
    pos_preferences::write(key(branchId), posWorkModeName(mode));
}

void PosWorkModeStorage::clear(qint64 branchId)
{
    pos_preferences::remove(key(branchId));
}
