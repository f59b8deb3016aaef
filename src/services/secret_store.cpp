#include "services/secret_store.h"

#include <QCoro/QCoroSignal>
#include <QDebug>
#include <QMutex>
#include <QObject>
#include <QTimer>

#include "services/file_secret_store.h"
#include "services/keychain_secret_store.h"

namespace {

// One call in flight. Shared with the back end's callback so that an answer
// arriving after the time-out lands somewhere harmless.
class PendingSecret : public QObject
{
    Q_OBJECT

public:
    bool settled = false;
    SecretStore::ReadResult result;

    void settle(SecretStore::ReadResult answer)
    {
        if (settled)
            return;
        settled = true;
        result = std::move(answer);
        emit finished();
    }

signals:
    void finished();
};

QCoro::Task<bool> settledWithin(std::shared_ptr<PendingSecret> pending,
                                std::chrono::milliseconds limit)
{
    // The limit settles the same one-shot object as the answer, so a late
    // answer or a late limit lands on a wait that is already over.
    bool timedOut = false;
    QTimer limitTimer;
    limitTimer.setSingleShot(true);
    QObject::connect(&limitTimer, &QTimer::timeout, pending.get(), [pending, &timedOut] {
        if (pending->settled)
            return;
        timedOut = true;
        pending->settle({});
    });
    // The back end may have answered before anyone waited.
    if (!pending->settled) {
        limitTimer.start(limit);
        co_await qCoro(pending.get(), &PendingSecret::finished);
    }
    co_return !timedOut;
}

QMutex sharedMutex;
std::shared_ptr<SecretStore> sharedStore;

// The keychain when one answers, else the private files; said once, in the
// log, because where a session survives a restart depends on it.
std::shared_ptr<SecretStore> platformStore()
{
    if (KeychainSecretStore::available()) {
        qInfo().noquote() << "Secrets are kept in the platform keychain";
        return std::make_shared<KeychainSecretStore>();
    }
    auto files = std::make_shared<FileSecretStore>();
    qInfo().noquote() << "No keychain service answers; secrets are kept in private files under"
                      << files->folder();
    return files;
}

} // namespace

SecretStore::~SecretStore() = default;

QCoro::Task<SecretStore::ReadResult> SecretStore::settle(std::function<void(ReadDone)> start)
{
    auto pending = std::make_shared<PendingSecret>();
    try {
        start([pending](ReadResult answer) { pending->settle(std::move(answer)); });
    } catch (...) {
        co_return ReadResult{};
    }
    const bool settled = co_await settledWithin(pending, limit);
    if (!settled) {
        timedOut();
        co_return ReadResult{};
    }
    co_return pending->result;
}

QCoro::Task<SecretStore::ReadResult> SecretStore::read(QString key)
{
    co_return co_await settle([this, &key](ReadDone done) { startRead(key, std::move(done)); });
}

QCoro::Task<bool> SecretStore::write(QString key, QString value)
{
    const ReadResult answer = co_await settle([this, &key, &value](ReadDone done) {
        startWrite(key, value, [done = std::move(done)](bool ok) { done({ok, std::nullopt}); });
    });
    co_return answer.ok;
}

QCoro::Task<bool> SecretStore::remove(QString key)
{
    const ReadResult answer = co_await settle([this, &key](ReadDone done) {
        startRemove(key, [done = std::move(done)](bool ok) { done({ok, std::nullopt}); });
    });
    co_return answer.ok;
}

std::shared_ptr<SecretStore> SecretStore::shared()
{
    QMutexLocker lock(&sharedMutex);
    if (!sharedStore)
        sharedStore = platformStore();
    return sharedStore;
}

void SecretStore::setShared(std::shared_ptr<SecretStore> store)
{
    QMutexLocker lock(&sharedMutex);
    sharedStore = std::move(store);
}

#include "secret_store.moc"
