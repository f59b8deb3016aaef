#pragma once

#include <QObject>
#include <QString>

#include <functional>

// The device setting "pos_auto_print_kot_on_new_order" (default true): orders
// arriving from other channels print their kitchen tickets here on their own.
// The print-job coordinator reads it before queueing such a ticket.
class AutoPrintKotSettings
{
public:
    static inline const QString preferenceKey = QStringLiteral("pos_auto_print_kot_on_new_order");

    static bool enabled();
    // A preference file that refuses the write is logged; the shown value stays.
    // Switched off, the device's kept kitchen tickets are dropped: gives
    // how many (0 when switched on).
    static int setEnabled(bool enabled);
    // Called when the switch goes off, while context lives; answers how many
    // kept kitchen tickets it dropped. The print queue listens.
    static void onSwitchedOff(QObject *context, std::function<int()> dropKept);
};
