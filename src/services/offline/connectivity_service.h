#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

class PosApi;

namespace PosConnectivity {
Q_NAMESPACE
enum class ConnectionStatus { checking, online, offline };
Q_ENUM_NS(ConnectionStatus)
} // namespace PosConnectivity
using PosConnectivity::ConnectionStatus;

// A failure that only says the server could not be reached: the reachability
// monitor logs the change once, so pollers need not log it at every turn.
bool posIsUnreachableFailure(const std::exception &error);

// Decides whether the server can be reached: a health probe every 30 s, on
// every network change the platform reports and on request. Only probes
// decide: an online register turns offline at the second failed probe in a
// row, so one lost request never flips every screen to offline.
class ConnectivityService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(PosConnectivity::ConnectionStatus status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool inBackground READ inBackground WRITE setInBackground NOTIFY inBackgroundChanged)
    // For QML bindings: neither holds while the status is checking.
    Q_PROPERTY(bool offline READ isOffline NOTIFY statusChanged)
    Q_PROPERTY(bool online READ isOnline NOTIFY statusChanged)

public:
    static constexpr std::chrono::milliseconds defaultProbeInterval{30000};
    static constexpr std::chrono::milliseconds defaultProbeTimeout{5000};
    static constexpr auto healthPath = "/api/v1/health";

    explicit ConnectivityService(PosApi *api, QObject *parent = nullptr);
    ~ConnectivityService() override;

    ConnectionStatus status() const { return m_status; }
    bool isOffline() const { return m_status == ConnectionStatus::offline; }
    bool isOnline() const { return m_status == ConnectionStatus::online; }
    std::optional<QString> serverUrl() const { return m_serverUrl; }
    bool inBackground() const { return m_inBackground; }
    bool isDisposed() const { return m_disposed; }
    // True when the platform's network-change events are being followed.
    bool followsPlatformEvents() const { return !m_platformConnections.isEmpty(); }

    // Tests shorten these.
    void setProbeInterval(std::chrono::milliseconds interval);
    void setProbeTimeout(std::chrono::milliseconds timeout);
    std::chrono::milliseconds probeInterval() const { return m_probeInterval; }

    // Follows the platform's network events, probes once, then every interval.
    QCoro::Task<void> initialize();
    // One probe; calls made while one runs share its result. Never throws.
    QCoro::Task<bool> checkConnectivity();
    void updateServerUrl(const QString &serverUrl);
    // Resuming (false) probes at once.
    void setInBackground(bool inBackground);
    void dispose();

signals:
    void statusChanged(PosConnectivity::ConnectionStatus status);
    void inBackgroundChanged();

private:
    struct SharedProbe;

    QCoro::Task<bool> probeOnce();
    static QCoro::Task<bool> probeHealth(QPointer<PosApi> api, QString serverUrl,
                                         std::chrono::milliseconds timeout);
    void setStatus(ConnectionStatus status);
    void logStatus(ConnectionStatus status);
    void followPlatformEvents();
    void checkInBackground(); // for timers and events: never throws

    QPointer<PosApi> m_api;
    // What the log last said, so that a new address is named even when the status stays.
    std::optional<std::pair<ConnectionStatus, QString>> m_logged;
    ConnectionStatus m_status = ConnectionStatus::checking;
    std::optional<QString> m_serverUrl;
    bool m_inBackground = false;
    int m_failureCount = 0;
    bool m_disposed = false;
    std::shared_ptr<SharedProbe> m_probe;
    QTimer m_timer;
    QList<QMetaObject::Connection> m_platformConnections;
    std::chrono::milliseconds m_probeInterval = defaultProbeInterval;
    std::chrono::milliseconds m_probeTimeout = defaultProbeTimeout;
};
