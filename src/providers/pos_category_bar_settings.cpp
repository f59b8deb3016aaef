/*
 * Keeps the side of the category bar in memory and in the preferences, where load() reads it once
 * and setPlacement() writes each change back by name.
 */
#include "providers/pos_category_bar_settings.h"

#include <QSettings>

#include "services/pos_storage.h"

PosCategoryBarSettings::PosCategoryBarSettings(QObject *parent) : QObject(parent) {}

void PosCategoryBarSettings::load()
{
    if (isLoaded)
        return;
    current = parse(PosStorage::openPreferences()->value(preferenceKey).toString());
    // Set before the signal, so listeners already see loaded() as true.
    isLoaded = true;
    emit changed();
}

void PosCategoryBarSettings::setPlacement(Placement placement)
{
    if (placement == current)
        return;
    current = placement;
    emit changed();
    PosStorage::openPreferences()->setValue(preferenceKey, nameOf(placement));
}

PosCategoryBarSettings::Placement PosCategoryBarSettings::parse(const QString &text)
{
    // A missing entry reads as empty and so gives left.
    return text == u"top" ? Placement::Top : Placement::Left;
}

QString PosCategoryBarSettings::nameOf(Placement placement)
{
    return placement == Placement::Top ? QStringLiteral("top") : QStringLiteral("left");
}
