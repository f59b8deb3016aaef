/*
 * Runs the TLS WebSocket server on the register that customer displays pair with and connect to. A
 * connection passes from the TLS server through checkHead to the WebSocket upgrade, becomes a
 * Session, and then either pairs with the one-time token or answers a challenge using its stored
 * credential; both ways end in authenticateSession. sessions is keyed by connection id, while
 * deviceSockets says which connection currently owns a device, so a reconnect can replace an older
 * connection. Failures are counted per remote address and lead to a timed block. Closing a
 * connection can erase its Session, so code looks it up again by id after a wait or a send.
 */
#include "services/customer_display/customer_display_lan_service.h"

#include <QCoroSignal>
#include <QJsonDocument>
#include <QMutex>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QSysInfo>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>

#include "services/customer_display/customer_display_protocol.h"
#include "services/pos_time_limit.h"
#include "services/secret_store.h"
#include "utils/pos_errors.h"

namespace {

QMutex instanceMutex;
// A QPointer, so that once an installed service is destroyed, instance() goes back to the
// fallback.
QPointer<CustomerDisplayLanService> installedService;

// Far above the protocol's limit, so that an oversized message reaches the
// server's own check (1008, counted against the address); beyond this the
// WebSocket layer refuses it unread (1009), counted all the same, so no peer
// makes the register buffer more than this.
constexpr quint64 transportMessageLimit = 1024 * 1024;


QString hostName()
{
    return QSysInfo::machineHostName();
}

QByteArray statusLine(int status)
{
    switch (status) {
    case 403:
        return "403 Forbidden";
    case 429:
        return "429 Too Many Requests";
    case 503:
        return "503 Service Unavailable";
    default:
        return QByteArray::number(status);
    }
}

} // namespace

CustomerDisplayLanService::CustomerDisplayLanService(std::shared_ptr<SecretStore> store,
                                                     std::unique_ptr<CustomerDisplayNetworkSource> network,
                                                     quint16 port, QObject *parent)
    : QObject(parent), securityStore(std::move(store)), network(std::move(network)), port(port)
{
    // Each firing issues a new token, which starts the timer again, so the code on the page keeps
    // renewing itself until it is used or the server stops.
    pairingTimer.setSingleShot(true);
    connect(&pairingTimer, &QTimer::timeout, this, [this] {
        if (server && !pairingTokenUsed) {
            issuePairingToken();
            emit changed();
        }
    });
    connect(&maintenanceTimer, &QTimer::timeout, this, &CustomerDisplayLanService::maintenance);
}

CustomerDisplayLanService::~CustomerDisplayLanService()
{
    stop();
}

CustomerDisplayLanService &CustomerDisplayLanService::instance()
{
    QMutexLocker lock(&instanceMutex);
    if (installedService)
        return *installedService;
    // Lives for the whole process, like the displays paired with it.
    static CustomerDisplayLanService *fallback = new CustomerDisplayLanService(
        SecretStore::shared(), std::make_unique<SystemCustomerDisplayNetworkSource>(), defaultPort);
    return *fallback;
}

void CustomerDisplayLanService::setInstance(CustomerDisplayLanService *service)
{
    QMutexLocker lock(&instanceMutex);
    installedService = service;
}

qint64 CustomerDisplayLanService::nowMicros() const
{
    return clock ? clock() : protocolNowMicros();
}

// Drops the microseconds: 1500999 becomes 1500 ms. The sequence of a message is checked against
// the full microsecond value instead.
QDateTime CustomerDisplayLanService::now() const
{
    return QDateTime::fromMSecsSinceEpoch(nowMicros() / 1000, Qt::UTC);
}

bool CustomerDisplayLanService::isRunning() const
{
    return !server.isNull();
}

quint16 CustomerDisplayLanService::boundPort() const
{
    return server ? server->serverPort() : 0;
}

QStringList CustomerDisplayLanService::connectionOptions() const
{
    QStringList labels;
    for (const CustomerDisplayNetworkOption &option : networkOptions)
        labels.append(displayConnectionOptionLabel(option));
    return labels;
}

// Gives the text for pairing, or nothing while the server is down or the token is used or out of
// date. It carries the certificate fingerprint, by which a display can recognise this server
// before it trusts the connection.
std::optional<QString> CustomerDisplayLanService::pairingData() const
{
    if (!server || !address || !tlsMaterial || pairingTokenUsed || !currentPairingToken || !pairingExpiresAt
        || *pairingExpiresAt <= now())
        return std::nullopt;
    // Stays "lan" when the bound address is no longer among the options.
    QString transport = QStringLiteral("lan");
    for (const CustomerDisplayNetworkOption &option : networkOptions) {
        if (option.address == *address) {
            transport = option.transport;
            break;
        }
    }
    const OrderedJson payload{{QStringLiteral("type"), QString::fromLatin1(customer_display_protocol::pairingPayloadType)},
                              {QStringLiteral("version"), customer_display_protocol::version},
                              {QStringLiteral("host"), *address},
                              {QStringLiteral("port"), int(boundPort())},
                              {QStringLiteral("transport"), transport},
                              {QStringLiteral("pairingToken"), *currentPairingToken},
                              {QStringLiteral("expiresAt"), protocolTimestamp(*pairingExpiresAt)},
                              {QStringLiteral("certificateFingerprint"), tlsMaterial->certificateFingerprint}};
    return QString::fromUtf8(orderedJsonText(payload));
}

