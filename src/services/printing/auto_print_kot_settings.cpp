#include "services/printing/auto_print_kot_settings.h"

#include "services/pos_preference_values.h"

bool AutoPrintKotSettings::enabled()
{
    return pos_preferences::flag(preferenceKey, true, "auto-print KOT setting");
}

void AutoPrintKotSettings::setEnabled(bool enabled)
{
    pos_preferences::writeFlag(preferenceKey, enabled, "auto-print KOT setting");
}
