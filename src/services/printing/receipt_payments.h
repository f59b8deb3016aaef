#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// One payment as a receipt shows it.
struct ReceiptPayment
{
    QString method; // as the server or the register names it: "cash", "card", ...
    double amount = 0.0;
    std::optional<double> tendered; // cash only
    std::optional<double> change;   // cash only

    // The payments an order holds: its "payments" list (method, amount,
    // cash_tendered, change_given; refunds left out), else the one payment
    // of a paid order ("payment_method", "amount_paid", "cash_tendered",
    // "change_given"). Change missing beside a tender is worked out.
    static QList<ReceiptPayment> listFromOrder(const QJsonObject &order);
};

// The receipt rows of the payments: the method and amount of each, and for
// cash with a tender "  Tendered" and "  Change" below it. `money` formats
// an amount as the slip does.
QList<std::pair<QString, QString>> receiptPaymentRows(const QList<ReceiptPayment> &payments,
                                                      const std::function<QString(double)> &money);
