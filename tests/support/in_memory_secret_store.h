#pragma once

#include <QMap>
#include <QString>
#include <chrono>

#include "services/secret_store.h"

// A secret store in memory for tests: it can fail every call of one kind and
// answer late (after `delay`, through the event loop).
class InMemorySecretStore : public SecretStore
{
public:
    QMap<QString, QString> entries;

    bool failReads = false;
    bool failWrites = false;
    bool failRemoves = false;
    std::chrono::milliseconds delay{0};

    int readCalls = 0;
    int writeCalls = 0;
    int removeCalls = 0;

    void setFailing(bool failing) { failReads = failWrites = failRemoves = failing; }

protected:
    void startRead(const QString &key, ReadDone done) override;
    void startWrite(const QString &key, const QString &value, Done done) override;
    void startRemove(const QString &key, Done done) override;

private:
    template <typename F>
    void answer(F &&reply);
};
