#include "models/payment_submission.h"

#include "utils/totals.h"

PaymentSubmission PaymentSubmission::make(const QString &method, std::optional<double> cashTendered,
                                          std::optional<double> tip)
{
    PaymentSubmission s;
    s.method = method;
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
    if (tip && *tip > 0)
        map.insert(QStringLiteral("tip"), *tip);
    return map;
}
