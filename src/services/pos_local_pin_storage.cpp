/*
 * Makes and checks the PIN records that allow an unlock without the server. savePin derives a
 * salted key from the PIN and stores the same record in the secret store and in the preferences;
 * hasPin and verifyPin fetch it through readRecord, which takes the first copy of a usable form.
 * Both look for the current form first and turn to the older one only when no usable current
 * record is found. The iteration count travels inside each record, so records made with different
 * counts stay checkable.
 */
#include "services/pos_local_pin_storage.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QElapsedTimer>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringList>

#include "services/pos_location_storage.h"
#include "services/pos_preference_values.h"
#include "services/pos_time_limit.h"

namespace {

constexpr auto scheme = "pbkdf2-sha256";
constexpr int saltBytes = 16;
constexpr int keyBytes = 32;
// A record with a higher count is refused before any derivation, and a measured count is clamped
// to this.
constexpr int maximumIterations = 5000000;

// Main thread only, like every caller.
std::optional<int> iterationOverride;
// Filled by the first measurement and kept for the rest of the run. The override is looked at
// first and leaves this value alone.
std::optional<int> measuredIterations;
std::optional<std::chrono::milliseconds> readLimitOverride;

QByteArray derive(const QString &pin, const QByteArray &salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, pin.toUtf8(), salt, iterations,
                                              keyBytes);
}

constexpr auto base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// The fields of a record that passed parseVerifier; salt and key are raw bytes here, no longer
// base64 text.
struct ParsedVerifier
{
    int iterations = 0;
    QByteArray salt;
    QByteArray key;
};

std::optional<ParsedVerifier> parseVerifier(const QString &record)
{
    // The "$" separator is not in the base64url alphabet, so a well-formed record splits into
    // exactly four parts: scheme, count, salt and key.
    const QStringList parts = record.split(u'$');
    if (parts.size() != 4 || parts.at(0) != QLatin1String(scheme))
        return std::nullopt;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    if (!ok || iterations < 1 || iterations > maximumIterations)
        return std::nullopt;
    const auto salt = QByteArray::fromBase64Encoding(parts.at(2).toLatin1(), base64Url);
    const auto key = QByteArray::fromBase64Encoding(parts.at(3).toLatin1(), base64Url);
    // A cut-off text can still be valid base64, so the decoded sizes are checked too: 16 salt
    // bytes take 22 unpadded characters, 32 key bytes take 43.
    if (!salt || !key || salt.decoded.size() != saltBytes || key.decoded.size() != keyBytes)
        return std::nullopt;
    return ParsedVerifier{iterations, salt.decoded, key.decoded};
}

std::chrono::milliseconds secretReadLimit()
{
    return readLimitOverride.value_or(PosLocalPinStorage::defaultSecretReadLimit);
}

// The secret store's value when it answers in time with a usable one, else
// the preferences' copy.
QCoro::Task<std::optional<QString>> readRecord(std::shared_ptr<SecretStore> secrets, QString key,
                                               bool (*usable)(const QString &))
{
    try {
        // An exception ends in the catch below, and a failed, absent or unusable answer falls
        // through the if; each of these leads on to the preferences' copy.
        QCoro::Task<SecretStore::ReadResult> read = posWithTimeLimit(
            secrets->read(key), secretReadLimit(), QStringLiteral("The secret store did not answer."));
        const SecretStore::ReadResult secure = co_await std::move(read);
        if (secure.ok && secure.value && usable(*secure.value))
            co_return secure.value;
    } catch (const std::exception &error) {
        qInfo().noquote() << "PosLocalPinStorage: reading the secret store failed:" << error.what();
    }
    const std::optional<QString> plain = pos_preferences::text(key);
    if (plain && usable(*plain))
        co_return plain;
    co_return std::nullopt;
}

bool usableVerifier(const QString &record)
{
    return PosLocalPinStorage::isVerifier(record);
}

// A damaged older record would only ever answer "Incorrect PIN"; treating it
// as absent tells the user to unlock online once instead.
bool usableLegacy(const QString &record)
{
    // 22 base64url characters and "==" encode 16 salt bytes, and 64 hex digits are one SHA-256.
    // Neither part can hold a ":", so checkLegacyRecord gets exactly two parts from a record that
    // matches.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_-]{22}==:[0-9a-f]{64}$"));
    return form.match(record).hasMatch();
}

} // namespace

QString PosLocalPinStorage::key(qint64 userId, const QString &serverUrl)
{
    // User ids may repeat between servers; the digest keeps their records apart.
    return prefix + PosLocationStorage::serverAddressDigest(serverUrl) + u'_' + QString::number(userId);
}

int PosLocalPinStorage::iterations()
{
    if (iterationOverride)
        return *iterationOverride;
    if (!measuredIterations) {
        constexpr int probe = 5000;
        QElapsedTimer timer;
        timer.start();
        derive(QStringLiteral("0000"), QByteArray(saltBytes, '\0'), probe);
        // At least 1 ns, so the division below never has a zero divisor.
        const qint64 elapsedNs = std::max<qint64>(timer.nsecsElapsed(), 1);
        // Scales the probe up to 100 ms. If 5000 iterations take 4 ms, 5000 * 100,000,000 /
        // 4,000,000 gives 125,000. If they take 20 ms the result is 25,000, which the clamp raises
        // to 50,000. The product needs 64 bits, and the clamp comes before the cast because the
        // quotient may not fit an int.
        const qint64 forHundredMs = qint64(probe) * 100'000'000 / elapsedNs;
        measuredIterations = int(std::clamp<qint64>(forHundredMs, minimumIterations, maximumIterations));
    }
    return *measuredIterations;
}

