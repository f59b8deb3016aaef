#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// Version 2 of the wire protocol between the register and its local-network
// customer displays: envelopes, validation, tokens and the device proof.
namespace customer_display_protocol {

inline constexpr int version = 2;
inline constexpr int maxMessageBytes = 16384;
// The longest QR text a payment message may carry: the envelope and the
// message's other members, their texts shortened, fit in the rest.
inline constexpr int maxQrDataBytes = maxMessageBytes - 2048;
inline constexpr qint64 timestampToleranceMicros = 120LL * 1000 * 1000;
inline constexpr char requestPath[] = "/customer-display";
inline constexpr char rejectionBody[] = "Secure customer display connection rejected.";
inline constexpr char pairingPayloadType[] = "KOVRA_CUSTOMER_DISPLAY";
// Shared with the display app; the same on every register.
inline constexpr char proofLabel[] = "KOVRA_CUSTOMER_DISPLAY_AUTH_V2";

} // namespace customer_display_protocol

// A JSON object whose member order is kept as written; displays and the
// pairing QR read members in a fixed order, which QJsonObject would sort.
using OrderedJson = QList<QPair<QString, QJsonValue>>;

QByteArray orderedJsonText(const OrderedJson &object);
OrderedJson orderedJsonFrom(const QJsonObject &object);
std::optional<QJsonValue> orderedJsonValue(const OrderedJson &object, const QString &key);

// A member read as text: numbers and booleans in their text form, anything else empty.
QString protocolFieldText(const QJsonValue &value);

// UTC, three fraction digits (six when the microseconds are not zero), "Z".
QString protocolTimestamp(const QDateTime &time);
// Any ISO-8601 date-time; no zone means local time. Microseconds since the epoch.
std::optional<qint64> parseProtocolTimestampMicros(const QString &text);
// 20 to 128 of A-Z, a-z, 0-9, "_" and "-".
bool isProtocolIdentifier(const QString &text);
// The system clock in microseconds since the epoch: stamps carry microseconds.
qint64 protocolNowMicros();

// Version 2, the type, the sequence, the time, then the payload's members.
OrderedJson protocolEnvelope(const OrderedJson &payload, qint64 sequence, const QString &type,
                             const QDateTime &now = QDateTime::currentDateTimeUtc());
// The first validation error of a display's message, or none.
std::optional<QString> validateProtocolEnvelope(const QJsonObject &message, qint64 lastSequence,
                                                qint64 nowMicros);
std::optional<QString> validateProtocolEnvelope(const QJsonObject &message, qint64 lastSequence);

// `bytes` (at least 16) secure random bytes as base64url without padding.
QString secureRandomBase64Url(int bytes);
QString sha256Base64Url(const QString &text);
// Runs over the longer of the two texts whatever it finds on the way.
bool constantTimeStringEquals(const QString &a, const QString &b);
QString createDeviceAuthProof(const QString &challengeTimestamp, const QString &clientNonce,
                              const QString &deviceId, const QString &secret, const QString &serverNonce);
