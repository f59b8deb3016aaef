/*
 * Builds and checks the messages exchanged with customer displays, and makes the random tokens,
 * hashes and proofs that go with them. An outgoing message starts as an OrderedJson payload, gets
 * its four leading members in protocolEnvelope and becomes bytes in orderedJsonText, which keeps
 * the order as written. An incoming one goes through validateProtocolEnvelope, which relies on the
 * timestamp parser and the clock in microseconds. The functions keep no state between calls, so
 * the caller has to remember the last accepted sequence and pass it in.
 */
#include "services/customer_display/customer_display_protocol.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>

#include <chrono>
#include <cmath>

#include "utils/json_utils.h"
#include "utils/pos_errors.h"

namespace {

// The URL alphabet without "=" keeps tokens, hashes and proofs within the characters
// isProtocolIdentifier accepts.
constexpr auto base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray jsonValueText(const QJsonValue &value)
{
    // A value alone is not a document: wrap it in an array and take the brackets off.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return text.mid(1, text.size() - 2);
}

// What a display may send; validateProtocolEnvelope turns down every other type, so a new incoming
// message has to be added here first.
const QStringList &acceptedTypes()
{
    static const QStringList types{QStringLiteral("PAIR_REQUEST"), QStringLiteral("AUTH_HELLO"),
                                   QStringLiteral("AUTH_RESPONSE"), QStringLiteral("PONG")};
    return types;
}

} // namespace

// Keys go through jsonValueText as well, so quotes and control characters in them are escaped. An
// empty list gives "{}", and a key listed twice is written twice.
QByteArray orderedJsonText(const OrderedJson &object)
{
    QByteArray text = "{";
    bool first = true;
    for (const auto &[key, value] : object) {
        if (!first)
            text += ',';
        first = false;
        text += jsonValueText(key);
        text += ':';
        text += jsonValueText(value);
    }
    text += '}';
    return text;
}

// QJsonObject iterates in key order, so the result is sorted by key and not in the order of the
// text it was parsed from.
OrderedJson orderedJsonFrom(const QJsonObject &object)
{
    OrderedJson ordered;
    for (auto it = object.begin(); it != object.end(); ++it)
        ordered.append({it.key(), it.value()});
    return ordered;
}

