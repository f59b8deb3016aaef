#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>

#include "services/offline/connectivity_service.h"

class OrderSyncService;

// Follows the service given as a plain object (QML hands context objects):
// holds it when it is a Service, forwards its signal as self's notify.
// False when it is the one already held.
template <typename Service, typename Self, typename Signal, typename Notify>
bool posFollowService(Self *self, QPointer<Service> &held, QMetaObject::Connection &slot, QObject *given,
                      Signal signal, Notify notify)
{
    auto *typed = qobject_cast<Service *>(given);
    if (held == typed)
        return false;
    held = typed;
    QObject::disconnect(slot);
    if (typed)
        slot = QObject::connect(typed, signal, self, notify);
    return true;
}

// What the offline chip and banner read of the two services.
struct PosOfflineInputs
{
    bool offline = false;
    bool syncing = false;
    qint64 unsent = 0;
    qint64 failed = 0;
    QString latestError;
};

// What they show; family is "orange", "red" or "blue"; mark is "spinner" or an icon name.
struct PosOfflineLook
{
    QString label;
    bool chipShown = false;
    QString family;
    QString mark;
    QString number;
    // The compact chip's text: the number, after the word "Offline" while offline.
    QString compactText;
    QString tooltip;
    bool bannerShown = false;
    bool bannerOffline = false;
    QString bannerText;
};

PosOfflineLook posOfflineLook(const PosOfflineInputs &in);

// The offline chip and banner over the reachability monitor and the offline uploader.
class PosOfflineStatusState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *connectivity READ connectivityObject WRITE setConnectivity NOTIFY changed)
    Q_PROPERTY(QObject *sync READ syncObject WRITE setSync NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(bool chipShown READ chipShown NOTIFY changed)
    Q_PROPERTY(QColor ink READ ink NOTIFY changed)
    Q_PROPERTY(QColor fill READ fill NOTIFY changed)
    Q_PROPERTY(QString mark READ mark NOTIFY changed)
    Q_PROPERTY(QString number READ number NOTIFY changed)
    Q_PROPERTY(QString compactText READ compactText NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)
    Q_PROPERTY(bool bannerShown READ bannerShown NOTIFY changed)
    Q_PROPERTY(QColor bannerColor READ bannerColor NOTIFY changed)
    Q_PROPERTY(QString bannerIcon READ bannerIcon NOTIFY changed)
    Q_PROPERTY(QString bannerText READ bannerText NOTIFY changed)
    Q_PROPERTY(bool bannerOffline READ bannerOffline NOTIFY changed)

public:
    explicit PosOfflineStatusState(QObject *parent = nullptr);

    QObject *connectivityObject() const;
    QObject *syncObject() const;
    void setConnectivity(QObject *service);
    void setSync(QObject *service);
    // The gallery's pictures: these readings instead of the services'.
    void setPreview(const PosOfflineInputs &inputs);

    PosOfflineInputs inputs() const;
    PosOfflineLook look() const { return posOfflineLook(inputs()); }
    QString label() const { return look().label; }
    bool chipShown() const { return look().chipShown; }
    QColor ink() const;
    QColor fill() const;
    QString mark() const { return look().mark; }
    QString number() const { return look().number; }
    QString compactText() const { return look().compactText; }
    QString tooltip() const { return look().tooltip; }
    bool bannerShown() const { return look().bannerShown; }
    QColor bannerColor() const;
    QString bannerIcon() const;
    QString bannerText() const { return look().bannerText; }
    bool bannerOffline() const { return look().bannerOffline; }

signals:
    void changed();

private:
    QPointer<ConnectivityService> m_connectivity;
    QPointer<OrderSyncService> m_sync;
    QMetaObject::Connection m_connectivityWatch, m_syncWatch;
    std::optional<PosOfflineInputs> m_preview;
};
