#pragma once

#include <QString>

class QQmlEngine;

// A manager with a sample menu against a loopback server, for the menu
// editor's pictures. False when it could not start.
bool startGalleryMenuEditor(QQmlEngine &engine);
// Before every scene: a "Menu…" scene gets "menuEditor", "menuEmpty",
// "menuModifiers", "menuReorder", "menuItemForm", "menuCategoryForm", "menuSameNameForm",
// "menuModifierForm", "menuCamera" and "menuCameraLive".
void prepareGalleryMenuEditor(QQmlEngine &engine, const QString &scene);
