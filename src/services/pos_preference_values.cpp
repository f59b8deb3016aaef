#include "services/pos_preference_values.h"

#include <QSettings>

#include "services/pos_storage.h"
#include "utils/pos_errors.h"

namespace pos_preferences {

namespace {

void commit(QSettings &prefs, const QString &key)
{
    prefs.sync();
    if (prefs.status() != QSettings::NoError)
        throw PosStateError(QStringLiteral("The device settings could not be saved (%1).").arg(key));
}

} // namespace

std::optional<QString> text(const QString &key)
{
    const auto prefs = PosStorage::openPreferences();
    if (!prefs->contains(key))
        return std::nullopt;
    return prefs->value(key).toString();
}

void write(const QString &key, const QString &value)
{
    const auto prefs = PosStorage::openPreferences();
    prefs->setValue(key, value);
    commit(*prefs, key);
}

void remove(const QString &key)
{
    const auto prefs = PosStorage::openPreferences();
    prefs->remove(key);
    commit(*prefs, key);
}

} // namespace pos_preferences
