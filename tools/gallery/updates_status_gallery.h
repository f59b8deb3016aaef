#pragma once

#include <QString>

class QQmlEngine;

// Before every scene: an "Update…" scene gets its check, banner and download
// states as "updateScene", "bannerScene" and "downloadScene"; any other
// scene leaves them empty.
void prepareGalleryUpdates(QQmlEngine &engine, const QString &scene);
