#pragma once

#include <QString>

class QQmlEngine;

// Before every scene: an "AdminOrder…" scene gets the back office's orders
// list as "adminOrders" and three order panels as "adminOrderPending" (a
// manager's view, with its payment log), "adminOrderCancelled" and
// "adminOrderDelivered", over the sample back office's server.
void prepareGalleryAdminOrders(QQmlEngine &engine, const QString &scene);
