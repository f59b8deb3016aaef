/*
 * Files the calls into public lists and counters that a test reads afterwards. The order on screen
 * is base-class state: showPaymentQr sets it, and success, cancel and park clear it without asking
 * whose it is. Expiry and failure ask displaysOrder first and vanish without a trace when it says
 * no.
 */
#include "support/recording_customer_display_broker.h"

QCoro::Task<void> RecordingCustomerDisplayBroker::initialize()
{
    ++initializeCount;
    co_return;
}

void RecordingCustomerDisplayBroker::showCart(const QJsonObject &cart)
{
    carts.append(brandedCart(cart));
}

void RecordingCustomerDisplayBroker::showIdleHome()
{
    ++idleHomeCount;
}

void RecordingCustomerDisplayBroker::showPaymentQr(const QString &orderLabel, const QString &payeeName,
                                                   const QString &paymentLink, int timeoutSeconds,
                                                   const QString &displayUpiId, double amount)
{
    paymentQrs.append(PaymentQr{orderLabel, payeeName, paymentLink, timeoutSeconds, displayUpiId, amount});
    setOrderOnScreen(orderLabel);
}

void RecordingCustomerDisplayBroker::paymentExpired(const QString &orderNumber)
{
    // This has to come before the clearing below, which wipes the state it asks about. With A1 on
    // screen, an expiry for B2 stops here and leaves expired and endings untouched.
    if (!displaysOrder(orderNumber))
        return;
    setOrderOnScreen(std::nullopt);
    expired.append(orderNumber);
    endings.append(QStringLiteral("expired"));
}

void RecordingCustomerDisplayBroker::paymentFailed(const QString &orderNumber)
{
    if (!displaysOrder(orderNumber))
        return;
    // A failure clears the screen but adds no word to endings, so failed is the place to look for
    // it.
    setOrderOnScreen(std::nullopt);
    failed.append(orderNumber);
}

void RecordingCustomerDisplayBroker::showCashPaymentSuccess(const QString &orderNumber, double amount)
{
    // Neither touches the order on screen nor adds to endings, unlike paymentSuccess.
    cashSuccesses.append({orderNumber, amount});
}

void RecordingCustomerDisplayBroker::paymentSuccess(const QString &orderNumber, const QDateTime &, double amount)
{
    setOrderOnScreen(std::nullopt);
    successes.append({orderNumber, amount});
    endings.append(QStringLiteral("success"));
}

void RecordingCustomerDisplayBroker::paymentCancelled(const QString &orderNumber)
{
    setOrderOnScreen(std::nullopt);
    cancelled.append(orderNumber);
    endings.append(QStringLiteral("cancelled"));
}

void RecordingCustomerDisplayBroker::parkHeldPayment()
{
    setOrderOnScreen(std::nullopt);
    ++parkCount;
    endings.append(QStringLiteral("park"));
}

QCoro::Task<CustomerDisplayStatus> RecordingCustomerDisplayBroker::hardwareStatus()
{
    co_return CustomerDisplayStatus(status); // a copy: co_return moves from a member
}
