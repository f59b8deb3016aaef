/*
 * Runs reads, writes and removals as qtkeychain jobs and turns their outcome into the store's
 * callbacks. The methods share a count of running jobs and a stalled flag: each start asks the
 * state first, counts its job, and the finished handler counts it down. A time-out sets the flag,
 * and calls are then refused until the count is back to zero.
 */
#include "services/keychain_secret_store.h"

#include <QtGlobal>

#if defined(Q_OS_LINUX)
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#endif

#include <qt6keychain/keychain.h>

// qtkeychain runs its jobs one after another, so a job that never answers
// holds back every later one. After a time-out, calls fail at once until the
// jobs already started have all finished.
struct KeychainSecretStore::State
{
    int running = 0;
    bool stalled = false;

    bool refuseNewJob()
    {
        // The flag is cleared here, on the next call, and not when a job finishes. With two jobs
        // running at the time-out, calls are refused until both have ended.
        if (running == 0)
            stalled = false;
        return stalled;
    }
};

namespace {

template <typename Job>
Job *prepare(const QString &service, const QString &key)
{
    auto *job = new Job(service);
    job->setKey(key);
    job->setInsecureFallback(false);
    // The job deletes itself after it has finished, so the raw pointer has no other owner.
    job->setAutoDelete(true);
    return job;
}

} // namespace

bool KeychainSecretStore::available()
{
#if defined(Q_OS_LINUX)
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    const QStringList services{QStringLiteral("org.freedesktop.secrets"), QStringLiteral("org.kde.kwalletd6"),
                               QStringLiteral("org.kde.kwalletd5")};
    // A service that is not running but can be started by the bus also counts, since the first
    // request would launch it.
    const QDBusReply<QStringList> startable = bus.interface()->activatableServiceNames();
    for (const QString &name : services) {
        if (bus.interface()->isServiceRegistered(name).value())
            return true;
        if (startable.isValid() && startable.value().contains(name))
            return true;
    }
    return false;
#else
    return true;
#endif
}

KeychainSecretStore::KeychainSecretStore(QString service)
    : service(std::move(service)), state(std::make_shared<State>())
{
}

void KeychainSecretStore::startRead(const QString &key, ReadDone done)
{
    if (state->refuseNewJob()) {
        // An empty result means that the keychain gave no answer, unlike the true with no value
        // that reports a missing entry.
        done({});
        return;
    }
    auto *job = prepare<QKeychain::ReadPasswordJob>(service, key);
    ++state->running;
    // The handler holds its own share of the state, so it can still count down when the store is
    // already gone.
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [job, st = state, done = std::move(done)](QKeychain::Job *) {
                         // Counted down before the callback, so a callback that starts another
                         // call sees this job as finished.
                         --st->running;
                         switch (job->error()) {
                         case QKeychain::NoError:
                             done({true, job->textData()});
                             break;
                         case QKeychain::EntryNotFound:
                             done({true, std::nullopt});
                             break;
                         default:
                             done({});
                         }
                     });
    job->start();
}

void KeychainSecretStore::startWrite(const QString &key, const QString &value, Done done)
{
    if (state->refuseNewJob()) {
        done(false);
        return;
    }
    auto *job = prepare<QKeychain::WritePasswordJob>(service, key);
    job->setTextData(value);
    ++state->running;
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [job, st = state, done = std::move(done)](QKeychain::Job *) {
                         --st->running;
                         done(job->error() == QKeychain::NoError);
                     });
    job->start();
}

void KeychainSecretStore::startRemove(const QString &key, Done done)
{
    if (state->refuseNewJob()) {
        done(false);
        return;
    }
    auto *job = prepare<QKeychain::DeletePasswordJob>(service, key);
    ++state->running;
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [job, st = state, done = std::move(done)](QKeychain::Job *) {
                         --st->running;
                         const auto error = job->error();
                         // An entry that does not exist is as good as removed.
                         done(error == QKeychain::NoError || error == QKeychain::EntryNotFound);
                     });
    job->start();
}

void KeychainSecretStore::timedOut()
{
    // The job itself is not cancelled and stays in the count until it finishes.
    state->stalled = true;
}