void PosLocalPinStorage::setIterationsForTesting(std::optional<int> count)
{
    // An empty value brings back the measured count.
    iterationOverride = count;
}

void PosLocalPinStorage::setSecretReadLimitForTesting(std::optional<std::chrono::milliseconds> limit)
{
    readLimitOverride = limit;
}

QString PosLocalPinStorage::makeVerifier(const QString &pin)
{
    QByteArray salt(saltBytes, Qt::Uninitialized);
    // fillRange counts in 32-bit words, so 16 bytes are four of them. The salt is new for each
    // record, so the same PIN gives different texts.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), saltBytes / 4);
    return makeVerifier(pin, salt, iterations());
}

QString PosLocalPinStorage::makeVerifier(const QString &pin, const QByteArray &salt, int count)
{
    // parseVerifier splits exactly this layout; changing one without the other turns stored
    // records into absent ones.
    return QLatin1String(scheme) + u'$' + QString::number(count) + u'$'
        + QString::fromLatin1(salt.toBase64(base64Url)) + u'$'
        + QString::fromLatin1(derive(pin, salt, count).toBase64(base64Url));
}

bool PosLocalPinStorage::isVerifier(const QString &record)
{
    return parseVerifier(record).has_value();
}

bool PosLocalPinStorage::checkVerifier(const QString &pin, const QString &record)
{
    const std::optional<ParsedVerifier> parsed = parseVerifier(record);
    if (!parsed)
        return false;
    return constantTimeEquals(derive(pin, parsed->salt, parsed->iterations), parsed->key);
}

QString PosLocalPinStorage::legacyDigest(const QString &pin, const QString &salt)
{
    // The salt enters the hash as its stored text, "==" included, not as decoded bytes.
    const QByteArray input = (salt + u':' + pin).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(input, QCryptographicHash::Sha256).toHex());
}

bool PosLocalPinStorage::checkLegacyRecord(const QString &pin, const QString &record)
{
    const QStringList parts = record.split(u':');
    if (parts.size() != 2)
        return false;
    // The hex digits are compared as text, so case matters: legacyDigest gives lower case, and
    // usableLegacy lets only lower case through.
    return constantTimeEquals(legacyDigest(pin, parts.at(0)).toLatin1(), parts.at(1).toLatin1());
}

bool PosLocalPinStorage::constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    // Differences are gathered over the full length without leaving the loop, so the time taken
    // does not show how many leading bytes matched.
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

QCoro::Task<void> PosLocalPinStorage::savePin(QString pin, qint64 userId, QString serverUrl,
                                              std::shared_ptr<SecretStore> secrets)
{
    const QString recordKey = key(userId, serverUrl);
    const QString record = makeVerifier(pin);
    QCoro::Task<bool> writing = secrets->write(recordKey, record);
    const bool written = co_await std::move(writing);
    if (!written)
        qInfo().noquote() << "PosLocalPinStorage: the secret store did not keep the PIN record";
    // The copy beside the secret store answers an offline unlock when the
    // store is slow or locked; it holds only the slow verifier.
    pos_preferences::write(recordKey, record);

    // The older record goes last: if the preferences write above throws, neither copy of it has
    // been touched.
    const QString oldKey = legacyKey(userId);
    QCoro::Task<bool> removing = secrets->remove(oldKey);
    const bool removed = co_await std::move(removing);
    if (!removed)
        qInfo().noquote() << "PosLocalPinStorage: the older PIN record stays in the secret store for now";
    // Looked up first because remove syncs the settings and can throw, which a user without an
    // older copy is spared.
    if (pos_preferences::text(oldKey))
        pos_preferences::remove(oldKey);
}

QCoro::Task<bool> PosLocalPinStorage::hasPin(qint64 userId, QString serverUrl, std::shared_ptr<SecretStore> secrets)
{
    // Only the form of the record is tested; no PIN is tried and no key is derived.
    QCoro::Task<std::optional<QString>> reading = readRecord(secrets, key(userId, serverUrl), &usableVerifier);
    const std::optional<QString> record = co_await std::move(reading);
    if (record)
        co_return true;
    QCoro::Task<std::optional<QString>> readingOld = readRecord(secrets, legacyKey(userId), &usableLegacy);
    const std::optional<QString> legacy = co_await std::move(readingOld);
    co_return legacy.has_value();
}

QCoro::Task<bool> PosLocalPinStorage::verifyPin(QString pin, qint64 userId, QString serverUrl,
                                                std::shared_ptr<SecretStore> secrets)
{
    QCoro::Task<std::optional<QString>> reading = readRecord(secrets, key(userId, serverUrl), &usableVerifier);
    const std::optional<QString> record = co_await std::move(reading);
    // A usable current record decides alone. A PIN that fails here is not tried against an older
    // record, so a replaced PIN cannot unlock through one that was left behind.
    if (record)
        co_return checkVerifier(pin, *record);
    QCoro::Task<std::optional<QString>> readingOld = readRecord(secrets, legacyKey(userId), &usableLegacy);
    const std::optional<QString> legacy = co_await std::move(readingOld);
    co_return legacy && checkLegacyRecord(pin, *legacy);
}