// --- start and stop ---------------------------------------------------------------

QCoro::Task<void> CustomerDisplayLanService::start()
{
    if (server)
        co_return;
    // A second caller waits for the first start and returns without its outcome; both find a
    // failure in error, not as an exception.
    if (startInFlight) {
        // The broker's start at launch and the page's start may meet: one
        // certificate, one store write, one bind.
        auto running = startInFlight;
        // Waiting for a signal that was already emitted would never end, so settled is looked at
        // first. The local shared pointer keeps the signal alive after startInFlight is reset.
        if (!running->settled)
            co_await qCoro(running.get(), &PosTimeLimitSignal::finished);
        co_return;
    }
    auto mine = std::make_shared<PosTimeLimitSignal>();
    startInFlight = mine;
    QPointer<CustomerDisplayLanService> self(this);
    QString failure;
    try {
        co_await runStart();
    } catch (const std::exception &e) {
        // Only the text is kept here; the clean-up follows after the catch, once it is known that
        // the service still exists.
        failure = QString::fromUtf8(e.what());
    }
    if (self) {
        if (!failure.isEmpty()) {
            // runStart may have failed halfway, so stop() brings the timers, the sockets and the
            // lists back to the stopped state before the error is shown.
            stop();
            error = QStringLiteral("Could not start secure customer display server: ") + failure;
        }
        startInFlight.reset();
        emit changed();
    }
    // Settled even if the service was destroyed during the start, so that a waiting caller still
    // gets to its end.
    mine->settle();
}

// Loads what the server needs, then binds it; any failure is thrown to start(). The service may be
// destroyed during each wait, so self is checked before a member is touched again.
QCoro::Task<void> CustomerDisplayLanService::runStart()
{
    QPointer<CustomerDisplayLanService> self(this);
    // Kept over a restart, so the fingerprint in the pairing data stays the same while the service
    // lives.
    if (!tlsMaterial) {
        CustomerDisplayTlsMaterial material = co_await securityStore.loadOrCreateTlsMaterial();
        if (!self)
            co_return;
        tlsMaterial = material;
    }
    PairedDisplayMap stored = co_await securityStore.loadPairedDevices();
    if (!self)
        co_return;
    paired = stored;
    QList<CustomerDisplayNetworkOption> options = co_await network->findOptions();
    if (!self)
        co_return;
    networkOptions = options;
    if (networkOptions.isEmpty())
        throw PosStateError(QStringLiteral("No private LAN, Wi-Fi, or USB tethering address found."));
    // A chosen address survives a restart as long as the network still offers it; otherwise the
    // first option takes its place.
    const bool stillOffered = address && std::any_of(networkOptions.begin(), networkOptions.end(),
                                                     [this](const auto &o) { return o.address == *address; });
    if (!stillOffered)
        address = networkOptions.first().address;

    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    const QSslCertificate certificate(tlsMaterial->certificatePem.toUtf8(), QSsl::Pem);
    const QSslKey key(tlsMaterial->privateKeyPem.toUtf8(), QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey);
    if (certificate.isNull() || key.isNull())
        throw PosStateError(QStringLiteral("The display certificate or key cannot be used."));
    configuration.setLocalCertificate(certificate);
    configuration.setPrivateKey(key);
    // In server mode this asks the peer for no certificate. Displays identify themselves later,
    // with the pairing token or with the proof of their credential.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);

    auto *bound = new QSslServer(this);
    bound->setSslConfiguration(configuration);
    bound->setHandshakeTimeout(int(timing.headTimeout.count()));
    // Starts the time limit as early as the TLS handshake; acceptPending sees the socket only once
    // that is complete.
    connect(bound, &QSslServer::startedEncryptionHandshake, this, [this](QSslSocket *socket) { watchHead(socket); });
    connect(bound, &QTcpServer::pendingConnectionAvailable, this, &CustomerDisplayLanService::acceptPending);
    // Binds to the selected address alone, not to every interface of the register.
    if (!bound->listen(QHostAddress(*address), port)) {
        // Copied before the delete, as the text belongs to the server object.
        const QString why = bound->errorString();
        delete bound;
        throw PosStateError(why);
    }
    // Set only after listen has succeeded, so isRunning() and boundPort() never speak of a server
    // that failed to bind.
    server = bound;
    // Never listens itself: checkHead hands it sockets that QSslServer has already encrypted,
    // which is why its own mode is NonSecureMode.
    auto *webSockets = new QWebSocketServer(QStringLiteral("KOVRA"), QWebSocketServer::NonSecureMode, this);
    webSockets->setHandshakeTimeout(timing.headTimeout);
    connect(webSockets, &QWebSocketServer::newConnection, this, &CustomerDisplayLanService::acceptWebSocket);
    upgrader = webSockets;

    issuePairingToken();
    maintenanceTimer.start(timing.maintenanceInterval);
    error.reset();
}

