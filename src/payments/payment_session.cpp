/*
 * Converts a QR payment session to and from its stored JSON and keeps the rules for its status:
 * stored names, allowed moves and the reading of a server's payment word. Reading throws on a bad
 * order id, amount, time or transaction id type, while a bad status falls back to failed. Sessions
 * are plain values: withStatus returns a changed copy without asking the move table, so that check
 * is the caller's.
 */
#include "payments/payment_session.h"

#include <QJsonValue>

#include <array>
#include <cmath>

#include "config/platform_config.h"
#include "utils/json_utils.h"
#include "utils/pos_errors.h"

namespace {

using S = PaymentSessionStatus;

// One table serves both directions, so a written name reads back as the same status. Renaming an
// entry makes sessions already stored under the old name read as failed.
constexpr std::array<std::pair<S, const char *>, 8> statusNames{{
    {S::creating, "creating"},
    {S::waitingForDisplay, "waitingForDisplay"},
    {S::displayingQr, "displayingQr"},
    {S::waitingPayment, "waitingPayment"},
    {S::paid, "paid"},
    {S::cancelled, "cancelled"},
    {S::expired, "expired"},
    {S::failed, "failed"},
}};

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// Stored by every writer as text; read as its text form, "null" when missing.
QString looseText(const QJsonObject &json, const char *name)
{
    return json::textFormOr(json.value(key(name)), QStringLiteral("null"));
}

QJsonValue requireNumber(const QJsonObject &json, const char *name)
{
    const QJsonValue value = json.value(key(name));
    // A missing key yields an undefined value, which is not a double either, so absence is refused
    // just like the text "12".
    if (!value.isDouble())
        throw JsonFormatError(QStringLiteral("Payment session \"%1\" is not a number").arg(key(name)));
    return value;
}

QDateTime requireTime(const QJsonObject &json, const char *name)
{
    const QJsonValue value = json.value(key(name));
    // Anything but text becomes an invalid time, so a missing key, a wrong type and unreadable
    // text all end in the one check below.
    const QDateTime time = value.isString() ? QDateTime::fromString(value.toString(), Qt::ISODateWithMs)
                                            : QDateTime();
    if (!time.isValid())
        throw JsonFormatError(QStringLiteral("Payment session \"%1\" is not a time").arg(key(name)));
    return time.toUTC();
}

QString timeText(const QDateTime &time)
{
    // Written in UTC with milliseconds, so requireTime gets the same instant back. An invalid time
    // gives empty text, which requireTime refuses.
    return time.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

QString paymentSessionStatusName(PaymentSessionStatus status)
{
    for (const auto &[value, name] : statusNames) {
        if (value == status)
            return QString::fromLatin1(name);
    }
    return QStringLiteral("failed");
}

PaymentSessionStatus paymentSessionStatusFromName(const QString &name)
{
    for (const auto &[value, text] : statusNames) {
        // The match is exact: "Paid" reads as failed here, unlike the server words, which are
        // trimmed and lowercased first.
        if (name == QLatin1String(text))
            return value;
    }
    return S::failed;
}

bool isFinalPaymentSessionStatus(PaymentSessionStatus status)
{
    return status == S::paid || status == S::cancelled || status == S::expired || status == S::failed;
}

bool isPaymentSessionMoveAllowed(PaymentSessionStatus from, PaymentSessionStatus to)
{
    if (from == to)
        return true;
    switch (from) {
    case S::creating:
        // The first step can only lead on to the display or fail; paid, cancelled and expired are
        // refused from here.
        return to == S::waitingForDisplay || to == S::failed;
    case S::waitingForDisplay:
        // The display step may be skipped only by ending: a direct move to waitingPayment is
        // refused.
        return to == S::displayingQr || isFinalPaymentSessionStatus(to);
    case S::displayingQr:
        return to == S::waitingPayment || isFinalPaymentSessionStatus(to);
    case S::waitingPayment:
        return isFinalPaymentSessionStatus(to);
    case S::paid:
    case S::cancelled:
    case S::expired:
    case S::failed:
        return false;
    }
    return false;
}

std::optional<PaymentSessionStatus> paymentSessionStatusFromServerWord(const std::optional<QString> &word)
{
    if (!word)
        return std::nullopt;
    const QString w = word->trimmed().toLower();
    for (const char *paid : {"paid", "success", "successful", "completed", "captured", "settled"}) {
        if (w == QLatin1String(paid))
            return S::paid;
    }
    if (w == QLatin1String("failed") || w == QLatin1String("failure"))
        return S::failed;
    if (w == QLatin1String("cancelled") || w == QLatin1String("canceled"))
        return S::cancelled;
    if (w == QLatin1String("expired") || w == QLatin1String("timed_out") || w == QLatin1String("timeout"))
        return S::expired;
    // No status means "leave the session as it is". Returning failed here would end a payment that
    // is still pending.
    return std::nullopt;
}

PaymentSessionScope PaymentSessionScope::of(const QString &serverUrl, qint64 restaurantId)
{
    // Scopes compare by plain text, so a scope built by hand from a raw address may not match the
    // ones made here.
    return PaymentSessionScope{PlatformConfig::normalizeServerUrl(serverUrl), restaurantId};
}

PaymentSession PaymentSession::fromJson(const QJsonObject &json)
{
    PaymentSession s;
    s.paymentSessionId = looseText(json, "paymentSessionId");
    const QJsonValue orderId = requireNumber(json, "orderId");
    // toInteger keeps a whole number exactly; the truncated double is only the fallback, so 42.9
    // becomes 42.
    s.orderId = orderId.toInteger(static_cast<qint64>(std::trunc(orderId.toDouble())));
    s.orderNumber = looseText(json, "orderNumber");
    const QJsonValue transaction = json.value(key("transactionId"));
    if (transaction.isString())
        s.transactionId = transaction.toString();
    else if (!json::isAbsent(transaction))
        throw JsonFormatError(QStringLiteral("Payment session \"transactionId\" is not text"));
    s.amount = requireNumber(json, "amount").toDouble();
    s.qrData = looseText(json, "qrData");
    s.createdAt = requireTime(json, "createdAt");
    s.expiresAt = requireTime(json, "expiresAt");
    const QJsonValue status = json.value(key("status"));
    // failed is a final status, so an entry with unreadable status is kept but is neither followed
    // nor shown again.
    s.status = status.isString() ? paymentSessionStatusFromName(status.toString()) : S::failed;
    const QJsonValue snapshot = json.value(key("orderSnapshot"));
    s.orderSnapshot = snapshot.isObject() ? snapshot.toObject() : QJsonObject();
    s.successHandled = json::exactlyTrue(json.value(key("successHandled")));
    s.receiptPrinted = json::exactlyTrue(json.value(key("receiptPrinted")));
    s.heldForNewOrder = json::exactlyTrue(json.value(key("heldForNewOrder")));
    const QJsonValue server = json.value(key("serverUrl"));
    // An empty address together with restaurant 0 equals the default scope, which belongsTo
    // accepts everywhere.
    s.scope.serverUrl = server.isString() ? server.toString() : QString();
    s.scope.restaurantId = parseJsonInt(json.value(key("restaurantId")));
    return s;
}

QJsonObject PaymentSession::toJson() const
{
    QJsonObject json;
    json.insert(key("paymentSessionId"), paymentSessionId);
    json.insert(key("orderId"), orderId);
    json.insert(key("orderNumber"), orderNumber);
    json.insert(key("transactionId"), transactionId ? QJsonValue(*transactionId) : QJsonValue(QJsonValue::Null));
    json.insert(key("amount"), amount);
    json.insert(key("qrData"), qrData);
    json.insert(key("createdAt"), timeText(createdAt));
    json.insert(key("expiresAt"), timeText(expiresAt));
    json.insert(key("status"), paymentSessionStatusName(status));
    json.insert(key("orderSnapshot"), orderSnapshot);
    json.insert(key("successHandled"), successHandled);
    json.insert(key("receiptPrinted"), receiptPrinted);
    json.insert(key("heldForNewOrder"), heldForNewOrder);
    json.insert(key("serverUrl"), scope.serverUrl);
    json.insert(key("restaurantId"), scope.restaurantId);
    return json;
}

QString PaymentSession::gateway() const
{
    // " UPI " becomes "upi"; a blank value counts as none.
    const QString kept = json::textFormOr(orderSnapshot.value(gatewayKey)).trimmed().toLower();
    return kept.isEmpty() ? QStringLiteral("upi") : kept;
}

bool PaymentSession::canReuseQrFor(qint64 otherOrderId, double otherAmount, const QDateTime &now) const
{
    // Compared in millionths: 100.005 - 100.00 is a hair below 0.005 in binary,
    // yet it is half a cent and must not pass.
    const qint64 difference = std::llround(std::abs(amount - otherAmount) * 1e6);
    // Against 100.00, an amount of 100.004 differs by 4000 and passes, while 100.005 gives 5000
    // and is refused. At exactly expiresAt the QR is already too old.
    return orderId == otherOrderId && !isFinal() && now < expiresAt && !qrData.trimmed().isEmpty()
        && difference < 5000;
}

PaymentSession PaymentSession::withStatus(PaymentSessionStatus newStatus) const
{
    PaymentSession copy = *this;
    copy.status = newStatus;
    // The flag is only ever raised: a copy with another status keeps whatever value it had.
    if (newStatus == S::paid)
        copy.successHandled = true;
    return copy;
}
