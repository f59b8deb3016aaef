/*
 * Keeps the display server's TLS pair and the list of paired displays in a secret store.
 * loadOrCreateTlsMaterial reuses a stored pair that matches; otherwise a worker thread generates
 * one, both halves are written and the pairings tied to the old certificate are dropped. The list
 * is stored as one JSON object keyed by device id. A failed read or write raises PosStateError, so
 * it is not mistaken for an empty store.
 */
#include "services/customer_display/customer_display_security_store.h"

#include <QCoreApplication>
#include <QMutex>
#include <QWaitCondition>

#include <QCoroSignal>
#include <QDebug>
#include <QJsonDocument>
#include <QThread>

#include <exception>
#include <optional>

#include "services/customer_display/customer_display_protocol.h"
#include "services/pos_time_limit.h"
#include "services/secret_store.h"
#include "utils/pos_errors.h"

namespace {


// An absent value comes back as an empty optional; only a failed read throws here. The store is
// held by reference across the co_await, so the caller must keep it alive, as loadPairedDevices
// does with its own copy of the pointer.
QCoro::Task<std::optional<QString>> readOrRaise(SecretStore &store, QString key)
{
    const SecretStore::ReadResult result = co_await store.read(key);
    if (!result.ok)
        throw PosStateError(QStringLiteral("The secure store could not be read."));
    co_return result.value;
}

} // namespace

QJsonObject PairedDisplayCredential::toJson() const
{
    // Member order: deviceId, deviceName, secret, pairedAt — QJsonObject
    // sorts them the same way, so plain JSON keeps it.
    return QJsonObject{{QStringLiteral("deviceId"), deviceId},
                       {QStringLiteral("deviceName"), deviceName},
                       {QStringLiteral("secret"), secret},
                       {QStringLiteral("pairedAt"), pairedAt.toUTC().toString(Qt::ISODateWithMs)}};
}

// Fills gaps instead of rejecting: a missing or null name becomes "QR Display" and an unreadable
// date becomes 1970-01-01T00:00:00Z. An empty id or secret gets through here and is filtered out
// by loadPairedDevices.
PairedDisplayCredential PairedDisplayCredential::fromJson(const QJsonObject &json)
{
    PairedDisplayCredential credential;
    credential.deviceId = protocolFieldText(json.value(QStringLiteral("deviceId")));
    credential.secret = protocolFieldText(json.value(QStringLiteral("secret")));
    const QJsonValue name = json.value(QStringLiteral("deviceName"));
    credential.deviceName = name.isUndefined() || name.isNull() ? QStringLiteral("QR Display") : protocolFieldText(name);
    QDateTime pairedAt = QDateTime::fromString(protocolFieldText(json.value(QStringLiteral("pairedAt"))), Qt::ISODateWithMs);
    if (!pairedAt.isValid())
        pairedAt = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    credential.pairedAt = pairedAt.toUTC();
    return credential;
}

CustomerDisplaySecurityStore::CustomerDisplaySecurityStore(std::shared_ptr<SecretStore> store)
    : store(std::move(store))
{
}

namespace {

// A key still being made when the app quits would run into OpenSSL's own
// clean-up at exit: the application waits for it (a second at most).
QMutex keygenMutex;
QWaitCondition keygenEnded;
int keygensRunning = 0;

void waitForRunningKeygens()
{
    QMutexLocker lock(&keygenMutex);
    // Checked again after each wake-up, since that may be spurious or another generation may still
    // run. wait() gives up the mutex while it sleeps, which lets keygenEnds take it.
    while (keygensRunning > 0)
        keygenEnded.wait(&keygenMutex);
}

void keygenStarts()
{
    static const bool registered = [] {
        qAddPostRoutine(waitForRunningKeygens);
        return true;
    }();
    Q_UNUSED(registered);
    QMutexLocker lock(&keygenMutex);
    ++keygensRunning;
}

void keygenEnds()
{
    QMutexLocker lock(&keygenMutex);
    --keygensRunning;
    keygenEnded.wakeAll();
}

} // namespace

QCoro::Task<CustomerDisplayTlsMaterial> generateCustomerDisplayTlsMaterialOnWorker()
{
    auto done = std::make_shared<PosTimeLimitSignal>();
    auto material = std::make_shared<std::optional<CustomerDisplayTlsMaterial>>();
    auto error = std::make_shared<std::exception_ptr>();
    // Counted before the thread starts; if the worker counted itself, an exit in between would
    // find zero and not wait.
    keygenStarts();
    QThread *worker = QThread::create([material, error] {
        try {
            *material = generateCustomerDisplayTlsMaterial();
        } catch (...) {
            *error = std::current_exception();
        }
        // Reached after success and failure alike, because the catch above holds every exception;
        // a missed decrement would leave the exit hook waiting.
        keygenEnds();
    });
    // Connected before start(), since finished is emitted once. The worker has written its result
    // or error by then, so both are read below without a lock.
    QObject::connect(worker, &QThread::finished, done.get(), &PosTimeLimitSignal::settle);
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
    if (!done->settled)
        co_await qCoro(done.get(), &PosTimeLimitSignal::finished);
    if (*error)
        std::rethrow_exception(*error);
    co_return CustomerDisplayTlsMaterial(**material);
}

