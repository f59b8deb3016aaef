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
// The signed-in manager's parts, for other back-office pictures; null before
// startGalleryAdmin or when it failed.
FakePosServer *galleryAdminServer();
PosApi *galleryAdminApi();
PosController *galleryAdminController();
class PosController;
class PosApi;
// The signed-in manager's loopback server, controller and server client, for
// other back-office pictures; all null when the back office did not start.
struct GalleryAdminParts
{
    FakePosServer *server = nullptr;
    PosController *controller = nullptr;
    PosApi *api = nullptr;
};
GalleryAdminParts galleryAdminParts();
