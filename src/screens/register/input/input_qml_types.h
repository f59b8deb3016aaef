#pragma once

// Registers the register input's QML module "Kovra.Input" 1.0 (key and
// scanner input, voice search, the scan dialogs); safe to call more than
// once. Call it before loading any QML file of qrc:/screens/register/input.
void registerInputQmlTypes();
