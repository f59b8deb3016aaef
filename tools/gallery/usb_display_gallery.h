#pragma once

#include <QString>

class QQmlEngine;

// Before every scene: the customer display status dialog's properties as the
// register builds them from the USB displays' answers ("customerDisplayStatuses":
// both, one and none connected), and the pictures the USB displays show, served
// as image://customer-display/<ready|payment|expired|success|cancelled|cart>.
void prepareGalleryUsbDisplay(QQmlEngine &engine, const QString &scene);
