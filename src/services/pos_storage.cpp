/*
 * Keeps the device's settings in two places: plain preferences go through a QSettings object
 * opened afresh for each access, and the session goes as compact JSON through the secret store.
 * The session coroutines copy the store's shared pointer before they first wait, so they do not
 * depend on the storage object afterwards. The hidden menu ids are the exception to reading the
 * file each time: they sit in two file-level variables that every instance shares, and saving
 * updates both the cache and the file.
 */
#include "services/pos_storage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSettings>
#include <QStringList>

#include "services/pos_preference_values.h"
#include "utils/json_utils.h"
#include "utils/pos_errors.h"

namespace {

// Main thread only, like every caller of the settings overview.
QSet<QString> hiddenIdsCache;
// Kept apart from the set because an empty set is also a valid loaded result.
bool hiddenIdsLoaded = false;

void setValue(const QString &key, const QVariant &value)
{
    PosStorage::openPreferences()->setValue(key, value);
}

void removeValue(const QString &key)
{
    PosStorage::openPreferences()->remove(key);
}

// Gives none for malformed JSON, for JSON that is not an object, and for an object that PosSession
// rejects with JsonFormatError. Other exceptions pass through to the caller.
std::optional<PosSession> decodeSession(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    try {
        return PosSession::fromJson(document.object());
    } catch (const JsonFormatError &) {
        return std::nullopt;
    }
}

QString encodeSession(const PosSession &session)
{
    return QString::fromUtf8(QJsonDocument(session.toJson()).toJson(QJsonDocument::Compact));
}

} // namespace

PosStorage::PosStorage(std::shared_ptr<SecretStore> secrets) : secrets(std::move(secrets)) {}

std::unique_ptr<QSettings> PosStorage::openPreferences()
{
    // Fixed names, so the file does not move with the application's title.
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("KOVRA"), QStringLiteral("kovra-pos"));
}

std::optional<QString> PosStorage::getServerUrl() const
{
    return pos_preferences::text(serverUrlKey);
}

void PosStorage::saveServerUrl(const QString &url)
{
    setValue(serverUrlKey, url);
}

// An empty or undecodable secure copy is treated like a missing one, so the plain copy still gets
// its chance. A plain copy that decodes is encoded again and written to the store, so the next
// call finds it there.
QCoro::Task<std::optional<PosSession>> PosStorage::getSession()
{
    // A local handle: the store must outlive this call even when the
    // storage object does not.
    const std::shared_ptr<SecretStore> store = secrets;

    const SecretStore::ReadResult secure = co_await store->read(sessionKey);
    if (secure.ok && secure.value && !secure.value->isEmpty()) {
        if (auto session = decodeSession(*secure.value))
            co_return session;
    }

    const std::optional<QString> plain = pos_preferences::text(sessionKey);
    if (!plain || plain->isEmpty())
        co_return std::nullopt;
    // Removed before decoding: a damaged copy must not fail every start.
    removeValue(sessionKey);
    const std::optional<PosSession> session = decodeSession(*plain);
    if (!session)
        throw JsonFormatError(QStringLiteral("The stored session could not be read."));
    co_await store->write(sessionKey, encodeSession(*session));
    co_return session;
}

QCoro::Task<> PosStorage::saveSession(PosSession session)
{
    const std::shared_ptr<SecretStore> store = secrets;
    // The bearer token never goes to the plain preferences, so a failing
    // store means the session is not remembered.
    co_await store->write(sessionKey, encodeSession(session));
}

// Both copies have to go: a plain copy left behind would be picked up by the next getSession() and
// moved into the store, bringing the session back.
QCoro::Task<> PosStorage::clearSession()
{
    const std::shared_ptr<SecretStore> store = secrets;
    co_await store->remove(sessionKey);
    removeValue(sessionKey);
}

QCoro::Task<> PosStorage::clearAll()
{
    // Removed before the first wait, so the address is gone even while the secret store is still
    // working.
    removeValue(serverUrlKey);
    co_await clearSession();
}

std::optional<QString> PosStorage::getThemeMode() const
{
    return pos_preferences::text(themeModeKey);
}

void PosStorage::saveThemeMode(const QString &mode)
{
    // " Dark " is stored as "dark".
    setValue(themeModeKey, mode.trimmed().toLower());
}

std::optional<QString> PosStorage::getLocaleCode() const
{
    return pos_preferences::text(localeCodeKey);
}

void PosStorage::saveLocaleCode(const QString &code)
{
    setValue(localeCodeKey, code.trimmed().toLower());
}

std::optional<QString> PosStorage::getLanguageCatalogs() const
{
    return pos_preferences::text(languageCatalogsKey);
}

void PosStorage::saveLanguageCatalogs(const QString &json)
{
    setValue(languageCatalogsKey, json);
}

void PosStorage::removeLanguageCatalogs()
{
    // One settings object serves both removals.
    const auto prefs = openPreferences();
    prefs->remove(languageCatalogsKey);
    prefs->remove(legacyLanguageCatalogsKey);
}

bool PosStorage::getAutoLockEnabled() const
{
    return openPreferences()->value(autoLockEnabledKey, false).toBool();
}

void PosStorage::saveAutoLockEnabled(bool enabled)
{
    setValue(autoLockEnabledKey, enabled);
}

bool PosStorage::getRegisterLocked() const
{
    return openPreferences()->value(registerLockedKey, false).toBool();
}

// Unlocked is stored as an absent key, which getRegisterLocked() reads as false.
void PosStorage::saveRegisterLocked(bool locked)
{
    if (locked)
        setValue(registerLockedKey, true);
    else
        removeValue(registerLockedKey);
}

QSet<QString> PosStorage::getMoreMenuHiddenIds() const
{
    if (!hiddenIdsLoaded) {
        // Set before parsing, so missing or damaged text counts as an empty set and is not parsed
        // again on every call.
        hiddenIdsLoaded = true;
        const std::optional<QString> stored = pos_preferences::text(moreHiddenOptionsKey);
        if (stored && !stored->isEmpty()) {
            const QJsonDocument document = QJsonDocument::fromJson(stored->toUtf8());
            if (document.isArray()) {
                const QJsonArray list = document.array();
                for (const QJsonValue &element : list) {
                    // Elements without a text form are skipped, and duplicates merge in the set.
                    if (const auto id = json::textForm(element))
                        hiddenIdsCache.insert(*id);
                }
            }
        }
    }
    return hiddenIdsCache;
}

void PosStorage::saveMoreMenuHiddenIds(const QSet<QString> &ids)
{
    hiddenIdsCache = ids;
    hiddenIdsLoaded = true;
    // QSet has no fixed order, so sorting makes equal sets give equal text: the ids b and a are
    // stored as ["a","b"].
    QStringList sorted(ids.begin(), ids.end());
    sorted.sort();
    setValue(moreHiddenOptionsKey,
             QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(sorted))
                                   .toJson(QJsonDocument::Compact)));
}

// Touches memory only; the next getMoreMenuHiddenIds() reads the file again.
void PosStorage::resetProcessCache()
{
    hiddenIdsCache.clear();
    hiddenIdsLoaded = false;
}
