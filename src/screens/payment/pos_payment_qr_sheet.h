#pragma once

#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "models/bootstrap.h"
#include "models/payment_submission.h"
#include "models/placed_order.h"
#include "models/session.h"
#include "services/printing/print_job_coordinator.h"

struct PosPaymentQrRequest
{
    QString currency = QStringLiteral("USD");
    std::optional<PosOrderPaymentInfo> initialPayment;
    PlacedPosOrder order;
    QString serverUrl; // the server's root, without "/api/v1"
    PosSession session;
    int fallbackTimeoutSeconds = 300;
    // The branch's gateways: a gateway that is not a UPI app is named by its label.
    QList<PaymentGatewayOption> gateways;
    // Where the paid receipt goes the moment the sheet marks the payment's
    // receipt printed: after that the background settle no longer prints it.
    QPointer<PrintJobCoordinator> printJobs;
    // The checkout's kitchen ticket is still owed (a register sale, a held ticket).
    bool kitchenTicket = true;
};

// Collects a UPI payment for an order on the server: shows its QR, counts the
// QR's lifetime down, polls the payment status and records a payment session.
class PosPaymentQrSheet
{
public:
    // done runs once: with how the sheet ended when it closed itself, with
    // nothing when it was taken down from outside (treat as not paid).
    static void show(PosPaymentQrRequest request, std::function<void(std::optional<PosPaymentQrClose>)> done);
    static QCoro::Task<std::optional<PosPaymentQrClose>> showAsync(PosPaymentQrRequest request);
};