// Ends all connections but keeps the paired devices, the certificate and the chosen address, so a
// later start can go on with them. It does nothing harmful when the server is not running.
void CustomerDisplayLanService::stop()
{
    pairingTimer.stop();
    maintenanceTimer.stop();
    if (server) {
        server->close();
        server->deleteLater();
        server = nullptr;
    }
    if (upgrader) {
        upgrader->deleteLater();
        upgrader = nullptr;
    }
    // Emptied before any socket is closed: the disconnected handlers then find no session, so they
    // count no failure and remove no device.
    const auto open = std::exchange(sessions, {});
    for (const auto &[id, session] : open) {
        if (session.authTimer)
            session.authTimer->deleteLater();
        if (session.socket)
            session.socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("Server restart"));
    }
    deviceSockets.clear();
    connectedDevices.clear();
}

QCoro::Task<void> CustomerDisplayLanService::restart()
{
    stop();
    co_await start();
}

QCoro::Task<void> CustomerDisplayLanService::selectConnection(QString chosen)
{
    if (address && *address == chosen)
        co_return;
    const bool offered = std::any_of(networkOptions.begin(), networkOptions.end(),
                                     [&chosen](const auto &o) { return o.address == chosen; });
    if (!offered)
        throw PosArgumentError(QStringLiteral("Invalid argument (address): Unknown network interface"));
    // Set before the restart, because runStart binds to this address if it is still offered.
    address = chosen;
    co_await restart();
}

QCoro::Task<void> CustomerDisplayLanService::refreshPairingCode()
{
    QPointer<CustomerDisplayLanService> self(this);
    if (!server)
        co_await start();
    // start() reports a failure in error instead of throwing, so only server tells whether there
    // is something to pair with.
    if (!self || !server)
        co_return;
    issuePairingToken();
    emit changed();
}

// --- pairing token ----------------------------------------------------------------

void CustomerDisplayLanService::issuePairingToken()
{
    // Only one token is valid at a time: replacing the hash makes an earlier code useless at once,
    // even if its own expiry has not come.
    currentPairingToken = secureRandomBase64Url(32);
    pairingTokenHash = sha256Base64Url(*currentPairingToken);
    pairingExpiresAt = now().addSecs(timing.pairingLifetime.count());
    pairingTokenUsed = false;
    pairingTimer.start(timing.pairingRenewal);
}

// Clears the token and its hash but leaves pairingExpiresAt, so pairingTokenUsed is what tells a
// used token from a current one.
void CustomerDisplayLanService::usePairingToken()
{
    pairingTokenUsed = true;
    currentPairingToken.reset();
    pairingTokenHash.reset();
    pairingTimer.stop();
}

void CustomerDisplayLanService::restoreToken(const PairingToken &claimed)
{
    // Given back only while no other token has taken its place.
    if (!server || !pairingTokenUsed || currentPairingToken || claimed.expiresAt <= now())
        return;
    currentPairingToken = claimed.token;
    pairingTokenHash = claimed.hash;
    // The original expiry comes back with it, so a failed pairing does not lengthen the token's
    // life; only the renewal timer starts afresh.
    pairingExpiresAt = claimed.expiresAt;
    pairingTokenUsed = false;
    pairingTimer.start(timing.pairingRenewal);
}

// --- before the upgrade -------------------------------------------------------------

void CustomerDisplayLanService::watchHead(QSslSocket *socket)
{
    // The handshake and the request head together get the head's time limit.
    socket->setReadBufferSize(maxHeadBytes);
    // A child of the socket, so it goes when the socket does. The name is how checkHead finds it
    // again to remove it after a good request.
    auto *limit = new QTimer(socket);
    limit->setObjectName(QStringLiteral("headLimit"));
    limit->setSingleShot(true);
    connect(limit, &QTimer::timeout, socket, [socket] { socket->abort(); });
    limit->start(timing.headTimeout);
}

void CustomerDisplayLanService::acceptPending()
{
    while (server && server->hasPendingConnections()) {
        auto *socket = qobject_cast<QSslSocket *>(server->nextPendingConnection());
        if (!socket)
            continue;
        socket->setParent(this);
        // Holds until the upgrade; checkHead takes this connection away when the WebSocket layer
        // becomes the owner.
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QIODevice::readyRead, this, [this, socket] { checkHead(socket); });
        // The head may have arrived before readyRead was connected, and no further signal would
        // then announce it.
        checkHead(socket);
    }
}

