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

// A switch stored as "true" / "false" ("0" also reads as off): the fallback
// when absent. Neither throws: a file that cannot be read or written is
// logged under the label and the fallback (or the old value) stands.
bool flag(const QString &key, bool fallback, const char *label);
void writeFlag(const QString &key, bool value, const char *label);

} // namespace pos_preferences
