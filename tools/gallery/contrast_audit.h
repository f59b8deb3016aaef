#pragma once

#include <QString>

class QImage;
class QQuickWindow;
class QTextStream;

// Writes one tab-separated line for every visible text of the window whose
// colour, laid over the background the picture shows behind it, falls short
// of WCAG AA (4.5:1, or 3:1 for large text). Texts of disabled controls are
// left out, as the guideline does.
int auditGalleryContrast(QQuickWindow &window, const QImage &image, const QString &scene, bool dark,
                         QTextStream &out);
