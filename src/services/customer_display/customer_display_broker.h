#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

#include "services/customer_display/customer_display_status.h"

// The one way from the register to every customer display. Nothing here ever
// fails to the caller; transports report their own trouble in the log.
class CustomerDisplayBroker : public QObject
{
    Q_OBJECT

public:
    explicit CustomerDisplayBroker(QObject *parent = nullptr);
    ~CustomerDisplayBroker() override;

    // The process-wide broker: the installed one, else the one that feeds the
    // local-network server and the USB displays, made on first use.
    static CustomerDisplayBroker &instance();
    // Tests install their own; nullptr goes back to the default.
    static void setInstance(CustomerDisplayBroker *broker);

    // The first call starts the transports; later calls show the idle home again.
    virtual QCoro::Task<void> initialize() = 0;
    // Adds "restaurant_name" when known and shows the cart where a cart screen exists.
    virtual void showCart(const QJsonObject &cart) = 0;
    // Empties the displays' cart; the idle home unless a payment is on screen.
    virtual void showIdleHome() = 0;
    virtual void showPaymentQr(const QString &orderLabel, const QString &payeeName, const QString &paymentLink,
                               int timeoutSeconds, const QString &displayUpiId, double amount) = 0;
    // Ignored unless that order's payment is on screen.
    virtual void paymentExpired(const QString &orderNumber) = 0;
    virtual void paymentFailed(const QString &orderNumber) = 0;
    // The cash success screen with the amount taken; no order check.
    virtual void showCashPaymentSuccess(const QString &orderNumber, double amount) = 0;
    // How a QR payment on screen ended. Ignored unless that order's payment is on screen.
    virtual void paymentSuccess(const QString &orderNumber, const QDateTime &paidAt, double amount) = 0;
    virtual void paymentCancelled(const QString &orderNumber) = 0;
    // The payment was held for a new order: whatever is on screen is cleared.
    virtual void parkHeldPayment() = 0;
    // The USB displays' own status record (the system status dialog gives up after 4 s).
    virtual QCoro::Task<CustomerDisplayStatus> hardwareStatus() = 0;

    // Both kept trimmed, blank as none; shown from the next screen on.
    void updateBranding(const std::optional<QString> &logoUrl, const std::optional<QString> &restaurantName);
    std::optional<QString> logoUrl() const { return m_logoUrl; }
    std::optional<QString> restaurantName() const { return m_restaurantName; }

    // The order whose payment the displays show, when there is one.
    std::optional<QString> orderOnScreen() const { return m_orderOnScreen; }
    // True when the displays show the payment of that order (both trimmed).
    bool displaysOrder(const QString &orderNumber) const;

protected:
    void setOrderOnScreen(const std::optional<QString> &orderNumber) { m_orderOnScreen = orderNumber; }
    // The cart as the displays get it: a copy with the restaurant name added.
    QJsonObject brandedCart(const QJsonObject &cart) const;

private:
    std::optional<QString> m_logoUrl;
    std::optional<QString> m_restaurantName;
    std::optional<QString> m_orderOnScreen;
};

