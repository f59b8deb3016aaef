#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "services/customer_display/customer_display_network.h"
#include "services/customer_display/customer_display_protocol.h"
#include "services/customer_display/customer_display_security_store.h"

class QSslServer;
class QSslSocket;
class QWebSocket;
class QWebSocketServer;
class PosTimeLimitSignal;
class SecretStore;

// One authenticated display, as the setup page lists it.
struct CustomerDisplayDevice
{
    QString deviceId;
    QString deviceName;
    QString remoteAddress;
    QDateTime connectedAt; // local time of authentication
};

// What the display broker tells the local-network displays. None of these
// fails to the caller.
class CustomerDisplayLanSink
{
public:
    virtual ~CustomerDisplayLanSink() = default;
    virtual QCoro::Task<void> start() = 0;
    virtual void showQr(double amount, const std::optional<QString> &merchant, const QString &orderId,
                        const QString &paymentSessionId, const QString &qrData,
                        const std::optional<QString> &restaurantLogoUrl,
                        const std::optional<QString> &restaurantName, int timeoutSeconds) = 0;
    virtual void clear(const QString &reason, const std::optional<QString> &paymentSessionId) = 0;
    virtual void paymentSuccess(const QString &orderId, const QString &paymentSessionId) = 0;
    virtual void paymentFailed(const QString &orderId, const QString &paymentSessionId) = 0;
    virtual void paymentExpired(const QString &orderId, const QString &paymentSessionId) = 0;
};

// The register's TLS WebSocket server for phones on the branch's network:
// pairing by a one-time QR token, admission by challenge and HMAC proof, and
// the one display message in force sent to every authenticated display.
class CustomerDisplayLanService : public QObject, public CustomerDisplayLanSink
{
    Q_OBJECT

public:
    static constexpr quint16 defaultPort = 8081;

    // Every limit of the server; tests shorten them.
    struct Timing
    {
        std::chrono::milliseconds authTimeout{10000};
        std::chrono::milliseconds headTimeout{10000}; // TLS handshake and request head
        std::chrono::milliseconds maintenanceInterval{10000};
        std::chrono::milliseconds pairingRenewal{120000};
        std::chrono::seconds pairingLifetime{120};
        std::chrono::seconds idleLimit{600};
        std::chrono::seconds pingInterval{20};
        std::chrono::seconds failureWindow{300};
        std::chrono::seconds blockDuration{300};
    };
    static constexpr int maxAuthenticated = 2;
    static constexpr int maxUnauthenticated = 3;
    static constexpr int maxPaired = 8;
    static constexpr int failuresBeforeBlock = 5;
    static constexpr int maxHeadBytes = 8192;

    CustomerDisplayLanService(std::shared_ptr<SecretStore> store,
                              std::unique_ptr<CustomerDisplayNetworkSource> network, quint16 port = defaultPort,
                              QObject *parent = nullptr);
    ~CustomerDisplayLanService() override;

    // The process-wide server: the installed one, else one on the machine's
    // interfaces, port 8081 and the shared secret store, made on first use.
    static CustomerDisplayLanService &instance();
    static void setInstance(CustomerDisplayLanService *service);

    // Microseconds since the epoch: message stamps carry microseconds.
    void setClock(std::function<qint64()> clockMicros) { this->clock = std::move(clockMicros); }
    void setTiming(const Timing &timing) { this->timing = timing; }

    // Never fails: a failure becomes lastError(). A second call while one
    // runs waits for it.
    QCoro::Task<void> start() override;
    QCoro::Task<void> restart();
    // Throws PosArgumentError("Unknown network interface") for an address not offered.
    QCoro::Task<void> selectConnection(QString address);
    QCoro::Task<void> refreshPairingCode();
    // Closes the display's connection; its credential stays paired.
    void disconnect(const QString &deviceId);

    void showQr(double amount, const std::optional<QString> &merchant, const QString &orderId,
                const QString &paymentSessionId, const QString &qrData,
                const std::optional<QString> &restaurantLogoUrl, const std::optional<QString> &restaurantName,
                int timeoutSeconds) override;
    void clear(const QString &reason, const std::optional<QString> &paymentSessionId = std::nullopt) override;
    void paymentSuccess(const QString &orderId, const QString &paymentSessionId) override;
    void paymentFailed(const QString &orderId, const QString &paymentSessionId) override;
    void paymentExpired(const QString &orderId, const QString &paymentSessionId) override;

