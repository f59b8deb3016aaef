#pragma once

#include <QString>

class QQmlEngine;

// Before every scene: a "Header…" scene sees the gallery register's
// controller as "PosController"; the file dialog's scene gets a folder of
// sample files as "galleryFiles"; any other scene is left alone.
void prepareGalleryControls(QQmlEngine &engine, const QString &scene);
