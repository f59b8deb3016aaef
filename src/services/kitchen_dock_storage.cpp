/*
 * Reads and writes one preference per branch, turning a standard exception into a warning. Neither
 * coroutine awaits anything, so the work is done by the time the call returns.
 */
#include "services/kitchen_dock_storage.h"

#include <QDebug>

#include "services/pos_preference_values.h"
#include "utils/pos_errors.h"

QCoro::Task<bool> KitchenDockStorage::readOpen(qint64 branchId)
{
    try {
        const std::optional<QString> stored = pos_preferences::text(key(branchId));
        // A missing value or other text, even "TRUE", reads as closed.
        co_return stored && (*stored == u"true" || *stored == u"1");
    } catch (const std::exception &error) {
        qWarning().noquote() << "[KITCHEN] dock flag unreadable:" << error.what();
    }
    co_return false;
}

QCoro::Task<void> KitchenDockStorage::persistOpen(qint64 branchId, bool open)
{
    try {
        pos_preferences::write(key(branchId), open ? QStringLiteral("true") : QStringLiteral("false"));
    } catch (const std::exception &error) {
        qWarning().noquote() << "[KITCHEN] dock flag not stored:" << error.what();
    }
    co_return;
}
