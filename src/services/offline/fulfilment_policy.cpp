/*
 * Decides whether an order may be fulfilled without staff action and which payment methods fall
 * into the offline and QR groups. The order check reads loosely shaped JSON, first rejecting dead
 * orders, then judging the payment by the order's source.
 */
#include "services/offline/fulfilment_policy.h"

#include <QJsonValue>

#include "models/payment_submission.h"
#include "payments/payment_session.h"
#include "utils/json_utils.h"

namespace {

// The first of the keys that holds a value, as text; null counts as missing.
QString firstText(const QJsonObject &object, std::initializer_list<const char *> keys)
{
    // Key order is priority: with both present, "status" wins over "order_status".
    for (const char *key : keys) {
        const QJsonValue value = object.value(QLatin1String(key));
        if (!json::isAbsent(value))
            return json::textFormOr(value);
    }
    return QString();
}

bool isOneOf(const QString &text, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (text == QLatin1String(word))
            return true;
    }
    return false;
}

} // namespace

bool canAutomaticallyFulfillOrder(const QJsonObject &envelope, const QString &defaultSource)
{
    const QJsonValue inner = envelope.value(QStringLiteral("order"));
    // The order may be nested under "order" or be the envelope itself.
    const QJsonObject order = inner.isObject() ? inner.toObject() : envelope;

    const QString orderStatus = firstText(order, {"status", "order_status"}).toLower();
    if (isOneOf(orderStatus, {"cancelled", "canceled", "failed", "expired", "void"}))
        return false;

    QJsonValue paymentValue = order.value(QStringLiteral("payment_status"));
    // The order's own payment status wins; the envelope's only fills a gap.
    if (json::isAbsent(paymentValue))
        paymentValue = envelope.value(QStringLiteral("payment_status"));
    const QString paymentStatus = json::textFormOr(paymentValue).toLower().trimmed();

    QString source = firstText(order, {"source", "order_source"});
    if (json::isAbsent(order.value(QStringLiteral("source")))
        && json::isAbsent(order.value(QStringLiteral("order_source"))))
        source = defaultSource;
    source = source.toLower();

    // A register order waits for the same words that settle a QR payment.
    if (source == QLatin1String("pos"))
        return paymentSessionStatusFromServerWord(paymentStatus) == PaymentSessionStatus::paid;
    // Other sources are refused only on a failed payment, so "pending" passes here, while a
    // register order must count as paid.
    return !isOneOf(paymentStatus, {"failed", "failure", "cancelled", "canceled", "expired"});
}

bool isOfflineAllowedPaymentMethod(const QString &method)
{
    // The match is exact and case-sensitive: "cash" passes, "Cash" does not.
    return isOneOf(method, {"cash", "card", "wallet", "other"});
}

bool isQrPaymentMethod(const QString &method)
{
    return PaymentSubmission::isUpiApp(method);
}
