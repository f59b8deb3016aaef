#pragma once

#include <QJsonValue>
#include <QString>

// The floor's shared vocabulary: a table's status with its colours, and the
// kitchen progress of a ticket line as the waiter sees it.
enum class WaiterTableStatus { available, occupied, billing, reserved, cleaning };
enum class WaiterLinePipeline { sent, preparing, ready, served };

// ARGB colours (the domain has no GUI types).
struct WaiterTableStatusStyle
{
    quint32 accent = 0;
    quint32 background = 0;
    quint32 foreground = 0;
    quint32 border = 0;
};

// A stored bill request makes the table billing whatever the server says.
WaiterTableStatus parseWaiterTableStatus(const QJsonValue &status, bool billRequested = false);
WaiterTableStatusStyle waiterTableStatusStyle(WaiterTableStatus status, bool dark);
WaiterLinePipeline mapOrderStatusToPipeline(const QJsonValue &status);

// "available", "occupied", … (QML keys) and back; unknown keys read as available.
QString waiterTableStatusKey(WaiterTableStatus status);
WaiterTableStatus waiterTableStatusFromKey(const QString &key);
QString waiterTableStatusLabel(WaiterTableStatus status);