    QList<CustomerDisplayDevice> devices() const { return connectedDevices; }
    QList<CustomerDisplayNetworkOption> connections() const { return networkOptions; }
    QStringList connectionOptions() const;
    std::optional<QString> pairingData() const;
    std::optional<QString> listenAddress() const { return address; }
    std::optional<QString> lastError() const { return error; }
    bool isRunning() const;
    quint16 boundPort() const;
    PairedDisplayMap pairedDisplays() const { return paired; }
    // The message in force with its "type" first, or none.
    std::optional<OrderedJson> currentDisplay() const { return display; }
    std::optional<QString> activePaymentSessionId() const { return activeSession; }

signals:
    void changed();

private:
    struct Session
    {
        QString connectionId;
        QPointer<QWebSocket> socket;
        QString remoteAddress;
        QDateTime lastSeenAt;
        QDateTime lastPingAt;
        QPointer<QTimer> authTimer;
        bool authenticated = false;
        qint64 lastSequence = 0;
        std::optional<QString> deviceId;
        std::optional<QString> clientNonce;
        std::optional<QString> serverNonce;
        std::optional<QString> challengeTimestamp;
        bool pairing = false; // a credential is being written for it
        bool timedOutWhilePairing = false;
    };
    struct FailureState
    {
        int count = 0;
        QDateTime firstFailureAt;
        std::optional<QDateTime> blockedUntil;
    };
    struct PairingToken
    {
        QString token;
        QString hash;
        QDateTime expiresAt;
    };

    QDateTime now() const;
    qint64 nowMicros() const;
    QCoro::Task<void> runStart();
    void stop();
    void issuePairingToken();
    void usePairingToken();
    void acceptPending();
    void watchHead(QSslSocket *socket);
    void checkHead(QSslSocket *socket);
    void reject(QSslSocket *socket, int status);
    void acceptWebSocket();
    Session *session(const QString &connectionId);
    void handleText(const QString &connectionId, const QString &text);
    void handleBinary(const QString &connectionId);
    QCoro::Task<void> handlePairRequest(QString connectionId, QJsonObject message);
    void handleAuthHello(Session &session, const QJsonObject &message);
    void handleAuthResponse(Session &session, const QJsonObject &message);
    void authenticateSession(Session &session, const PairedDisplayCredential &credential);
    // By value: callers pass ids that live in the session these erase.
    void authenticationFailed(QString connectionId, const QString &reason);
    void closeSession(QString connectionId, const QString &reason, int code = 1008);
    void removeSession(QString connectionId);
    void removeDevice(const QString &deviceId);
    void recordFailure(const QString &remoteAddress);
    bool isBlocked(const QString &remoteAddress) const;
    bool admitsAnother() const;
    void authTimedOut(const QString &connectionId);
    void maintenance();
    void send(QWebSocket *socket, const QString &type, const OrderedJson &payload);
    std::optional<PairedDisplayCredential> credentialFor(const QString &deviceId) const;
    void restoreToken(const PairingToken &claimed);

    void broadcastCurrentDisplay();
    void sendApplication(QWebSocket *socket, const OrderedJson &message);
    void sendCurrentDisplay(QWebSocket *socket);
    void showTerminalState(const QString &orderId, const QString &paymentSessionId, const QString &type,
                           bool release);
    OrderedJson withBranding(OrderedJson message) const;

    CustomerDisplaySecurityStore securityStore;
    std::unique_ptr<CustomerDisplayNetworkSource> network;
    quint16 port;
    std::function<qint64()> clock;
    Timing timing;

    std::map<QString, Session> sessions;
    QMap<QString, QString> deviceSockets; // device id → connection id
    QList<CustomerDisplayDevice> connectedDevices;
    QHash<QString, FailureState> failures;
    PairedDisplayMap paired;
    QPointer<QSslServer> server;
    QPointer<QWebSocketServer> upgrader;
    QTimer pairingTimer;
    QTimer maintenanceTimer;
    std::optional<QString> address;
    QList<CustomerDisplayNetworkOption> networkOptions;
    std::optional<QString> error;
    std::optional<CustomerDisplayTlsMaterial> tlsMaterial;
    std::optional<QString> currentPairingToken;
    std::optional<QString> pairingTokenHash;
    std::optional<QDateTime> pairingExpiresAt;
    bool pairingTokenUsed = true;
    std::shared_ptr<PosTimeLimitSignal> startInFlight;
    qint64 outboundSequence = 0; // never reset, not even by a restart

    // The display message in force (kept across restarts).
    std::optional<OrderedJson> display;
    OrderedJson branding;
    std::optional<QString> activeSession;
};
