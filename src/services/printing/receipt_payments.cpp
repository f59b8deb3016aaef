/*
 * Reads the payments out of an order's JSON and turns them into label and amount pairs for a slip.
 * listFromOrder tries the payment list first and the order's own payment fields second; both
 * routes go through paymentOf, which rounds the amount and settles the cash details.
 * receiptPaymentRows then formats those values without looking at the order again.
 */
#include "services/printing/receipt_payments.h"

#include <QJsonArray>

#include <algorithm>

#include "utils/formatting.h"
#include "utils/json_utils.h"
#include "utils/totals.h"

namespace {

bool isCash(const QString &method)
{
    return method.trimmed().compare(QStringLiteral("cash"), Qt::CaseInsensitive) == 0;
}

ReceiptPayment paymentOf(const QString &method, double amount, const QJsonValue &tendered, const QJsonValue &change)
{
    ReceiptPayment payment;
    payment.method = method.trimmed();
    payment.amount = roundMoney(amount);
    // For other methods a tender in the data is ignored, so both optionals stay unset and
    // receiptPaymentRows adds no rows below the payment.
    if (!isCash(payment.method))
        return payment;
    payment.tendered = parseJsonDoubleOrNull(tendered);
    if (!payment.tendered)
        return payment;
    payment.change = parseJsonDoubleOrNull(change);
    // A change given in the data wins over the sum. Otherwise 50 tendered for 42.50 gives 7.50,
    // and 40 tendered for 42.50 gives 0, as max() keeps change from going negative.
    if (!payment.change)
        payment.change = roundMoney(std::max(0.0, *payment.tendered - payment.amount));
    return payment;
}

} // namespace

QList<ReceiptPayment> ReceiptPayment::listFromOrder(const QJsonObject &order)
{
    QList<ReceiptPayment> payments;
    for (const QJsonObject &entry : json::objectElements(order.value(QStringLiteral("payments")))) {
        const QString method = json::textFormOr(entry.value(QStringLiteral("method")));
        if (method.trimmed().compare(QStringLiteral("refund"), Qt::CaseInsensitive) == 0)
            continue;
        payments.append(paymentOf(method, parseJsonDouble(entry.value(QStringLiteral("amount"))),
                                  entry.value(QStringLiteral("cash_tendered")),
                                  entry.value(QStringLiteral("change_given"))));
    }
    // A list holding nothing but refunds leaves this empty too, so such an order goes on to its
    // own payment fields like one without a list.
    if (!payments.isEmpty())
        return payments;
    const QString method = json::textFormOr(order.value(QStringLiteral("payment_method"))).trimmed();
    const std::optional<double> paid = parseJsonDoubleOrNull(order.value(QStringLiteral("amount_paid")));
    if (method.isEmpty() || !paid || *paid <= 0)
        return payments;
    payments.append(paymentOf(method, *paid, order.value(QStringLiteral("cash_tendered")),
                              order.value(QStringLiteral("change_given"))));
    return payments;
}

QList<std::pair<QString, QString>> receiptPaymentRows(const QList<ReceiptPayment> &payments,
                                                      const std::function<QString(double)> &money)
{
    QList<std::pair<QString, QString>> rows;
    for (const ReceiptPayment &payment : payments) {
        const QString method = formatPaymentMethod(payment.method);
        rows.append({method.isEmpty() ? QStringLiteral("Payment") : method, money(payment.amount)});
        if (payment.tendered) {
            rows.append({QStringLiteral("  Tendered"), money(*payment.tendered)});
            rows.append({QStringLiteral("  Change"), money(payment.change.value_or(0.0))});
        }
    }
    return rows;
}
