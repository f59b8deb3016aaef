#pragma once

#include <memory>

#include "services/secret_store.h"

// The platform keychain through qtkeychain (Credential Manager on Windows,
// the Secret Service or KWallet on Linux).
//
// qtkeychain's plain-text fallback is never enabled: SecretStore::shared()
// picks FileSecretStore instead when no keychain answers.
class KeychainSecretStore : public SecretStore
{
public:
    static inline const QString defaultService = QStringLiteral("kovra-pos");

    explicit KeychainSecretStore(QString service = defaultService);

    // Whether a keychain service can be reached at all: on Linux, a Secret
    // Service or KWallet on the session bus (running or startable).
    static bool available();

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
