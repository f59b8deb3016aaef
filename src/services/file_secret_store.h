#pragma once

#include <QString>

#include "services/secret_store.h"

// Secrets as files of their own in a private folder, for machines where no
// platform keychain answers (a kiosk without a desktop session). The folder
// is 0700 and each file 0600, written whole or not at all; a file that
// cannot be read or does not parse counts as no secret.
class FileSecretStore : public SecretStore
{
public:
    explicit FileSecretStore(QString folder = defaultFolder());

    // "secrets" in the per-user data folder, beside the local database.
    static QString defaultFolder();

    QString folder() const { return dir; }
    // The file of one key: its name is the key in base64url, so any key
    // stays inside the folder.
    QString filePathFor(const QString &key) const;

protected:
    void startRead(const QString &key, ReadDone done) override;
    void startWrite(const QString &key, const QString &value, Done done) override;
    void startRemove(const QString &key, Done done) override;

private:
    bool ensureFolder() const;

    QString dir;
};
