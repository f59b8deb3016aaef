#pragma once

#include <QString>

class QQmlEngine;

// A signed-in register for the gallery's register pictures, started from a
// stored session and a cached menu (the demo restaurant's) with no server to
// reach, so it runs offline. False when it could not reach the ready register.
bool startGalleryRegister(QQmlEngine &engine);
// Before every scene: a "Register…" scene gets the register's services (the
// category bar placement from "Top" in the name, the kitchen dock from
// "Docked", a ticket of three lines); any other scene gets none.
void prepareGalleryRegister(QQmlEngine &engine, const QString &scene);

class PosController;
// The gallery's offline register; nullptr when it did not start.
PosController *galleryRegisterController();
