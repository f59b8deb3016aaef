#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include "services/customer_display/customer_display_broker.h"

// A display broker that remembers every call. A payment QR puts its order
// label on screen, so displaysOrder() and the expired/failed rules behave as
// with real displays. Install it with CustomerDisplayBroker::setInstance.
class RecordingCustomerDisplayBroker : public CustomerDisplayBroker
{
    Q_OBJECT

public:
    using CustomerDisplayBroker::CustomerDisplayBroker;

    QCoro::Task<void> initialize() override;
    void showCart(const QJsonObject &cart) override;
    void showIdleHome() override;
    void showPaymentQr(const QString &orderLabel, const QString &payeeName, const QString &paymentLink,
                       int timeoutSeconds, const QString &displayUpiId, double amount) override;
    void paymentExpired(const QString &orderNumber) override;
    void paymentFailed(const QString &orderNumber) override;
    void showCashPaymentSuccess(const QString &orderNumber, double amount) override;
    // Every call is recorded, on screen or not, so a test can count them.
    void paymentSuccess(const QString &orderNumber, const QDateTime &paidAt, double amount) override;
    void paymentCancelled(const QString &orderNumber) override;
    void parkHeldPayment() override;
    QCoro::Task<CustomerDisplayStatus> hardwareStatus() override;

    struct PaymentQr
    {
        QString orderLabel;
        QString payeeName;
        QString paymentLink;
        int timeoutSeconds = 0;
        QString displayUpiId;
        double amount = 0;
    };

    CustomerDisplayStatus status; // what hardwareStatus() answers
    int initializeCount = 0;
    QList<QJsonObject> carts; // as the displays would get them (branded)
    int idleHomeCount = 0;
    QList<PaymentQr> paymentQrs;
    QStringList expired; // orders whose expiry reached the screen
    QStringList failed;
    QList<QPair<QString, double>> cashSuccesses; // order number, amount
    QList<QPair<QString, double>> successes; // order number, amount
    QStringList cancelled;
    int parkCount = 0;
    // The ending calls in order: "success", "cancelled", "park", and "expired" when on screen.
    QStringList endings;
};