// Runs again on each arrival until the blank line that ends the head is there, then refuses the
// request or passes the socket on. Of the refusals, a blocked address and a full server add no
// failure; the others do.
void CustomerDisplayLanService::checkHead(QSslSocket *socket)
{
    // Peeked, not read: the WebSocket layer reads the same head for the upgrade.
    const QByteArray seen = socket->peek(maxHeadBytes + 1);
    const qsizetype end = seen.indexOf("\r\n\r\n");
    QString remote = socket->peerAddress().toString();
    if (remote.isEmpty())
        remote = QStringLiteral("unknown");
    if (end < 0) {
        // The read buffer holds at most maxHeadBytes, so a full buffer without the blank line
        // means that the head can never be completed.
        if (seen.size() >= maxHeadBytes) {
            recordFailure(remote);
            reject(socket, 403);
        }
        return;
    }
    // Split at the line feed, with trimmed() removing the carriage return: "Upgrade: websocket\r"
    // gives the key "upgrade" and the value "websocket". Names are put in lower case because HTTP
    // header names ignore case.
    const QList<QByteArray> lines = seen.left(end).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    const QByteArray target = requestLine.value(1);
    QHash<QByteArray, QByteArray> headers;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    if (isBlocked(remote))
        return reject(socket, 429);
    const qsizetype query = target.indexOf('?');
    if ((query < 0 ? target : target.left(query)) != customer_display_protocol::requestPath) {
        recordFailure(remote);
        return reject(socket, 403);
    }
    // The path alone was compared above; a query is refused even behind the right path.
    if (query >= 0) {
        recordFailure(remote);
        return reject(socket, 403);
    }
    const bool upgrade = requestLine.value(0) == "GET"
        && headers.value("upgrade").toLower() == "websocket"
        && headers.value("connection").toLower().contains("upgrade") && !headers.value("sec-websocket-key").isEmpty();
    if (!upgrade) {
        recordFailure(remote);
        return reject(socket, 403);
    }
    if (!admitsAnother())
        return reject(socket, 503);

    // Removes the readyRead handler, which would otherwise check WebSocket frames as if they were
    // a request head.
    socket->disconnect(this);
    // The WebSocket layer now owns the socket and decides when it is deleted.
    QObject::disconnect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    // Left in place, it would abort the upgraded connection when the head's time ran out.
    if (auto *limit = socket->findChild<QTimer *>(QStringLiteral("headLimit"), Qt::FindDirectChildrenOnly))
        limit->deleteLater();
    // Zero lifts the limit, since messages may be larger than a request head.
    socket->setReadBufferSize(0);
    if (upgrader)
        upgrader->handleConnection(socket);
    else
        socket->abort();
}

bool CustomerDisplayLanService::admitsAnother() const
{
    // Connections still waiting to authenticate have their own limit, so they cannot use up the
    // places of paired displays.
    const auto unauthenticated = std::count_if(sessions.begin(), sessions.end(),
                                               [](const auto &entry) { return !entry.second.authenticated; });
    if (unauthenticated >= maxUnauthenticated)
        return false;
    if (deviceSockets.size() < maxAuthenticated)
        return true;
    // A display whose connection died reconnects before its idle close: a
    // connection silent for longer than a ping and its answer no longer holds a place.
    const QDateTime silentSince = now().addSecs(-(timing.pingInterval.count() * 2 + 5));
    // With a ping interval of 20 s, for example, a connection last heard from more than 45 s ago
    // (2 * 20 + 5) gives up its place. authenticateSession closes it once the newcomer has proved
    // itself.
    return std::any_of(deviceSockets.begin(), deviceSockets.end(), [this, &silentSince](const QString &id) {
        const auto it = sessions.find(id);
        return it == sessions.end() || it->second.lastSeenAt < silentSince;
    });
}

void CustomerDisplayLanService::reject(QSslSocket *socket, int status)
{
    const QByteArray body = customer_display_protocol::rejectionBody;
    QByteArray response = "HTTP/1.1 " + statusLine(status) + "\r\n";
    response += "Content-Type: text/plain; charset=utf-8\r\n";
    response += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    response += "Connection: close\r\n\r\n";
    response += body;
    // Further bytes must not run checkHead again, which would answer twice and count a second
    // failure. The connection to deleteLater has the socket itself as receiver and stays.
    socket->disconnect(this);
    socket->write(response);
    // Closes only after the pending bytes are written; abort() would lose the answer.
    socket->disconnectFromHost();
}

// --- connections ----------------------------------------------------------------------

void CustomerDisplayLanService::acceptWebSocket()
{
    while (upgrader && upgrader->hasPendingConnections()) {
        QWebSocket *socket = upgrader->nextPendingConnection();
        if (!socket)
            continue;
        socket->setParent(this);
        socket->setMaxAllowedIncomingMessageSize(transportMessageLimit);
        socket->setMaxAllowedIncomingFrameSize(transportMessageLimit);
        connect(socket, &QWebSocket::disconnected, socket, &QObject::deleteLater);
        // The server may have been stopped while this upgrade was under way.
        if (!server) {
            socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("Server restart"));
            continue;
        }
        Session fresh;
        fresh.connectionId = secureRandomBase64Url(18);
        fresh.socket = socket;
        fresh.remoteAddress = socket->peerAddress().toString();
        if (fresh.remoteAddress.isEmpty())
            fresh.remoteAddress = QStringLiteral("unknown");
        fresh.lastSeenAt = fresh.lastPingAt = now();
        // The handlers below capture the id, not a pointer: the session may be gone when they run,
        // and a lookup then finds nothing.
        const QString id = fresh.connectionId;
        auto *timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, id] { authTimedOut(id); });
        fresh.authTimer = timer;
        sessions.emplace(id, fresh);
        timer->start(timing.authTimeout);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, id](const QString &text) { handleText(id, text); });
        connect(socket, &QWebSocket::binaryMessageReceived, this, [this, id] { handleBinary(id); });
        connect(socket, &QWebSocket::disconnected, this, [this, id, socket] {
            // A session still present here was not closed by closeSession, which removes it first.
            // So a "too much data" code counts against the peer only when the server's own
            // oversized send did not cause it.
            Session *s = session(id);
            if (s && socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData)
                recordFailure(s->remoteAddress);
            removeSession(id);
        });
    }
}

