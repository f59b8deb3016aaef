#pragma once

#include <QString>

#include <optional>

// One value of the device preferences (PosStorage::openPreferences), read or
// written at once. A write or removal that the preference file does not take
// throws PosStateError; callers of the small stores see that failure.
namespace pos_preferences {

// None when the key is absent.
std::optional<QString> text(const QString &key);
void write(const QString &key, const QString &value);
void remove(const QString &key);

} // namespace pos_preferences