// The first member of that name wins. A member holding JSON null is returned as a value; only a
// missing one gives nullopt.
std::optional<QJsonValue> orderedJsonValue(const OrderedJson &object, const QString &key)
{
    for (const auto &[name, value] : object) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

QString protocolFieldText(const QJsonValue &value)
{
    if (value.isString() || value.isDouble() || value.isBool())
        return json::textFormOr(value);
    return {};
}

QString protocolTimestamp(const QDateTime &time)
{
    // The "Z" is appended as plain text, so the conversion to UTC has to come first or a local
    // time would be labelled as UTC.
    const QDateTime utc = time.toUTC();
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

std::optional<qint64> parseProtocolTimestampMicros(const QString &text)
{
    // Groups 1 to 5 are the date, hour and minute, 6 the optional seconds, 7 the fraction and 8
    // the zone.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})[Tt ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d+))?)?([Zz]|[+-]\d{2}(?::?\d{2})?)?$)"));
    const QRegularExpressionMatch m = pattern.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    // The pattern checks digits only; QDate and QTime reject values such as 2024-02-30 or 25:00.
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(),
                     m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    const QString zone = m.captured(8);
    QDateTime moment;
    if (zone.isEmpty()) {
        moment = QDateTime(date, time, Qt::LocalTime);
    } else if (zone.compare(QLatin1String("Z"), Qt::CaseInsensitive) == 0) {
        moment = QDateTime(date, time, Qt::UTC);
    } else {
        // "+05:30" becomes "0530", so 5 * 3600 + 30 * 60 = 19800 seconds; "+05" has no minute
        // digits and gives 18000. A leading "-" turns the sign.
        QString digits = zone.mid(1);
        digits.remove(QLatin1Char(':'));
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() > 2 ? digits.mid(2, 2).toInt() : 0;
        const int offset = (hours * 3600 + minutes * 60) * (zone.startsWith(QLatin1Char('-')) ? -1 : 1);
        moment = QDateTime(date, time, Qt::OffsetFromUTC, offset);
    }
    if (!moment.isValid())
        return std::nullopt;
    // The moment holds whole seconds, so the fraction is added separately in microseconds. It is
    // cut or padded to six digits: "5" becomes 500000 and "1234567" becomes 123456.
    qint64 fraction = 0;
    const QString digits = m.captured(7).left(6);
    if (!digits.isEmpty())
        fraction = digits.leftJustified(6, QLatin1Char('0')).toLongLong();
    return moment.toMSecsSinceEpoch() * 1000 + fraction;
}

bool isProtocolIdentifier(const QString &text)
{
    // Anchored whole: "$" would also match before a final line break.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_-]+")));
    return text.size() >= 20 && text.size() <= 128 && pattern.match(text).hasMatch();
}

qint64 protocolNowMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

OrderedJson protocolEnvelope(const OrderedJson &payload, qint64 sequence, const QString &type, const QDateTime &now)
{
    OrderedJson envelope{{QStringLiteral("version"), customer_display_protocol::version},
                         {QStringLiteral("type"), type},
                         {QStringLiteral("sequence"), sequence},
                         {QStringLiteral("timestamp"), protocolTimestamp(now)}};
    // Appending replaces nothing: a payload with its own "type" would put a second member of that
    // name in the text.
    envelope.append(payload);
    return envelope;
}

// Checks run in the order version, type, sequence, timestamp, and the first failure is returned.
// An accepted sequence is not recorded here; the caller must carry it into the next call as
// lastSequence.
std::optional<QString> validateProtocolEnvelope(const QJsonObject &message, qint64 lastSequence, qint64 nowMicros)
{
    const QJsonValue version = message.value(QStringLiteral("version"));
    if (!version.isDouble() || version.toDouble() != customer_display_protocol::version)
        return QStringLiteral("Unsupported protocol version.");
    const QJsonValue type = message.value(QStringLiteral("type"));
    if (!type.isString() || !acceptedTypes().contains(type.toString()))
        return QStringLiteral("Unsupported message type.");
    const QJsonValue sequence = message.value(QStringLiteral("sequence"));
    // JSON numbers arrive as doubles. Up to 9.0e15 whole numbers are exact, and testing that bound
    // before the cast keeps the cast in range. After 7, both 8 and 20 pass, while 7 and 8.5 fail;
    // gaps are allowed.
    const double number = sequence.toDouble();
    if (!sequence.isDouble() || std::floor(number) != number || std::abs(number) > 9.0e15
        || static_cast<qint64>(number) <= lastSequence)
        return QStringLiteral("Invalid or replayed sequence.");
    const QJsonValue timestamp = message.value(QStringLiteral("timestamp"));
    const std::optional<qint64> sent = timestamp.isString() ? parseProtocolTimestampMicros(timestamp.toString())
                                                            : std::nullopt;
    if (!sent)
        return QStringLiteral("Invalid timestamp.");
    // The distance counts in both directions, so a display clock running ahead is held to the same
    // 120 seconds as one behind; exactly 120 seconds still passes.
    if (std::llabs(nowMicros - *sent) > customer_display_protocol::timestampToleranceMicros)
        return QStringLiteral("Expired timestamp.");
    return std::nullopt;
}

std::optional<QString> validateProtocolEnvelope(const QJsonObject &message, qint64 lastSequence)
{
    return validateProtocolEnvelope(message, lastSequence, protocolNowMicros());
}

QString secureRandomBase64Url(int bytes)
{
    if (bytes < 16)
        throw PosArgumentError(QStringLiteral("Invalid argument (bytes): must be at least 16"));
    // The buffer can start uninitialized because generate fills it to the end. 16 bytes give 22
    // characters and 32 give 43, both long enough for isProtocolIdentifier.
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(data.begin(), data.end());
    return QString::fromLatin1(data.toBase64(base64Url));
}

QString sha256Base64Url(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toBase64(base64Url));
}

bool constantTimeStringEquals(const QString &a, const QString &b)
{
    const QByteArray left = a.toUtf8();
    const QByteArray right = b.toUtf8();
    const qsizetype longer = std::max(left.size(), right.size());
    // Starting from the length difference matters because missing bytes are read as 0 below:
    // without it, a text and the same text with a trailing NUL would compare equal. Differences
    // are only OR-ed in, so the loop has no early exit.
    quint64 difference = quint64(left.size()) ^ quint64(right.size());
    for (qsizetype i = 0; i < longer; ++i) {
        const quint8 x = i < left.size() ? quint8(left[i]) : 0;
        const quint8 y = i < right.size() ? quint8(right[i]) : 0;
        difference |= quint64(x ^ y);
    }
    return difference == 0;
}

// All five parameters are strings, so a swapped pair still compiles. Their order here is not the
// order in the signed message, which is label, device id, client nonce, server nonce, challenge
// timestamp, one per line. The display must join them the same way to reach the same HMAC.
QString createDeviceAuthProof(const QString &challengeTimestamp, const QString &clientNonce,
                              const QString &deviceId, const QString &secret, const QString &serverNonce)
{
    // The HMAC key is the decoded bytes of the secret, not its base64url text.
    const QByteArray key = QByteArray::fromBase64(secret.toLatin1(), QByteArray::Base64UrlEncoding);
    const QString message = QStringList{QString::fromLatin1(customer_display_protocol::proofLabel), deviceId,
                                        clientNonce, serverNonce, challengeTimestamp}
                                .join(QLatin1Char('\n'));
    return QString::fromLatin1(
        QMessageAuthenticationCode::hash(message.toUtf8(), key, QCryptographicHash::Sha256).toBase64(base64Url));
}
