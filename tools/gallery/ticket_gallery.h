#pragma once

#include <QString>

class QQmlEngine;

// Before every scene: a "Cart…" or "Payment…" scene gets its view state as the
// context property "sceneState" (the panel scenes also the gallery register's
// controller); any other scene gets none.
void prepareGalleryTicket(QQmlEngine &engine, const QString &scene);
