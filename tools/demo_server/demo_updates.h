#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include "support/fake_pos_server.h"

namespace demo {

// A newer build announced in the bootstrap and sync replies, with a small
// package served below "/media/demo/updates/" and its SHA-256.
QJsonObject appUpdate(const QByteArray &host);
// The package by its file name; 404 for any other name.
FakeReply updatePackage(const QString &name);

} // namespace demo
