/*
 * Builds a demo update package in memory, announces it with its download address and SHA-256, and
 * serves it by name. The announcement and the download each rebuild the bytes, so the checksum
 * holds only while packageBytes gives the same result on every call.
 */
#include "demo_updates.h"

#include <QCryptographicHash>

namespace demo {

namespace {

const QString packageName = QStringLiteral("kovra-pos-demo-9.9.0.zip");

QByteArray packageBytes()
{
    // Large enough for the download dialog to show its progress for a moment.
    QByteArray bytes = "KOVRA POS demo update package\n";
    // Whole lines are added until the size reaches 524288 bytes, so the package ends less than one
    // line above that.
    while (bytes.size() < 512 * 1024)
        bytes += "This file only shows the update download; it installs nothing.\n";
    return bytes;
}

} // namespace

QJsonObject appUpdate(const QByteArray &host)
{
    const QByteArray sha = QCryptographicHash::hash(packageBytes(), QCryptographicHash::Sha256).toHex();
    return {
        {"status", "optional"},
        {"latest_version", "9.9.0"},
        {"latest_build", 990},
        {"release_notes", "Faster checkout and clearer kitchen tickets."},
        {"download_url", QStringLiteral("http://%1/media/demo/updates/%2").arg(QString::fromLatin1(host), packageName)},
        {"sha256", QString::fromLatin1(sha)},
        {"platform", "windows"},
    };
}

FakeReply updatePackage(const QString &name)
{
    if (name != packageName)
        return FakeReply::raw(404, "Not found", "text/plain");
    return FakeReply::raw(200, packageBytes(), "application/zip").streamed(64 * 1024, 60);
}

} // namespace demo
