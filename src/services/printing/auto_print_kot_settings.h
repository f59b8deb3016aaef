#pragma once

#include <QString>

// The device setting "pos_auto_print_kot_on_new_order" (default true): orders
// arriving from other channels print their kitchen tickets here on their own.
// The print-job coordinator reads it before queueing such a ticket.
class AutoPrintKotSettings
{
public:
    static inline const QString preferenceKey = QStringLiteral("pos_auto_print_kot_on_new_order");

    static bool enabled();
    // A preference file that refuses the write is logged; the shown value stays.
    static void setEnabled(bool enabled);
};