// The pointer holds only until the session is erased; look it up again after a wait, a send or a
// close.
CustomerDisplayLanService::Session *CustomerDisplayLanService::session(const QString &connectionId)
{
    const auto it = sessions.find(connectionId);
    return it == sessions.end() ? nullptr : &it->second;
}

void CustomerDisplayLanService::authTimedOut(const QString &connectionId)
{
    Session *s = session(connectionId);
    if (!s || s->authenticated)
        return;
    if (s->pairing) {
        // Its credential is being written: the pairing completes or undoes itself.
        s->timedOutWhilePairing = true;
        return;
    }
    recordFailure(s->remoteAddress);
    closeSession(connectionId, QStringLiteral("Authentication timeout"));
}

void CustomerDisplayLanService::handleBinary(const QString &connectionId)
{
    Session *s = session(connectionId);
    if (!s)
        return;
    recordFailure(s->remoteAddress);
    closeSession(connectionId, QStringLiteral("Invalid message size"));
}

void CustomerDisplayLanService::handleText(const QString &connectionId, const QString &text)
{
    Session *s = session(connectionId);
    if (!s)
        return;
    // Measured in UTF-8 bytes as on the wire, not in characters: "é" counts as 2.
    if (text.toUtf8().size() > customer_display_protocol::maxMessageBytes) {
        recordFailure(s->remoteAddress);
        return closeSession(connectionId, QStringLiteral("Invalid message size"));
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        recordFailure(s->remoteAddress);
        return closeSession(connectionId, QStringLiteral("Malformed message"));
    }
    const QJsonObject message = document.object();
    // One reading of the clock serves both the envelope check and lastSeenAt.
    const qint64 currentMicros = nowMicros();
    const QDateTime current = QDateTime::fromMSecsSinceEpoch(currentMicros / 1000, Qt::UTC);
    if (const auto invalid = validateProtocolEnvelope(message, s->lastSequence, currentMicros)) {
        recordFailure(s->remoteAddress);
        return closeSession(connectionId, *invalid);
    }
    // Stored only after the envelope has passed, so a refused message does not move the sequence
    // on.
    s->lastSequence = qint64(message.value(QStringLiteral("sequence")).toDouble());
    // Any valid message counts as a sign of life, whatever its type; the idle check and the place
    // limit both rely on this.
    s->lastSeenAt = current;
    const QString type = message.value(QStringLiteral("type")).toString();
    // The coroutine is not awaited: it runs up to its first wait within this call and finishes
    // later by itself, which is why it takes its arguments by value.
    if (type == QLatin1String("PAIR_REQUEST")) {
        handlePairRequest(connectionId, message);
    } else if (type == QLatin1String("AUTH_HELLO")) {
        handleAuthHello(*s, message);
    } else if (type == QLatin1String("AUTH_RESPONSE")) {
        handleAuthResponse(*s, message);
    } else if (!s->authenticated) {
        closeSession(connectionId, QStringLiteral("Authentication required"));
    }
}

// Returns a copy, which stays valid when the paired list is replaced.
std::optional<PairedDisplayCredential> CustomerDisplayLanService::credentialFor(const QString &deviceId) const
{
    for (const PairedDisplayCredential &credential : paired) {
        if (credential.deviceId == deviceId)
            return credential;
    }
    return std::nullopt;
}

