#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoroTask>

#include <memory>

#include "services/customer_display/customer_display_tls_material.h"

class SecretStore;

// One paired display: the HMAC key of its proofs lives only here and in the display.
struct PairedDisplayCredential
{
    QString deviceId;
    QString deviceName;
    QString secret; // 32 random bytes, base64url
    QDateTime pairedAt; // UTC

    QJsonObject toJson() const;
    static PairedDisplayCredential fromJson(const QJsonObject &json);
};

// Paired displays in the order they were stored (device id → credential).
using PairedDisplayMap = QList<PairedDisplayCredential>;

// The display server's certificate, key and paired displays in the secret
// store. Reads that fail or time out raise PosStateError, never "missing".
class CustomerDisplaySecurityStore
{
public:
    static inline const QString certificateKey = QStringLiteral("customer_display_v2_tls_certificate");
    static inline const QString privateKeyKey = QStringLiteral("customer_display_v2_tls_private_key");
    static inline const QString pairedDevicesKey = QStringLiteral("customer_display_v2_paired_devices");

    explicit CustomerDisplaySecurityStore(std::shared_ptr<SecretStore> store);

    // The stored pair when both parse and match; otherwise new material made
    // on a worker thread, stored, and the paired displays forgotten.
    QCoro::Task<CustomerDisplayTlsMaterial> loadOrCreateTlsMaterial();
    QCoro::Task<PairedDisplayMap> loadPairedDevices();
    // Raises PosStateError when the store does not take it.
    QCoro::Task<void> savePairedDevices(PairedDisplayMap devices);

    std::shared_ptr<SecretStore> secretStore() const { return store; }

private:
    std::shared_ptr<SecretStore> store;
};

// Runs `generate` on a one-shot worker thread and hands its result back to
// the event loop (rethrowing its failure).
QCoro::Task<CustomerDisplayTlsMaterial> generateCustomerDisplayTlsMaterialOnWorker();
