/*
 * Plays the display's side of a connection in tests: it opens a TLS WebSocket, parses incoming
 * text frames into `received` and answers questions about them by polling. The handlers set up in
 * the constructor fill `received`, `closed` and `pinMismatch`, and the waiting methods read them,
 * so results appear while Qt events are processed. Pairing and authentication are built from send
 * and waitFor on a connection that connectTo has opened. A separate helper sends one raw HTTP
 * request over TLS, with no WebSocket involved.
 */
#include "support/display_test_client.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QSslSocket>
#include <QWebSocket>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

namespace {

constexpr int waitMs = 20000;

bool pinned(const QSslCertificate &certificate, const QString &fingerprint)
{
    // toHex gives lowercase digits without separators and the comparison is exact, so the
    // fingerprint must be written the same way.
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex()) == fingerprint;
}

} // namespace

DisplayTestClient::DisplayTestClient(QObject *parent)
    : QObject(parent), socket(new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this))
{
    // The decision has to be made inside this handler: unless the errors are ignored here, the
    // socket gives up the handshake.
    connect(socket, &QWebSocket::sslErrors, this, [this](const QList<QSslError> &) {
        if (pinned(socket->sslConfiguration().peerCertificate(), pinnedFingerprint))
            socket->ignoreSslErrors();
        else
            pinMismatch = true;
    });
    connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
        received.append(QJsonDocument::fromJson(text.toUtf8()).object());
    });
    connect(socket, &QWebSocket::disconnected, this, [this] {
        closed = true;
        closeCode = socket->closeCode();
        closeReason = socket->closeReason();
    });
}

bool DisplayTestClient::connectTo(const QString &pairingData)
{
    const QJsonObject payload = QJsonDocument::fromJson(pairingData.toUtf8()).object();
    return connectTo(payload.value(QStringLiteral("host")).toString(),
                     quint16(payload.value(QStringLiteral("port")).toInt()),
                     payload.value(QStringLiteral("certificateFingerprint")).toString(),
                     QStringLiteral("/customer-display"));
}

bool DisplayTestClient::connectTo(const QString &host, quint16 port, const QString &fingerprint, const QString &path)
{
    // Set before open, because the sslErrors handler compares against it during the handshake.
    pinnedFingerprint = fingerprint;
    QSignalSpy connected(socket, &QWebSocket::connected);
    socket->open(QUrl(QStringLiteral("wss://%1:%2%3").arg(host).arg(port).arg(path)));
    // wait sees just a signal emitted while it runs; the count covers one that came earlier. A
    // refused connection or a wrong pin doesn't end the wait early, so false takes the full 20
    // seconds.
    return connected.wait(waitMs) || connected.count() > 0;
}

void DisplayTestClient::sendText(const QString &text)
{
    socket->sendTextMessage(text);
}

void DisplayTestClient::sendBinary(const QByteArray &bytes)
{
    socket->sendBinaryMessage(bytes);
}

void DisplayTestClient::abort()
{
    socket->abort();
}

void DisplayTestClient::send(const QString &type, const OrderedJson &fields)
{
    // The first message gets sequence 1. The shift keeps timestamps in step with a server clock
    // that a test moved: 3600 dates the message one hour ahead.
    sendWith(type, fields, ++sequence, protocolTimestamp(QDateTime::currentDateTimeUtc().addSecs(clockShiftSeconds)));
}

void DisplayTestClient::sendWith(const QString &type, const OrderedJson &fields, qint64 seq, const QString &timestamp)
{
    // The four common fields come first and the caller's follow. `sequence` isn't touched here, so
    // a test can repeat or skip a number without changing what the next send uses.
    OrderedJson message{{QStringLiteral("version"), 2},
                        {QStringLiteral("type"), type},
                        {QStringLiteral("sequence"), seq},
                        {QStringLiteral("timestamp"), timestamp}};
    message.append(fields);
    socket->sendTextMessage(QString::fromUtf8(orderedJsonText(message)));
}

std::optional<QJsonObject> DisplayTestClient::waitFor(const QString &type)
{
    // Each call searches from the start of `received`, so a message that came before the call is
    // found at once, and a second wait for the same type returns the same first message. Within
    // one call `seen` avoids rescanning.
    qsizetype seen = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < waitMs) {
        for (; seen < received.size(); ++seen) {
            if (received[seen].value(QStringLiteral("type")).toString() == type)
                return received[seen];
        }
        // Tested after the scan, so a message that arrived just before the close is still
        // returned.
        if (closed)
            return std::nullopt;
        QTest::qWait(5); // polled until it came or the time is up
    }
    return std::nullopt;
}

