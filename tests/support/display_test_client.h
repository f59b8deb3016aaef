#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

#include "services/customer_display/customer_display_network.h"
#include "services/customer_display/customer_display_protocol.h"

class QWebSocket;

// The display server's addresses in tests: 127.0.0.1 alone, or nothing.
class LoopbackDisplayNetwork : public CustomerDisplayNetworkSource
{
public:
    QList<CustomerDisplayNetworkOption> options{{QStringLiteral("127.0.0.1"), QStringLiteral("lo-test"),
                                                 QStringLiteral("wifi")}};
    QCoro::Task<QList<CustomerDisplayNetworkOption>> findOptions() override
    {
        co_return QList<CustomerDisplayNetworkOption>(options); // a copy: co_return moves from a member
    }
};

// A display app over a real TLS WebSocket (QtWebSockets stays inside the
// .cpp, so tests compile without it): it accepts the server only when
// the certificate's SHA-256 matches the pinned fingerprint.
class DisplayTestClient : public QObject
{
    Q_OBJECT

public:
    explicit DisplayTestClient(QObject *parent = nullptr);

    // From the pairing payload: host, port and fingerprint.
    bool connectTo(const QString &pairingData);
    bool connectTo(const QString &host, quint16 port, const QString &fingerprint, const QString &path);

    // Next sequence and the current time unless given.
    void send(const QString &type, const OrderedJson &fields);
    void sendWith(const QString &type, const OrderedJson &fields, qint64 sequence, const QString &timestamp);
    void sendText(const QString &text);
    void sendBinary(const QByteArray &bytes);
    // Drops the connection without a close frame, like a phone leaving the network.
    void abort();

    // Waits for a message of that type; none when the connection closes first.
    std::optional<QJsonObject> waitFor(const QString &type);
    bool waitClosed();
    QStringList types() const;

    // Whole flows; false when the server answers otherwise.
    std::optional<QString> pair(const QString &pairingToken, const QString &deviceId,
                                const QString &deviceName = QStringLiteral("Counter phone"));
    bool authenticate(const QString &deviceId, const QString &secret);

    QWebSocket *socket;
    QList<QJsonObject> received;
    bool pinMismatch = false;
    bool closed = false;
    int closeCode = 0;
    QString closeReason;
    qint64 sequence = 0;
    QString pinnedFingerprint;
    qint64 clockShiftSeconds = 0; // follows a server whose clock was moved on
};

// One HTTP exchange over TLS before any upgrade: the status and the body.
struct RawDisplayAnswer
{
    int status = 0;
    QByteArray body;
};
RawDisplayAnswer rawDisplayRequest(quint16 port, const QByteArray &request);
QByteArray displayUpgradeRequest(const QByteArray &target);