QCoro::Task<CustomerDisplayTlsMaterial> CustomerDisplaySecurityStore::loadOrCreateTlsMaterial()
{
    // This copy keeps the store alive across the suspensions even if this object is destroyed
    // meanwhile.
    auto keep = store;
    // Both reads at once; neither raises until both have answered.
    auto certificateRead = keep->read(certificateKey);
    auto keyRead = keep->read(privateKeyKey);
    const SecretStore::ReadResult certificateResult = co_await std::move(certificateRead);
    const SecretStore::ReadResult keyResult = co_await std::move(keyRead);
    // Treating a failed read as a missing value would replace a working certificate and drop its
    // pairings.
    if (!certificateResult.ok || !keyResult.ok)
        throw PosStateError(QStringLiteral("The secure store could not be read."));
    const std::optional<QString> certificate = certificateResult.value;
    const std::optional<QString> key = keyResult.value;
    if (certificate && key && !certificate->isEmpty() && !key->isEmpty()) {
        if (customerDisplayTlsPairMatches(*certificate, *key)) {
            CustomerDisplayTlsMaterial stored;
            stored.certificatePem = *certificate;
            stored.privateKeyPem = *key;
            stored.certificateFingerprint = customerDisplayCertificateFingerprint(*certificate);
            co_return stored;
        }
        // Kept, this pair would fail every start with nothing on screen to repair it.
        qWarning().noquote() << "[CustomerDisplay] stored display certificate and key do not match;"
                                " making new ones (paired displays must pair again)";
    }
    CustomerDisplayTlsMaterial made = co_await generateCustomerDisplayTlsMaterialOnWorker();
    // If the key write below fails, the new certificate sits beside an old or absent key; the next
    // call finds no matching pair and generates again.
    const bool certificateSaved = co_await keep->write(certificateKey, made.certificatePem);
    if (!certificateSaved)
        throw PosStateError(QStringLiteral("The display certificate could not be stored."));
    const bool keySaved = co_await keep->write(privateKeyKey, made.privateKeyPem);
    if (!keySaved)
        throw PosStateError(QStringLiteral("The display key could not be stored."));
    // A new certificate has a new fingerprint: every display pairs again.
    co_await keep->remove(pairedDevicesKey);
    co_return made;
}

QCoro::Task<PairedDisplayMap> CustomerDisplaySecurityStore::loadPairedDevices()
{
    auto keep = store;
    const std::optional<QString> text = co_await readOrRaise(*keep, pairedDevicesKey);
    PairedDisplayMap devices;
    if (!text || text->isEmpty())
        co_return devices;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &parseError);
    // Text that does not parse is deleted, whereas valid JSON of another shape, such as [], stays
    // stored and just yields an empty list.
    if (parseError.error != QJsonParseError::NoError) {
        co_await keep->remove(pairedDevicesKey);
        co_return devices;
    }
    if (!document.isObject())
        co_return devices;
    const QJsonObject members = document.object();
    for (auto it = members.begin(); it != members.end(); ++it) {
        if (!it.value().isObject())
            continue;
        PairedDisplayCredential credential = PairedDisplayCredential::fromJson(it.value().toObject());
        // Tests the inner id before it is replaced: {"a":{"deviceId":"b","secret":"s"}} loads as
        // "a", but with an empty inner deviceId the entry is skipped.
        if (credential.deviceId.isEmpty() || credential.secret.isEmpty())
            continue;
        // The member's name, not the inner id, is the key it is found under.
        credential.deviceId = it.key();
        devices.append(credential);
    }
    co_return devices;
}

// Rewrites the whole list, so a device left out is forgotten. Two entries with one id collapse to
// the later one, and an empty list is stored as {}, which loads as empty again.
QCoro::Task<void> CustomerDisplaySecurityStore::savePairedDevices(PairedDisplayMap devices)
{
    auto keep = store;
    QJsonObject members;
    for (const PairedDisplayCredential &credential : devices)
        members.insert(credential.deviceId, credential.toJson());
    const bool saved = co_await keep->write(
        pairedDevicesKey, QString::fromUtf8(QJsonDocument(members).toJson(QJsonDocument::Compact)));
    if (!saved)
        throw PosStateError(QStringLiteral("The paired displays could not be stored."));
}