bool DisplayTestClient::waitClosed()
{
    QElapsedTimer clock;
    clock.start();
    while (!closed && clock.elapsed() < waitMs)
        QTest::qWait(5); // polled until it closed or the time is up
    return closed;
}

QStringList DisplayTestClient::types() const
{
    QStringList list;
    for (const QJsonObject &message : received)
        list.append(message.value(QStringLiteral("type")).toString());
    return list;
}

std::optional<QString> DisplayTestClient::pair(const QString &pairingToken, const QString &deviceId,
                                               const QString &deviceName)
{
    send(QStringLiteral("PAIR_REQUEST"), {{QStringLiteral("pairingToken"), pairingToken},
                                          {QStringLiteral("deviceId"), deviceId},
                                          {QStringLiteral("deviceName"), deviceName}});
    // Replies of other types are passed over, so a refusal shows as nullopt once the connection
    // closes or the time is up.
    const auto accepted = waitFor(QStringLiteral("PAIR_ACCEPT"));
    if (!accepted)
        return std::nullopt;
    return accepted->value(QStringLiteral("deviceCredential")).toString();
}

bool DisplayTestClient::authenticate(const QString &deviceId, const QString &secret)
{
    // A new nonce for each attempt; the same value must go into the hello, the response and the
    // proof.
    const QString clientNonce = QStringLiteral("client-nonce-") + secureRandomBase64Url(16);
    send(QStringLiteral("AUTH_HELLO"), {{QStringLiteral("deviceId"), deviceId},
                                        {QStringLiteral("clientNonce"), clientNonce}});
    const auto challenge = waitFor(QStringLiteral("AUTH_CHALLENGE"));
    if (!challenge)
        return false;
    // The nonce and the timestamp are sent back as the text received, because the proof is
    // computed from these same strings.
    const QString serverNonce = challenge->value(QStringLiteral("serverNonce")).toString();
    const QString at = challenge->value(QStringLiteral("challengeTimestamp")).toString();
    send(QStringLiteral("AUTH_RESPONSE"),
         {{QStringLiteral("deviceId"), deviceId},
          {QStringLiteral("clientNonce"), clientNonce},
          {QStringLiteral("serverNonce"), serverNonce},
          {QStringLiteral("challengeTimestamp"), at},
          {QStringLiteral("proof"), createDeviceAuthProof(at, clientNonce, deviceId, secret, serverNonce)}});
    return waitFor(QStringLiteral("AUTH_OK")).has_value();
}

QByteArray displayUpgradeRequest(const QByteArray &target)
{
    return "GET " + target
        + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
          "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
}

RawDisplayAnswer rawDisplayRequest(quint16 port, const QByteArray &request)
{
    // The server runs on this thread: wait through the event loop, never block.
    QSslSocket raw;
    raw.setPeerVerifyMode(QSslSocket::VerifyNone);
    QByteArray reply;
    bool done = false;
    // The request can be written only once the handshake is done. Reading then goes on until the
    // socket disconnects or fails, so an answer that leaves the connection open uses up the whole
    // wait.
    QObject::connect(&raw, &QSslSocket::encrypted, [&] { raw.write(request); });
    QObject::connect(&raw, &QIODevice::readyRead, [&] { reply += raw.readAll(); });
    QObject::connect(&raw, &QAbstractSocket::disconnected, [&] { done = true; });
    QObject::connect(&raw, &QAbstractSocket::errorOccurred, [&] { done = true; });
    raw.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < waitMs)
        QTest::qWait(5); // polled until done or the time is up
    reply += raw.readAll();
    RawDisplayAnswer answer;
    const qsizetype end = reply.indexOf("\r\n\r\n");
    // In "HTTP/1.1 404 Not Found" the three characters from index 9 are "404". An empty reply
    // gives status 0, and one without the blank line an empty body.
    answer.status = reply.mid(9, 3).toInt();
    answer.body = end < 0 ? QByteArray() : reply.mid(end + 4);
    return answer;
}
