#pragma once

#include <QString>

class QQmlEngine;

// Before every scene: a "Header…" scene sees the gallery register's
// controller as "PosController"; any other scene is left alone.
void prepareGalleryControls(QQmlEngine &engine, const QString &scene);
