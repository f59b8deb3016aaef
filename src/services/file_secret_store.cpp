/*
 * Keeps each secret in a small JSON file that holds both the key and the value. Writing prepares
 * the private folder first and then replaces the file in one step; reading checks the size, the
 * JSON and the stored key before it hands out the value. Results go to the done callback, which
 * runs before the start method returns.
 */
#include "services/file_secret_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

constexpr QFileDevice::Permissions folderPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions filePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Far above any session or PIN record; a bigger file is not ours.
constexpr qint64 largestSecretFile = 1024 * 1024;

const QString keyField = QStringLiteral("key");
const QString valueField = QStringLiteral("value");

} // namespace

FileSecretStore::FileSecretStore(QString folder) : dir(std::move(folder)) {}

QString FileSecretStore::defaultFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(base).filePath(QStringLiteral("secrets"));
}

QString FileSecretStore::filePathFor(const QString &key) const
{
    // The key "pin" gives cGlu.secret. The URL variant of base64 has no slash, so a key cannot
    // name a subfolder.
    const QByteArray name =
        key.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    return QDir(dir).filePath(QString::fromLatin1(name) + QStringLiteral(".secret"));
}

bool FileSecretStore::ensureFolder() const
{
    // An empty path would mean the working directory, so it is refused.
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return false;
    // Also narrows a folder that an older run or another program left open.
    return QFile::setPermissions(dir, folderPermissions);
}

void FileSecretStore::startRead(const QString &key, ReadDone done)
{
    QFile file(filePathFor(key));
    if (!file.exists()) {
        done({true, std::nullopt});
        return;
    }
    // The size is checked before opening, which bounds what readAll loads to 1 MiB.
    if (file.size() > largestSecretFile || !file.open(QIODevice::ReadOnly)) {
        done({true, std::nullopt});
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    const QJsonObject record = document.object();
    const QJsonValue value = record.value(valueField);
    // The stored key must match too: on a file system that ignores case, two encoded names can
    // meet in one file.
    if (error.error != QJsonParseError::NoError || record.value(keyField).toString() != key
        || !value.isString()) {
        done({true, std::nullopt});
        return;
    }
    done({true, value.toString()});
}

void FileSecretStore::startWrite(const QString &key, const QString &value, Done done)
{
    if (!ensureFolder()) {
        done(false);
        return;
    }
    QSaveFile file(filePathFor(key));
    if (!file.open(QIODevice::WriteOnly)) {
        done(false);
        return;
    }
    // Narrowed before a byte of the secret is written.
    if (!file.setPermissions(filePermissions)) {
        file.cancelWriting();
        done(false);
        return;
    }
    const QJsonObject record{{keyField, key}, {valueField, value}};
    // The result of write needs no check, as QSaveFile remembers a failed write and commit then
    // returns false, leaving the earlier file in place.
    file.write(QJsonDocument(record).toJson(QJsonDocument::Compact));
    done(file.commit());
}

void FileSecretStore::startRemove(const QString &key, Done done)
{
    QFile file(filePathFor(key));
    // A secret that was never stored counts as removed.
    done(!file.exists() || file.remove());
}
