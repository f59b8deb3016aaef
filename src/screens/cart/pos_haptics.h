#pragma once

// Taps on options, steppers and cart-line buttons give a haptic cue where the
// device has one. Desktops have none, so every cue does nothing here.
namespace PosHaptics {
void selectionTick();
void lightImpact();
void mediumImpact();
} // namespace PosHaptics
