#pragma once

class QQmlEngine;

// Prepares a QML engine for the KOVRA POS user interface: registers the Inter
// fonts, and exposes the process-wide UI objects as context properties:
//   "Theme"    PosTheme (palette, breakpoints, gradients)
//   "L10n"     AppLocalizations::instance()
//   "Toasts"   PosToastHost (the one toast slot)
//   "Overlays" PosOverlayPresenter (sheets, side panels and dialogs)
//   "Dialogs"  PosStandardDialogs (confirm, cancel order, mark paid)
//   "Kit"      PosKitRules (size rules of the shared controls)
//   "Motion"   PosReducedMotion (whether the desktop turned animations off)
//
// The Quick Controls style must be chosen before any engine loads a control,
// so call posUseMaterialStyle() (or QQuickStyle::setStyle("Material")) before
// the QGuiApplication's first QML engine is created; installPosQml() calls it
// too, which is enough when it runs before the first load.
void installPosQml(QQmlEngine &engine);

// Selects the Material style; must run before the first engine loads QML.
void posUseMaterialStyle();
