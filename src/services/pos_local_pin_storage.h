#pragma once

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

#include "services/secret_store.h"

// Lets a user unlock the register with the POS PIN while the server cannot be
// reached. The PIN itself is never kept: only a PBKDF2-HMAC-SHA256 verifier
// (random 16-byte salt, about 100 ms of iterations) per server and user, in
// the secret store, under "pos_local_pin_v2_" + server digest + "_" + user id,
// and the same record in the preferences under the same key.
//
// A record of the older form ("pos_local_pin_v1_" + user id: a salted
// SHA-256) still verifies until the next save replaces it; the save removes it.
// A damaged record of either form counts as no record.
class PosLocalPinStorage
{
public:
    static inline const QString prefix = QStringLiteral("pos_local_pin_v2_");
    static inline const QString legacyPrefix = QStringLiteral("pos_local_pin_v1_");
    static constexpr std::chrono::milliseconds defaultSecretReadLimit{800};

    // Keeps a verifier of the PIN for the user on that server (user id above 0),
    // first in the secret store (a failure there is passed over), then in the
    // preferences (a failure there reaches the caller).
    static QCoro::Task<void> savePin(QString pin, qint64 userId, QString serverUrl,
                                     std::shared_ptr<SecretStore> secrets = SecretStore::shared());
    // A usable record (current or older form) is kept for the user.
    static QCoro::Task<bool> hasPin(qint64 userId, QString serverUrl,
                                    std::shared_ptr<SecretStore> secrets = SecretStore::shared());
    // Compared in constant time; false when nothing usable is kept.
    static QCoro::Task<bool> verifyPin(QString pin, qint64 userId, QString serverUrl,
                                       std::shared_ptr<SecretStore> secrets = SecretStore::shared());

    static QString key(qint64 userId, const QString &serverUrl);
    static QString legacyKey(qint64 userId) { return legacyPrefix + QString::number(userId); }

    // "pbkdf2-sha256$<iterations>$<salt>$<key>" (base64url, unpadded).
    static QString makeVerifier(const QString &pin);
    static QString makeVerifier(const QString &pin, const QByteArray &salt, int iterations);
    static bool checkVerifier(const QString &pin, const QString &record);
    static bool isVerifier(const QString &record);
    // The older form: lower-case hex SHA-256 of salt + ":" + PIN.
    static QString legacyDigest(const QString &pin, const QString &salt);
    static bool checkLegacyRecord(const QString &pin, const QString &record);

    static bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

    // Iterations for new verifiers: measured once to take about 100 ms,
    // never fewer than minimumIterations.
    static int iterations();
    static constexpr int minimumIterations = 50000;
    static void setIterationsForTesting(std::optional<int> iterations);
    static void setSecretReadLimitForTesting(std::optional<std::chrono::milliseconds> limit);
};
