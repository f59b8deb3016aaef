#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

// The one way from the register to every customer display. Nothing here ever
// fails to the caller; transports report their own trouble in the log.
class CustomerDisplayBroker : public QObject
{
    Q_OBJECT

public:
    explicit CustomerDisplayBroker(QObject *parent = nullptr);
    ~CustomerDisplayBroker() override;

    // The process-wide broker: the installed one, else a broker without any
    // display transport.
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
    // The cash success screen with the amount taken. No display transport
    // shows it yet: the base only writes it to the log.
    virtual void showCashPaymentSuccess(const QString &orderNumber, double amount);
    // How a QR payment on screen ended. No display transport shows these yet:
    // the base applies the on-screen rule and writes them to the log.
    // Ignored unless that order's payment is on screen.
    virtual void paymentSuccess(const QString &orderNumber, const QDateTime &paidAt, double amount);
    virtual void paymentCancelled(const QString &orderNumber);
    // The payment was held for a new order: whatever is on screen is cleared.
    virtual void parkHeldPayment();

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

// The broker of a build without display transports: it remembers what it was
// asked to show and says once in the log that no display receives it.
class NoCustomerDisplayBroker : public CustomerDisplayBroker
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

private:
    void noteNoDisplay(const char *what);

    bool initialized = false;
    bool notedNoDisplay = false;
};
