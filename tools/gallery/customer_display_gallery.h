#pragma once

#include <QString>

class QQmlEngine;

// Before every scene: a "DisplayPairing…" scene gets the pairing page's state
// over a display server of its own on loopback as "pairingScene" (unavailable,
// waiting with its QR, two networks, or a display connected); any other scene
// leaves it empty.
void prepareGalleryCustomerDisplay(QQmlEngine &engine, const QString &scene);
