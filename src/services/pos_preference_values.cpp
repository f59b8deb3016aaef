/*
 * Reads and writes single preference values, asking PosStorage for the settings on each call.
 * write and remove pass their change through commit, which turns a failed sync into an exception.
 * flag and writeFlag wrap text and write and catch what they throw, so a switch does not fail its
 * caller.
 */
#include "services/pos_preference_values.h"

#include <QDebug>
#include <QSettings>

#include "services/pos_storage.h"
#include "utils/pos_errors.h"

namespace pos_preferences {

namespace {

void commit(QSettings &prefs, const QString &key)
{
    // QSettings holds changes in memory and reports a failed write only through status(), so the
    // sync has to come before the test.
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

bool flag(const QString &key, bool fallback, const char *label)
{
    try {
        const std::optional<QString> stored = text(key);
        if (!stored)
            return fallback;
        // Other stored texts, even an empty one, read as on.
        return !(*stored == u"false" || *stored == u"0");
    } catch (const std::exception &error) {
        qWarning().noquote() << "[PREFS]" << label << "unreadable:" << error.what();
    }
    return fallback;
}

void writeFlag(const QString &key, bool value, const char *label)
{
    try {
        write(key, value ? QStringLiteral("true") : QStringLiteral("false"));
    } catch (const std::exception &error) {
        qWarning().noquote() << "[PREFS]" << label << "not stored:" << error.what();
    }
}

} // namespace pos_preferences
