#pragma once

#include <QList>
#include <QString>

#include "models/waiter_alert.h"

// The staff alert inbox of a branch, under "quend_pos_waiter_alerts_" + branch
// id as one JSON list of alert objects, at most 40, in inbox order.
class PosWaiterAlertsStorage
{
public:
    static inline const QString prefix = QStringLiteral("quend_pos_waiter_alerts_");
    static constexpr int maxAlerts = 40;

    // At most 40, entries without an id dropped; anything unreadable gives an
    // empty list. Never throws.
    static QList<WaiterAlert> read(qint64 branchId);
    // Replaces the stored list with the first 40; preference failures reach the caller.
    static void write(qint64 branchId, const QList<WaiterAlert> &alerts);

    static QString key(qint64 branchId) { return prefix + QString::number(branchId); }
};
