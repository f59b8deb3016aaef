#pragma once

// Kovra.Settings: the help page and the about and legal sheets.
void registerHelpQmlTypes();
