#pragma once

#include <QPointer>
#include <QTimer>

#include <chrono>
#include <memory>

#include "services/customer_display/customer_display_broker.h"

class CustomerDisplayLanSink;
class CustomerDisplayUsbDispatcher;

// Fans every register call out to the local-network server and the USB
// displays. Device work runs as its own task; a failure only reaches the log.
class LiveCustomerDisplayBroker : public CustomerDisplayBroker
{
    Q_OBJECT

public:
    LiveCustomerDisplayBroker(CustomerDisplayLanSink *lan, std::shared_ptr<CustomerDisplayUsbDispatcher> usb,
                              QObject *parent = nullptr);
    ~LiveCustomerDisplayBroker() override;

    QCoro::Task<void> initialize() override;
    void showCart(const QJsonObject &cart) override;
    void showIdleHome() override;
    void showPaymentQr(const QString &orderLabel, const QString &payeeName, const QString &paymentLink,
                       int timeoutSeconds, const QString &displayUpiId, double amount) override;
    void paymentExpired(const QString &orderNumber) override;
    void paymentFailed(const QString &orderNumber) override;
    void showCashPaymentSuccess(const QString &orderNumber, double amount) override;
    void paymentSuccess(const QString &orderNumber, const QDateTime &paidAt, double amount) override;
    void paymentCancelled(const QString &orderNumber) override;
    void parkHeldPayment() override;
    QCoro::Task<CustomerDisplayStatus> hardwareStatus() override;

    bool paymentOnScreen() const { return m_paymentOnScreen; }
    // How long an idle request waits for a payment result that may follow it.
    void setIdleGrace(std::chrono::milliseconds grace) { m_idleTimer.setInterval(grace); }

private:
    // The order number trimmed, or "pos-qr" without one.
    static QString lanSessionId(const std::optional<QString> &orderNumber);
    void clearPayment();
    void showIdleNow();
    // Starts the device action as its own task; its failure is logged.
    void safe(QCoro::Task<void> action);

    CustomerDisplayLanSink *lan;
    std::shared_ptr<CustomerDisplayUsbDispatcher> usb;
    bool m_paymentOnScreen = false;
    bool usbStartupDone = false;
    // Raised by every payment shown, so a cash success ending late clears only its own.
    quint64 paymentGeneration = 0;
    // The register empties the cart a moment before it reports the cash taken:
    // idle waits so that the success screen comes first.
    QTimer m_idleTimer;
    quint64 m_idleRequestGeneration = 0;
    bool m_idleRequestedDuringPayment = false;
    quint64 m_lastCashGeneration = 0;
};
