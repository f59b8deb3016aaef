#pragma once

#include <QString>
#include <QCoro/QCoroTask>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// The per-user store for secrets (the session, PIN digests).
//
// Every operation answers success rather than throwing: callers treat a
// failing store as "nothing kept". Each call is bounded by timeout(), because
// a platform keychain may never answer (no secret service, a locked wallet
// waiting for a prompt nobody sees). Hold the store through its shared_ptr
// until a call finishes.
class SecretStore
{
public:
    struct ReadResult
    {
        bool ok = false;               // the store answered without failure
        std::optional<QString> value;  // absent when ok and no entry exists
    };

    static constexpr std::chrono::milliseconds defaultTimeout{5000};

    virtual ~SecretStore();

    QCoro::Task<ReadResult> read(QString key);
    QCoro::Task<bool> write(QString key, QString value);
    // A missing entry counts as removed.
    QCoro::Task<bool> remove(QString key);

    std::chrono::milliseconds timeout() const { return limit; }
    void setTimeout(std::chrono::milliseconds value) { limit = value; }

    // The store used by every PosStorage made without an explicit one:
    // the platform keychain, else private files when no keychain answers,
    // unless a test or host replaced it.
    static std::shared_ptr<SecretStore> shared();
    static void setShared(std::shared_ptr<SecretStore> store);

protected:
    using ReadDone = std::function<void(ReadResult)>;
    using Done = std::function<void(bool)>;

    // Back ends start the work and call `done` once, now or later. A call
    // that arrives after the time-out is ignored.
    virtual void startRead(const QString &key, ReadDone done) = 0;
    virtual void startWrite(const QString &key, const QString &value, Done done) = 0;
    virtual void startRemove(const QString &key, Done done) = 0;

    // Told when a call did not answer in time.
    virtual void timedOut() {}

private:
    // Starts one call and waits for its answer within the time-out; a failed
    // start or a late answer gives a failed result.
    QCoro::Task<ReadResult> settle(std::function<void(ReadDone)> start);

    std::chrono::milliseconds limit = defaultTimeout;
};