// Checks the token and the identity, stores a new credential, and only then tells the display its
// secret. If the write fails or the display leaves meanwhile, the list and the token go back to
// what they were. The session must exist on entry.
QCoro::Task<void> CustomerDisplayLanService::handlePairRequest(QString connectionId, QJsonObject message)
{
    Session *s = session(connectionId);
    const QDateTime current = now();
    if (s->authenticated || s->pairing || pairingTokenUsed || !pairingExpiresAt || *pairingExpiresAt <= current) {
        authenticationFailed(connectionId, QStringLiteral("Pairing code expired or used"));
        co_return;
    }
    // Hashes of the tokens are compared, in constant time, so the duration does not show how much
    // of a guess was right.
    const QString offered = sha256Base64Url(protocolFieldText(message.value(QStringLiteral("pairingToken"))));
    if (!pairingTokenHash || !constantTimeStringEquals(offered, *pairingTokenHash)) {
        authenticationFailed(connectionId, QStringLiteral("Invalid pairing credential"));
        co_return;
    }
    const QString deviceId = protocolFieldText(message.value(QStringLiteral("deviceId"))).trimmed();
    const QString deviceName = protocolFieldText(message.value(QStringLiteral("deviceName"))).trimmed();
    if (!isProtocolIdentifier(deviceId) || deviceName.isEmpty() || deviceName.size() > 80) {
        authenticationFailed(connectionId, QStringLiteral("Invalid device identity"));
        co_return;
    }
    PairedDisplayCredential credential{deviceId, deviceName, secureRandomBase64Url(32), current};
    // Kept whole for undoing, because making room may also drop another display from the list.
    const PairedDisplayMap before = paired;
    PairedDisplayMap next = paired;
    const auto sameDevice = [&deviceId](const auto &c) { return c.deviceId == deviceId; };
    const bool pairedBefore = std::any_of(next.begin(), next.end(), sameDevice);
    // Only a new device needs room. The longest paired display that is not connected gives way: if
    // A (paired Monday) is connected and B (Tuesday) and C (Wednesday) are not, B goes. With all
    // of them connected the request fails.
    if (!pairedBefore && next.size() >= maxPaired) {
        auto oldest = next.end();
        for (auto it = next.begin(); it != next.end(); ++it) {
            if (deviceSockets.contains(it->deviceId))
                continue;
            if (oldest == next.end() || it->pairedAt < oldest->pairedAt)
                oldest = it;
        }
        if (oldest == next.end()) {
            authenticationFailed(connectionId, QStringLiteral("Paired-device limit reached"));
            co_return;
        }
        next.erase(oldest);
    }
    // Pairing again replaces the credential in place, so the device's former secret stops working
    // and no second entry appears.
    if (pairedBefore)
        *std::find_if(next.begin(), next.end(), sameDevice) = credential;
    else
        next.append(credential);

    // The token is claimed before the wait, so a second request with it fails at once.
    const PairingToken claimed{*currentPairingToken, *pairingTokenHash, *pairingExpiresAt};
    usePairingToken();
    paired = next;
    // While set, the timeout leaves the session alone, and another pairing request or an
    // AUTH_HELLO on it is refused.
    s->pairing = true;

    QPointer<CustomerDisplayLanService> self(this);
    bool saved = false;
    try {
        co_await securityStore.savePairedDevices(next);
        saved = true;
    } catch (const std::exception &) {
        saved = false;
    }
    if (!self)
        co_return;
    // The session may have been erased during the write, so the earlier pointer must not be used.
    s = session(connectionId);
    if (!saved) {
        paired = before;
        restoreToken(claimed);
        if (s) {
            s->pairing = false;
            authenticationFailed(connectionId, QStringLiteral("Could not secure device credential"));
        }
        co_return;
    }
    if (!s || !s->socket) {
        // The display went away during the write and never got its secret:
        // nothing of this pairing stays behind.
        paired = before;
        try {
            co_await securityStore.savePairedDevices(before);
        } catch (const std::exception &) {
        }
        if (self)
            restoreToken(claimed);
        co_return;
    }
    s->pairing = false;
    authenticateSession(*s, credential);
    // Taken before sending, because send closes and erases the session if the message is too
    // large; the check below covers that case.
    QWebSocket *socket = s->socket;
    send(socket, QStringLiteral("PAIR_ACCEPT"),
         {{QStringLiteral("deviceId"), credential.deviceId},
          {QStringLiteral("deviceCredential"), credential.secret},
          {QStringLiteral("server"), hostName()}});
    if (session(connectionId))
        sendCurrentDisplay(socket);
    emit changed();
}

void CustomerDisplayLanService::handleAuthHello(Session &s, const QJsonObject &message)
{
    // One challenge per connection: a second hello would replace the nonce that the running
    // challenge depends on.
    if (s.authenticated || s.serverNonce || s.pairing)
        return authenticationFailed(s.connectionId, QStringLiteral("Invalid authentication state"));
    const QString deviceId = protocolFieldText(message.value(QStringLiteral("deviceId"))).trimmed();
    const QString clientNonce = protocolFieldText(message.value(QStringLiteral("clientNonce")));
    if (!credentialFor(deviceId) || !isProtocolIdentifier(clientNonce))
        return authenticationFailed(s.connectionId, QStringLiteral("Unknown paired display"));
    // Remembered so that the response can be held against exactly what was sent here.
    s.deviceId = deviceId;
    s.clientNonce = clientNonce;
    s.serverNonce = secureRandomBase64Url(32);
    s.challengeTimestamp = protocolTimestamp(now());
    send(s.socket, QStringLiteral("AUTH_CHALLENGE"),
         {{QStringLiteral("deviceId"), deviceId},
          {QStringLiteral("clientNonce"), clientNonce},
          {QStringLiteral("serverNonce"), *s.serverNonce},
          {QStringLiteral("challengeTimestamp"), *s.challengeTimestamp}});
}

