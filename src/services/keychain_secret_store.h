#pragma once

#include <memory>

#include "services/secret_store.h"

// The platform keychain through qtkeychain (Credential Manager on Windows,
// the Secret Service or KWallet on Linux).
//
// qtkeychain's plain-text fallback is never enabled: without a real keychain
// every call fails, so a session is simply not kept rather than written to a
// readable file.
class KeychainSecretStore : public SecretStore
{
public:
    static inline const QString defaultService = QStringLiteral("kovra-pos");

    explicit KeychainSecretStore(QString service = defaultService);

protected:
    void startRead(const QString &key, ReadDone done) override;
    void startWrite(const QString &key, const QString &value, Done done) override;
    void startRemove(const QString &key, Done done) override;
    void timedOut() override;

private:
    struct State;

    QString service;
    std::shared_ptr<State> state;
};
