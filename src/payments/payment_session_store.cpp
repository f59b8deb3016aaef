/*
 * Keeps payment sessions as one JSON list in a preference and carries entries it cannot parse
 * through a read and a rewrite. load sets those raw entries aside in unreadable, and saveAll
 * appends them to the sessions it is given, so load has to run on the same object before saveAll
 * for them to survive. Each call opens its own QSettings through the factory.
 */
#include "payments/payment_session_store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSettings>

#include "services/pos_storage.h"
#include "utils/pos_errors.h"

Q_LOGGING_CATEGORY(lcPaymentSessionStore, "kovra.payments.store")

PaymentSessionStore::PaymentSessionStore(SettingsFactory factory)
    : settings(factory ? std::move(factory) : SettingsFactory(&PosStorage::openPreferences))
{
}

PaymentSessionStore PaymentSessionStore::atPath(const QString &iniPath)
{
    // The path is captured by value because the factory runs later, when the caller's string may
    // be gone.
    return PaymentSessionStore([iniPath] { return std::make_unique<QSettings>(iniPath, QSettings::IniFormat); });
}

QList<PaymentSession> PaymentSessionStore::load()
{
    // Emptied first, so that two loads in a row do not hold the same entry twice.
    unreadable = QJsonArray();
    const std::unique_ptr<QSettings> prefs = settings();
    const QString text = prefs->value(storageKey).toString();
    if (text.isEmpty())
        return {};

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        qCWarning(lcPaymentSessionStore) << "PaymentSessionStore load failed: the stored value is not a JSON list";
        return {};
    }

    QList<PaymentSession> sessions;
    const QJsonArray entries = document.array();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonValue entry = entries.at(i);
        try {
            if (!entry.isObject())
                throw JsonFormatError(QStringLiteral("not an object"));
            sessions.append(PaymentSession::fromJson(entry.toObject()));
        } catch (const std::exception &failure) {
            qCWarning(lcPaymentSessionStore).noquote()
                << "PaymentSessionStore load skipped entry" << i << "-" << failure.what();
            unreadable.append(entry);
        }
    }
    return sessions;
}

void PaymentSessionStore::saveAll(const QList<PaymentSession> &sessions)
{
    QJsonArray entries;
    for (const PaymentSession &session : sessions)
        entries.append(session.toJson());
    // Unreadable entries go to the end: a stored list of A, broken, B becomes A, B, broken after
    // load and saveAll.
    for (const QJsonValue &entry : std::as_const(unreadable))
        entries.append(entry);

    const std::unique_ptr<QSettings> prefs = settings();
    prefs->setValue(storageKey, QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Compact)));
    // Writes now instead of at some later time, so the status checked below covers this save.
    prefs->sync();
    // A format error is about what was read before; only a failed write counts.
    if (prefs->status() == QSettings::AccessError) {
        qCWarning(lcPaymentSessionStore) << "PaymentSessionStore save failed:" << prefs->status();
        throw PosError(QStringLiteral("Payment sessions could not be saved."));
    }
}
