#pragma once

#include <QString>

class QQmlEngine;

// Before every scene: a "Reports…" scene gets the shift and report states it
// draws as context properties ("shiftForm", "closeShift", "reportsPage",
// "dayEndList"), filled with fixed figures; any other scene gets none.
void prepareGalleryReports(QQmlEngine &engine, const QString &scene);
