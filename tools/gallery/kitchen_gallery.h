#pragma once

#include <QString>

class QQmlEngine;

// A kitchen board for the gallery's kitchen pictures: the kitchen controller
// started against a loopback server holding sample tickets. False when the
// board could not be loaded (the scenes then show an empty board).
bool startGalleryKitchen(QQmlEngine &engine);
// Before every scene: a "Kitchen…" or "Kot…" scene gets the kitchen
// controller, the filter order and, for the dock states, the extra
// controllers; any other scene gets none.
void prepareGalleryKitchen(QQmlEngine &engine, const QString &scene);
