#pragma once

#include <QString>

class QQmlEngine;

// Before every scene: an "Orders…" scene gets the orders sheet's state as
// "ordersSheet", showing a fixed list for its tab (held, orders, cancelled),
// its error pane or one of its empty states; any other scene gets none.
void prepareGalleryOrders(QQmlEngine &engine, const QString &scene);
