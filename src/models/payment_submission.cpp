/*
 * Builds and reads the payment a sheet hands back: one part filters the cash and tip and turns
 * them into the JSON payment map, the other decides from a method name whether the guest pays by
 * scanning.
 */
#include "models/payment_submission.h"

#include <algorithm>

#include "models/bootstrap.h"
#include "utils/totals.h"

PaymentSubmission PaymentSubmission::make(const QString &method, std::optional<double> cashTendered,
                                          std::optional<double> tip)
{
    PaymentSubmission s;
    s.method = method;
    // The match is exact, without trimming or case folding.
    if (method == u"cash" && cashTendered)
        s.cashTendered = roundMoney(*cashTendered);
    if (tip && *tip > 0)
        s.tip = *tip;
    return s;
}

QJsonObject PaymentSubmission::toPaymentMap() const
{
    QJsonObject map{{QStringLiteral("method"), method}};
    if (cashTendered)
        map.insert(QStringLiteral("cash_tendered"), *cashTendered);
    // Tested again because the fields are public and may be set without make().
    if (tip && *tip > 0)
        map.insert(QStringLiteral("tip"), *tip);
    return map;
}

bool PaymentSubmission::isUpiApp(const QString &method)
{
    const QString m = method.trimmed().toLower();
    return m == u"phonepe" || m == u"paytm";
}

bool PaymentSubmission::paysByQr(const QString &method, const QList<PaymentGatewayOption> &gateways)
{
    const QString m = method.trimmed().toLower();
    if (m == u"upi" || isUpiApp(m))
        return true;
    return std::any_of(gateways.begin(), gateways.end(), [&](const PaymentGatewayOption &gateway) {
        // Slug equality alone isn't enough: a gateway whose payment is no QR must not count.
        return gateway.slug.toLower() == m && gateway.isDynamicQr();
    });
}
