#pragma once

// Registers ContextPickerState, ModePickerState and TerminalPickerState as
// module "Kovra.Screens" 1.0; safe to call more than once.
void registerPickerQmlTypes();
