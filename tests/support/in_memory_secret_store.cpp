/*
 * Keeps secrets in a map and handles each call in two steps: the counter, failure flag and map are
 * dealt with at once, and only the callback waits for the timer.
 */
#include "support/in_memory_secret_store.h"

#include <QTimer>

template <typename F>
void InMemorySecretStore::answer(F &&reply)
{
    // Always through the event loop, like a real keychain; never inline.
    QTimer::singleShot(delay, std::forward<F>(reply));
}

void InMemorySecretStore::startRead(const QString &key, ReadDone done)
{
    ++readCalls;
    ReadResult result;
    // A missing key still counts as a successful read.
    if (!failReads) {
        result.ok = true;
        if (entries.contains(key))
            result.value = entries.value(key);
    }
    answer([done = std::move(done), result] { done(result); });
}

void InMemorySecretStore::startWrite(const QString &key, const QString &value, Done done)
{
    ++writeCalls;
    if (!failWrites)
        entries.insert(key, value);
    // ok is captured now, so flipping failWrites during the delay doesn't change this answer.
    answer([done = std::move(done), ok = !failWrites] { done(ok); });
}

void InMemorySecretStore::startRemove(const QString &key, Done done)
{
    ++removeCalls;
    if (!failRemoves)
        entries.remove(key);
    answer([done = std::move(done), ok = !failRemoves] { done(ok); });
}
