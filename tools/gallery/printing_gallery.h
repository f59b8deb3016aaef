#pragma once

#include <QString>

class QQmlEngine;

// Before every scene: a "PrinterSetup…" scene gets printer setup's state, with
// the saved printer, lists and health of its name, as the context property
// "printingScene"; any other scene leaves it empty.
void prepareGalleryPrinting(QQmlEngine &engine, const QString &scene);
