#pragma once

#include <QString>

#include <optional>

#include "models/venue.h"

// The work mode chosen for a branch, under "quend_pos_work_mode_" + branch id
// as "register", "waiter" or "kitchen". Preference failures reach the caller.
class PosWorkModeStorage
{
public:
    static inline const QString prefix = QStringLiteral("quend_pos_work_mode_");

    // Trimmed and lower-cased; any other text, or nothing, gives none.
    static std::optional<PosWorkMode> read(qint64 branchId);
    static void write(qint64 branchId, PosWorkMode mode);
    static void clear(qint64 branchId);

    static QString key(qint64 branchId) { return prefix + QString::number(branchId); }
};
