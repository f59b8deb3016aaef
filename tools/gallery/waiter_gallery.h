#pragma once

#include <QString>

class QQmlEngine;

// A signed-in waiter for the gallery's waiter pictures: a register controller
// in the waiter mode against a loopback server holding a sample floor (two
// zones of tables, open orders in every kitchen stage). False when it could
// not start (the scenes then show an empty floor).
bool startGalleryWaiter(QQmlEngine &engine);
// Before every scene: a "Waiter…" scene gets the waiter's controller as
// "PosController" (and, for order entry, a ticket of three lines) and the
// sample orders as "waiterOrders"; any other scene gets none of them.
void prepareGalleryWaiter(QQmlEngine &engine, const QString &scene);
