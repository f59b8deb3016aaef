/*
 * Answers reads, writes and removals from a map, calling the done callback before the start method
 * returns.
 */
#pragma once

#include <QMap>
#include <QString>

#include "services/secret_store.h"

// Secrets kept in memory for the run: the gallery never touches the keychain.
class GalleryMemorySecrets : public SecretStore
{
protected:
    void startRead(const QString &key, ReadDone done) override
    {
        ReadResult result;
        result.ok = true;
        // A missing key is still a successful read: ok stays true and the value keeps its default.
        if (entries.contains(key))
            result.value = entries.value(key);
        done(result);
    }
    void startWrite(const QString &key, const QString &value, Done done) override
    {
        entries.insert(key, value);
        done(true);
    }
    void startRemove(const QString &key, Done done) override
    {
        entries.remove(key);
        done(true);
    }

private:
    QMap<QString, QString> entries;
};
