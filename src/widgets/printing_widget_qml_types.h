#pragma once

// Registers the printing widgets' state types (failure host, warning button,
// scan-to-print) in "Kovra.Printing" 1.0; safe to call more than once.
void registerPrintingWidgetQmlTypes();
