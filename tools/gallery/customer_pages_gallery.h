#pragma once

#include <QString>

class QQmlEngine;

// Before every scene: "OrderBoard…", "CartMirror…" and "DqrImages…" scenes get
// their page's state, filled as after a poll or a read of the display, as
// "customerPageScene"; any other scene leaves it empty.
void prepareGalleryCustomerPages(QQmlEngine &engine, const QString &scene);
