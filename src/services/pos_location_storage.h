#pragma once

#include <QString>

#include <optional>

#include "models/pos_location_preference.h"

// The last restaurant and branch of a user on a server, as
// "<restaurant id>:<branch id>" under "pos_location_" + the server's digest
// + "_" + user id. Preference failures reach the caller.
class PosLocationStorage
{
public:
    static inline const QString prefix = QStringLiteral("pos_location_");

    // Exactly two ":"-separated whole numbers give a preference; anything else none.
    static std::optional<PosLocationPreference> read(const QString &serverUrl, qint64 userId);
    static void write(qint64 branchId, qint64 restaurantId, const QString &serverUrl, qint64 userId);

    static QString key(const QString &serverUrl, qint64 userId);
    // SHA-256 of the address trimmed, lower-cased and without trailing "/",
    // first 16 hex digits: the same on every run and build.
    static QString serverAddressDigest(const QString &serverUrl);
};
