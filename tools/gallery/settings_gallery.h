#pragma once

#include <QString>

class QQmlEngine;

// Before every scene: a "Settings…" scene gets a theme controller, a locale
// controller offering three languages and, for the logos, a loopback server
// serving logos of three shapes; any other scene is left alone.
void prepareGallerySettings(QQmlEngine &engine, const QString &scene);
