#pragma once

#include <QString>

class QQmlEngine;

// Before every scene: a "PrintingHealth…" scene gets a printer status and a
// print queue of its own, in the state the scene shows (a failed kitchen
// ticket, a printer warning); any other scene is left alone.
void prepareGalleryPrintingHealth(QQmlEngine &engine, const QString &scene);
