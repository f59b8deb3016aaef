#pragma once

#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

#include "models/session.h"
#include "services/secret_store.h"

class QSettings;

// The device's settings: plain preferences in the per-user INI file and the
// signed-in session in the secret store. Preferences are read and written at
// once (the INI file is local and small); the session goes through the
// secret store and is therefore asynchronous.
//
// Instances are cheap and keep no state of their own beyond the secret store
// handle; every controller that needs settings makes its own.
class PosStorage
{
public:
    explicit PosStorage(std::shared_ptr<SecretStore> secrets = SecretStore::shared());

    // The device's preference file, shared by every small settings store.
    static std::unique_ptr<QSettings> openPreferences();

    std::optional<QString> getServerUrl() const;
    // Stored as given; the caller normalises it first.
    void saveServerUrl(const QString &url);

    // The secure copy first, else a plain copy left by older installations
    // (moved into the secure store and removed). Throws JsonFormatError when
    // such a plain copy cannot be decoded; it is gone by then.
    QCoro::Task<std::optional<PosSession>> getSession();
    // With a failing secret store nothing is kept; never throws.
    QCoro::Task<> saveSession(PosSession session);
    QCoro::Task<> clearSession();
    // Server address and session.
    QCoro::Task<> clearAll();

    std::optional<QString> getThemeMode() const;
    void saveThemeMode(const QString &mode); // trimmed, lower case

    std::optional<QString> getLocaleCode() const;
    void saveLocaleCode(const QString &code); // trimmed, lower case

    // JSON object text: language code -> object of text key -> text.
    std::optional<QString> getLanguageCatalogs() const;
    void saveLanguageCatalogs(const QString &json);
    // Drops the catalog cache together with the older "v1" cache.
    void removeLanguageCatalogs();

    bool getAutoLockEnabled() const; // false when absent
    void saveAutoLockEnabled(bool enabled);

    // Set while the register is locked, so a restart opens on the lock screen.
    bool getRegisterLocked() const; // false when absent
    void saveRegisterLocked(bool locked);

    // Hidden entries of the settings overview; cached for the whole process.
    QSet<QString> getMoreMenuHiddenIds() const;
    void saveMoreMenuHiddenIds(const QSet<QString> &ids);

    // Forgets the process-wide hidden-id cache, as a new process would.
    static void resetProcessCache();

    static inline const QString serverUrlKey = QStringLiteral("pos_server_url");
    static inline const QString sessionKey = QStringLiteral("pos_session");
    static inline const QString themeModeKey = QStringLiteral("pos_theme_mode");
    static inline const QString autoLockEnabledKey = QStringLiteral("pos_auto_lock_enabled");
    static inline const QString registerLockedKey = QStringLiteral("pos_register_locked");
    static inline const QString moreHiddenOptionsKey = QStringLiteral("pos_more_hidden_options");
    static inline const QString localeCodeKey = QStringLiteral("pos_locale_code");
    static inline const QString languageCatalogsKey = QStringLiteral("pos_language_catalogs_v2");
    static inline const QString legacyLanguageCatalogsKey = QStringLiteral("pos_language_catalogs_v1");

private:
    std::shared_ptr<SecretStore> secrets;
};
