/*
 * Forwards display calls to a UsbDisplayDispatcher and waits for each to finish, so results and
 * exceptions reach the caller unchanged. Most go to the dispatcher itself; the cart, home and
 * payment-failed calls go to its dqr222() driver. These methods add no queue of their own, so a
 * caller that needs an order awaits one call before starting the next.
 */
#include "services/customer_display/customer_display_usb_dispatcher.h"

#include "services/customer_display/dqr222_driver.h"
#include "services/customer_display/usb_display_dispatcher.h"

SerialUsbDisplayDispatcher::SerialUsbDisplayDispatcher(UsbDisplayDispatcher &displays) : m_displays(displays) {}

// Parameters are taken by value throughout, so they live in the coroutine frame until the inner
// call ends, even when the caller passed temporaries.
QCoro::Task<void> SerialUsbDisplayDispatcher::initializeWindowsCustomerDisplays(std::optional<QString> logoUrl,
                                                                                std::optional<QString> restaurantName)
{
    co_await m_displays.initializeWindowsCustomerDisplays(logoUrl, restaurantName);
}

QCoro::Task<void> SerialUsbDisplayDispatcher::showSmartPosIdleCustomerDisplay(std::optional<QString> logoUrl,
                                                                              std::optional<QString> restaurantName)
{
    co_await m_displays.showSmartPosIdleCustomerDisplay(logoUrl, restaurantName);
}

// An empty result is handed back as it is, not turned into an error. The logo, name and UPI id
// share one type, so swapping them in the call below would still compile.
QCoro::Task<std::optional<QString>> SerialUsbDisplayDispatcher::showSmartPosUpiQr(
    QString orderNumber, QString upiUrl, std::optional<QString> logoUrl, std::optional<QString> restaurantName,
    int timeoutSeconds, std::optional<QString> displayUpiId, double amount)
{
    const std::optional<QString> mode = co_await m_displays.showSmartPosUpiQr(
        orderNumber, upiUrl, logoUrl, restaurantName, timeoutSeconds, displayUpiId, amount);
    co_return mode;
}

QCoro::Task<void> SerialUsbDisplayDispatcher::showSmartPosPaymentSuccess(QString orderNumber, QDateTime paidAt,
                                                                         std::optional<QString> logoUrl,
                                                                         std::optional<QString> restaurantName,
                                                                         double amount)
{
    co_await m_displays.showSmartPosPaymentSuccess(orderNumber, paidAt, logoUrl, restaurantName, amount);
}

QCoro::Task<void> SerialUsbDisplayDispatcher::showSmartPosPaymentExpired(QString orderNumber,
                                                                         std::optional<QString> logoUrl,
                                                                         std::optional<QString> restaurantName)
{
    co_await m_displays.showSmartPosPaymentExpired(orderNumber, logoUrl, restaurantName);
}

// Carries the order number along, unlike clearSmartPosCustomerDisplay, which names no order.
QCoro::Task<void> SerialUsbDisplayDispatcher::cancelSmartPosCustomerDisplay(QString orderNumber,
                                                                            std::optional<QString> logoUrl,
                                                                            std::optional<QString> restaurantName)
{
    co_await m_displays.cancelSmartPosCustomerDisplay(orderNumber, logoUrl, restaurantName);
}

QCoro::Task<void> SerialUsbDisplayDispatcher::clearSmartPosCustomerDisplay()
{
    co_await m_displays.clearSmartPosCustomerDisplay();
}

QCoro::Task<CustomerDisplayStatus> SerialUsbDisplayDispatcher::getWindowsCustomerDisplayStatus()
{
    const CustomerDisplayStatus status = co_await m_displays.getWindowsCustomerDisplayStatus();
    co_return status;
}

// Addresses the DQR-222 driver directly, so the dispatcher's own show methods are not involved.
QCoro::Task<void> SerialUsbDisplayDispatcher::showDqr222Cart(QJsonObject cart)
{
    co_await m_displays.dqr222().showDqr222Cart(cart);
}

// No idle check is made here; that decision is left to the driver.
QCoro::Task<void> SerialUsbDisplayDispatcher::showDqr222HomeIfIdle()
{
    co_await m_displays.dqr222().showDqr222HomeIfIdle();
}

// Takes just the order number, with no logo or restaurant name as the expired and cancelled calls
// have.
QCoro::Task<void> SerialUsbDisplayDispatcher::showDqr222PaymentFailed(QString orderNumber)
{
    co_await m_displays.dqr222().showDqr222PaymentFailed(orderNumber);
}
