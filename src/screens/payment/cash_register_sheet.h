#pragma once

#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "models/bootstrap.h"
#include "models/payment_submission.h"
#include "models/venue.h"

struct CashRegisterRequest
{
    QString currency = QStringLiteral("USD");
    bool offline = false;
    QString summary;
    std::optional<QString> orderLabel;
    QList<PaymentGatewayOption> gateways;
    double amountDue = 0;
    TipSettings tipSettings;
};

// Takes one payment for a known amount: method, tip and cash with change.
// Stand-alone form (settling a ticket held on this device); the collect-payment
// sheet embeds the same view for its full amount.
class CashRegisterSheet
{
public:
    // done runs once with the payment, or nothing when cancelled or closed.
    static void show(CashRegisterRequest request, std::function<void(std::optional<PaymentSubmission>)> done);
    static QCoro::Task<std::optional<PaymentSubmission>> showAsync(CashRegisterRequest request);
};
