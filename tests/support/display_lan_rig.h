#pragma once

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <memory>
#include <optional>

#include "services/customer_display/customer_display_lan_service.h"
#include "services/customer_display/customer_display_security_store.h"
#include "services/customer_display/customer_display_tls_material.h"
#include "support/display_test_client.h"
#include "support/in_memory_secret_store.h"
#include "support/pos_wait.h"


// Made once: a 2048-bit key is slow, and every rig starts from stored material.
inline CustomerDisplayTlsMaterial &sharedMaterial()
{
    static CustomerDisplayTlsMaterial material = generateCustomerDisplayTlsMaterial();
    return material;
}

inline QString displayDeviceId(int n)
{
    return QStringLiteral("display-device-%1-abcdefgh").arg(n, 4, 10, QLatin1Char('0'));
}

// One server on 127.0.0.1 with a port of its own, material already stored,
// a clock the test can move on and short timers.
struct DisplayLanRig
{
    std::shared_ptr<InMemorySecretStore> store = std::make_shared<InMemorySecretStore>();
    LoopbackDisplayNetwork *network = new LoopbackDisplayNetwork;
    std::unique_ptr<CustomerDisplayLanService> service;
    qint64 shift = 0;
    std::optional<qint64> fixedMicros; // a stopped clock, to the microsecond

    explicit DisplayLanRig(bool seedMaterial = true)
    {
        if (seedMaterial) {
            store->entries.insert(CustomerDisplaySecurityStore::certificateKey, sharedMaterial().certificatePem);
            store->entries.insert(CustomerDisplaySecurityStore::privateKeyKey, sharedMaterial().privateKeyPem);
        }
        service = std::make_unique<CustomerDisplayLanService>(
            store, std::unique_ptr<CustomerDisplayNetworkSource>(network), 0);
        service->setClock([this] { return fixedMicros ? *fixedMicros : protocolNowMicros() + shift * 1000000; });
    }

    void setTiming(const std::function<void(CustomerDisplayLanService::Timing &)> &change)
    {
        CustomerDisplayLanService::Timing timing;
        change(timing);
        service->setTiming(timing);
    }

    bool start()
    {
        posWait(service->start());
        return service->isRunning() && !service->lastError();
    }

    QJsonObject pairing() const
    {
        return QJsonDocument::fromJson(service->pairingData().value_or(QString()).toUtf8()).object();
    }
    QString token() const { return pairing().value(QStringLiteral("pairingToken")).toString(); }
    quint16 port() const { return service->boundPort(); }

    std::unique_ptr<DisplayTestClient> connect()
    {
        auto client = std::make_unique<DisplayTestClient>();
        client->clockShiftSeconds = shift;
        if (!client->connectTo(QStringLiteral("127.0.0.1"), port(), sharedMaterial().certificateFingerprint,
                               QStringLiteral("/customer-display")))
            return nullptr;
        return client;
    }

    // A display paired and left authenticated; its secret in `secret`.
    std::unique_ptr<DisplayTestClient> paired(int n, QString *secret = nullptr)
    {
        if (!service->pairingData())
            posWait(service->refreshPairingCode());
        auto client = connect();
        if (!client)
            return nullptr;
        const auto credential = client->pair(token(), displayDeviceId(n));
        if (!credential)
            return nullptr;
        if (secret)
            *secret = *credential;
        return client;
    }

    void moveClock(qint64 seconds) { shift += seconds; }
};


// For tests that run the whole app: a display server on loopback with a port
// of its own stands in for the machine's, as long as this lives.
struct InstalledLoopbackDisplays
{
    CustomerDisplayLanService service{std::make_shared<InMemorySecretStore>(),
                                      std::make_unique<LoopbackDisplayNetwork>(), 0};
    InstalledLoopbackDisplays() { CustomerDisplayLanService::setInstance(&service); }
    ~InstalledLoopbackDisplays() { CustomerDisplayLanService::setInstance(nullptr); }
};
