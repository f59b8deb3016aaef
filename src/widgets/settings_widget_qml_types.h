#pragma once

class QQmlEngine;

// Kovra.SettingsKit: the pickers, the sound dialog and the brand logos; also
// puts the logo image provider on the engine.
void registerSettingsWidgetQmlTypes(QQmlEngine &engine);
