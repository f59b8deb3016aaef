/*
 * Keeps the chosen theme in memory and in storage: load() parses the stored word into a mode, and
 * setMode() stores the word from nameOf(), which parse() must be able to read back.
 */
#include "providers/pos_theme_controller.h"

PosThemeController::PosThemeController(QObject *parent) : QObject(parent) {}

void PosThemeController::load()
{
    current = parse(storage.getThemeMode().value_or(QString()));
    emit changed();
}

void PosThemeController::setMode(Mode mode)
{
    if (mode == current)
        return;
    // The field changes before the signal, so a listener that reads mode() gets the new value.
    current = mode;
    emit changed();
    storage.saveThemeMode(nameOf(mode));
}

PosThemeController::Mode PosThemeController::parse(const QString &text)
{
    const QString name = text.trimmed().toLower();
    if (name == u"dark")
        return Mode::Dark;
    if (name == u"system")
        return Mode::System;
    return Mode::Light;
}

QString PosThemeController::nameOf(Mode mode)
{
    switch (mode) {
    case Mode::System:
        return QStringLiteral("system");
    case Mode::Dark:
        return QStringLiteral("dark");
    case Mode::Light:
        break;
    }
    return QStringLiteral("light");
}
