#pragma once

#include <QString>

class QQmlEngine;

// A signed-in manager against a loopback server holding sample tables, time
// slots and opening hours, for the back-office pictures. False when it could
// not start (the scenes then show empty screens).
bool startGalleryAdmin(QQmlEngine &engine);
// Before every scene: an "Admin…" scene gets the shell, tables, time slot
// and hours states as "adminShell", "adminTables", "adminSlots", "adminHours".
void prepareGalleryAdmin(QQmlEngine &engine, const QString &scene);

class FakePosServer;
class PosApi;
class PosController;

// The sample back office's server, server client and signed-in register, or
// null when it did not start (the orders pictures build on them).
FakePosServer *galleryAdminServer();
PosApi *galleryAdminApi();
PosController *galleryAdminRegister();