// Accepts the response only if it repeats all four challenge values and its proof matches the one
// computed here from them and the stored secret. The secret itself is not sent in this exchange.
void CustomerDisplayLanService::handleAuthResponse(Session &s, const QJsonObject &message)
{
    const auto echoed = [&message](const char *key, const std::optional<QString> &expected) {
        const QJsonValue value = message.value(QLatin1String(key));
        return expected && value.isString() && value.toString() == *expected;
    };
    // Looked up anew, so a credential that was replaced or dropped since the hello is judged by
    // its present state.
    const std::optional<PairedDisplayCredential> credential = s.deviceId ? credentialFor(*s.deviceId) : std::nullopt;
    if (s.authenticated || !s.deviceId || !s.clientNonce || !s.serverNonce || !s.challengeTimestamp || !credential
        || !echoed("deviceId", s.deviceId) || !echoed("clientNonce", s.clientNonce)
        || !echoed("serverNonce", s.serverNonce) || !echoed("challengeTimestamp", s.challengeTimestamp))
        return authenticationFailed(s.connectionId, QStringLiteral("Invalid authentication challenge"));
    const QString expected =
        createDeviceAuthProof(*s.challengeTimestamp, *s.clientNonce, *s.deviceId, credential->secret, *s.serverNonce);
    if (!constantTimeStringEquals(expected, protocolFieldText(message.value(QStringLiteral("proof")))))
        return authenticationFailed(s.connectionId, QStringLiteral("Authentication proof rejected"));
    const QString id = s.connectionId;
    authenticateSession(s, *credential);
    Session *now = session(id);
    if (!now)
        return;
    QWebSocket *socket = now->socket;
    send(socket, QStringLiteral("AUTH_OK"),
         {{QStringLiteral("deviceId"), credential->deviceId}, {QStringLiteral("server"), hostName()}});
    if (session(id))
        sendCurrentDisplay(socket);
}

// Makes this connection the owner of the device, for pairing and for a reconnect alike. An older
// connection of the same device is closed first, and the entry in connectedDevices is updated in
// place, so the page sees one device throughout.
void CustomerDisplayLanService::authenticateSession(Session &s, const PairedDisplayCredential &credential)
{
    const QString id = s.connectionId;
    const auto earlier = deviceSockets.constFind(credential.deviceId);
    if (earlier != deviceSockets.constEnd() && *earlier != id) {
        // Its older connection no longer owns the device: closing it removes nothing.
        const QString olderId = *earlier;
        deviceSockets.remove(credential.deviceId);
        closeSession(olderId, QStringLiteral("Reconnected"));
    }
    Session *current = session(id);
    if (!current)
        return;
    if (current->authTimer)
        current->authTimer->deleteLater();
    current->authTimer = nullptr;
    current->authenticated = true;
    current->deviceId = credential.deviceId;
    deviceSockets.insert(credential.deviceId, id);
    CustomerDisplayDevice device{credential.deviceId, credential.deviceName, current->remoteAddress,
                                 now().toLocalTime()};
    const auto listed = std::find_if(connectedDevices.begin(), connectedDevices.end(),
                                     [&credential](const auto &d) { return d.deviceId == credential.deviceId; });
    if (listed != connectedDevices.end())
        *listed = device;
    else
        connectedDevices.append(device);
    // A success wipes the address's earlier failures, so a few mistyped attempts do not add up
    // towards a block.
    failures.remove(current->remoteAddress);
    // Admitted past the limit because a silent connection was thought dead:
    // the limit of two stands again.
    if (deviceSockets.size() > maxAuthenticated) {
        const QDateTime silentSince = now().addSecs(-(timing.pingInterval.count() * 2 + 5));
        // closeSession changes deviceSockets, so the loop goes over a copy.
        const QMap<QString, QString> owners = deviceSockets;
        for (auto it = owners.begin(); it != owners.end(); ++it) {
            Session *other = session(it.value());
            if (it.value() != id && (!other || other->lastSeenAt < silentSince))
                closeSession(it.value(), QStringLiteral("Idle timeout"));
        }
    }
    emit changed();
}

// The id is taken by value because callers pass the session's own connectionId, which is destroyed
// with the session. The AUTH_ERROR message has one general text for every case; the particular
// reason goes into the close frame.
void CustomerDisplayLanService::authenticationFailed(QString connectionId, const QString &reason)
{
    Session *s = session(connectionId);
    if (!s)
        return;
    recordFailure(s->remoteAddress);
    send(s->socket, QStringLiteral("AUTH_ERROR"), {{QStringLiteral("message"), QStringLiteral("Authentication failed.")}});
    closeSession(connectionId, reason);
}

// Removes the session before closing the socket, so the disconnected handler finds nothing left to
// do. The id is a copy, since it may come from the session or from deviceSockets, both changed
// here.
void CustomerDisplayLanService::closeSession(QString connectionId, const QString &reason, int code)
{
    Session *s = session(connectionId);
    if (!s)
        return;
    if (s->authTimer)
        s->authTimer->deleteLater();
    s->authTimer = nullptr;
    QPointer<QWebSocket> socket = s->socket;
    removeSession(connectionId);
    if (socket)
        socket->close(QWebSocketProtocol::CloseCode(code), reason);
}

