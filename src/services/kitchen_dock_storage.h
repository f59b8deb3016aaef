#pragma once

#include <QString>

#include <QCoroTask>

// Whether the register's docked kitchen panel is open, per branch. Never
// fails to its callers: a flag that cannot be read is false, a failed write
// is logged.
class KitchenDockStorage
{
public:
    static inline const QString prefix = QStringLiteral("quend_pos_kitchen_dock_open_");

    static QCoro::Task<bool> readOpen(qint64 branchId);
    static QCoro::Task<void> persistOpen(qint64 branchId, bool open);
    static QString key(qint64 branchId) { return prefix + QString::number(branchId); }
};
