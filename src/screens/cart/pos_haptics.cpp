/*
 * Defines the haptic cues as functions that return at once.
 */
#include "screens/cart/pos_haptics.h"

namespace PosHaptics {
void selectionTick() {}
void lightImpact() {}
void mediumImpact() {}
} // namespace PosHaptics
