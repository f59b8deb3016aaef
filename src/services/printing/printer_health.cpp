#include "services/printing/printer_health.h"

bool PrinterHealth::blocksPrinting() const
{
    for (const char *word : {"paper_out", "offline", "missing"}) {
        if (issues.contains(QLatin1String(word)))
            return true;
    }
    switch (state) {
    case PrinterHealthState::none:
    case PrinterHealthState::missing:
    case PrinterHealthState::notPrintable:
    case PrinterHealthState::error:
        return true;
    case PrinterHealthState::unsupported:
    case PrinterHealthState::attention:
    case PrinterHealthState::ready:
        return false;
    }
    return true;
}
