#pragma once

#include <QString>

class QQmlEngine;

// Before every scene: a "MenuImport…" scene gets a page state as "menuImport",
// loaded against the back office's loopback server in that scene's phase.
void prepareGalleryMenuImport(QQmlEngine &engine, const QString &scene);
