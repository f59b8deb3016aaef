/*
 * Keeps the chosen menu layout in memory and stores it in the preferences by name, announcing
 * changes through changed(); load() should run before setLayout(), as it replaces the current
 * value.
 */
#include "providers/pos_catalog_layout_settings.h"

#include <QSettings>

#include "services/pos_storage.h"

PosCatalogLayoutSettings::PosCatalogLayoutSettings(QObject *parent) : QObject(parent) {}

void PosCatalogLayoutSettings::load()
{
    if (isLoaded)
        return;
    // A missing entry reads as an empty string, which parse() turns into images.
    current = parse(PosStorage::openPreferences()->value(preferenceKey).toString());
    isLoaded = true;
    emit changed();
}

void PosCatalogLayoutSettings::setLayout(Layout layout)
{
    if (layout == current)
        return;
    current = layout;
    // Listeners hear of the change before it is written, so the screen does not wait for storage.
    emit changed();
    PosStorage::openPreferences()->setValue(preferenceKey, nameOf(layout));
}

PosCatalogLayoutSettings::Layout PosCatalogLayoutSettings::parse(const QString &text)
{
    // Comparing with nameOf() keeps reading and writing on the same names.
    for (Layout layout : {Layout::Images, Layout::ColorCards, Layout::CategoryImages}) {
        if (text == nameOf(layout))
            return layout;
    }
    return Layout::Images;
}

QString PosCatalogLayoutSettings::nameOf(Layout layout)
{
    switch (layout) {
    case Layout::ColorCards:
        return QStringLiteral("colorCards");
    case Layout::CategoryImages:
        return QStringLiteral("categoryImages");
    case Layout::Images:
        break;
    }
    return QStringLiteral("images");
}