void CustomerDisplayLanService::removeSession(QString connectionId)
{
    const auto it = sessions.find(connectionId);
    if (it == sessions.end())
        return;
    const Session gone = it->second;
    sessions.erase(it);
    if (gone.authTimer)
        gone.authTimer->deleteLater();
    // Only the owning connection takes the device with it. If a device moved from connection 1 to
    // 2, the end of 1 finds 2 in deviceSockets and leaves the device listed.
    if (gone.deviceId && deviceSockets.value(*gone.deviceId) == connectionId) {
        deviceSockets.remove(*gone.deviceId);
        removeDevice(*gone.deviceId);
    }
}

void CustomerDisplayLanService::removeDevice(const QString &deviceId)
{
    const auto removed = connectedDevices.removeIf([&deviceId](const auto &d) { return d.deviceId == deviceId; });
    if (removed == 0)
        return;
    // The last display is gone and its token is spent, so a new one is issued to let a display
    // pair without a restart.
    if (connectedDevices.isEmpty() && server && pairingTokenUsed)
        issuePairingToken();
    emit changed();
}

// Ends the connection but keeps the pairing: the credential stays in paired, so the display can
// authenticate again. The name hides QObject's own disconnect, so that one has to be called with
// its class name.
void CustomerDisplayLanService::disconnect(const QString &deviceId)
{
    const auto owner = deviceSockets.constFind(deviceId);
    if (owner != deviceSockets.constEnd()) {
        closeSession(*owner, QStringLiteral("Disconnected"), QWebSocketProtocol::CloseCodeNormal);
        return;
    }
    removeDevice(deviceId);
}

// --- failures and upkeep ----------------------------------------------------------------

bool CustomerDisplayLanService::isBlocked(const QString &remoteAddress) const
{
    const auto it = failures.constFind(remoteAddress);
    return it != failures.constEnd() && it->blockedUntil && *it->blockedUntil > now();
}

// Counts failures within a window that starts at the first one. With a limit of 5, a 60 s window
// and failures every 10 s from 0, the one at 40 s starts a block; another at 50 s is still in the
// window and moves the block's end 10 s later. Once window and block are both over, the count
// starts again at 1.
void CustomerDisplayLanService::recordFailure(const QString &remoteAddress)
{
    const QDateTime current = now();
    FailureState state = failures.value(remoteAddress);
    const bool inWindow =
        state.count > 0 && state.firstFailureAt.secsTo(current) <= timing.failureWindow.count();
    if (state.blockedUntil && *state.blockedUntil > current && !inWindow) {
        // A block lasts its time: a failure after the window neither starts
        // a new window nor lifts the block early.
        ++state.count;
        failures.insert(remoteAddress, state);
        return;
    }
    if (inWindow) {
        ++state.count;
    } else {
        state.count = 1;
        state.firstFailureAt = current;
    }
    state.blockedUntil.reset();
    if (state.count >= failuresBeforeBlock)
        state.blockedUntil = current.addSecs(timing.blockDuration.count());
    failures.insert(remoteAddress, state);
}

void CustomerDisplayLanService::maintenance()
{
    const QDateTime current = now();
    // The ids are copied first, because closing or pinging a session can erase it from the map
    // being walked.
    QStringList ids;
    for (const auto &entry : sessions)
        ids.append(entry.first);
    for (const QString &id : ids) {
        Session *s = session(id);
        if (!s)
            continue;
        // Applies to sessions that are not authenticated as well; only authenticated ones get a
        // ping.
        if (s->lastSeenAt.secsTo(current) > timing.idleLimit.count()) {
            closeSession(id, QStringLiteral("Idle timeout"));
        } else if (s->authenticated && s->lastPingAt.secsTo(current) >= timing.pingInterval.count()) {
            // Written before the send, which may erase the session.
            s->lastPingAt = current;
            send(s->socket, QStringLiteral("PING"), {});
        }
    }
    // After its block an address starts from zero. Entries without a block stay, as their count
    // may still be running.
    failures.removeIf([&current](const auto &entry) {
        return entry.value().blockedUntil && *entry.value().blockedUntil <= current;
    });
}

void CustomerDisplayLanService::send(QWebSocket *socket, const QString &type, const OrderedJson &payload)
{
    // One sequence for all connections, raised even if nothing is sent: a single display sees
    // rising numbers with gaps.
    ++outboundSequence;
    if (!socket)
        return;
    const QByteArray text = orderedJsonText(protocolEnvelope(payload, outboundSequence, type, now()));
    if (text.size() > customer_display_protocol::maxMessageBytes) {
        // The session is found by its socket so that closeSession can also clear its device and
        // timer; closing the socket alone is left for one that has no session.
        for (const auto &[key, s] : sessions) {
            if (s.socket == socket) {
                const QString id = key; // the key dies with the session
                closeSession(id, QStringLiteral("Message too large"), QWebSocketProtocol::CloseCodeTooMuchData);
                return;
            }
        }
        socket->close(QWebSocketProtocol::CloseCodeTooMuchData, QStringLiteral("Message too large"));
        return;
    }
    socket->sendTextMessage(QString::fromUtf8(text));
}
