#pragma once

#include <QJsonArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

#include "payments/payment_session.h"

class QSettings;

// Reads and writes the device-wide list of payment sessions: one preference
// holding a JSON list of session objects.
class PaymentSessionStore
{
public:
    using SettingsFactory = std::function<std::unique_ptr<QSettings>()>;

    // Without a factory the device's preference file is used.
    explicit PaymentSessionStore(SettingsFactory settings = {});
    // An INI file at the given path (tests).
    static PaymentSessionStore atPath(const QString &iniPath);

    // The readable sessions in stored order. An entry that cannot be read is
    // logged and skipped, never the whole list; it is kept as it stands and
    // written back by saveAll, so nothing is lost to a reader that is older or
    // stricter than the writer.
    QList<PaymentSession> load();

    // Replaces the stored list. Throws PosError when the preference file
    // cannot be written.
    void saveAll(const QList<PaymentSession> &sessions);

    static inline const QString storageKey = QStringLiteral("pending_payment_sessions_v1");

private:
    SettingsFactory settings;
    QJsonArray unreadable; // raw entries of the last load that could not be read
};
