#include "services/customer_display/customer_display_usb_dispatcher.h"

#include "utils/pos_errors.h"

namespace {

[[noreturn]] void unavailable()
{
    throw PosStateError(QStringLiteral("USB customer displays are not available yet."));
}

} // namespace

QCoro::Task<void> UnavailableUsbDisplayDispatcher::initializeWindowsCustomerDisplays(std::optional<QString>,
                                                                                     std::optional<QString>)
{
    unavailable();
    co_return;
}

QCoro::Task<void> UnavailableUsbDisplayDispatcher::showSmartPosIdleCustomerDisplay(std::optional<QString>,
                                                                                   std::optional<QString>)
{
    unavailable();
    co_return;
}

QCoro::Task<std::optional<QString>> UnavailableUsbDisplayDispatcher::showSmartPosUpiQr(
    QString, QString, std::optional<QString>, std::optional<QString>, int, std::optional<QString>, double)
{
    unavailable();
    co_return std::nullopt;
}

QCoro::Task<void> UnavailableUsbDisplayDispatcher::showSmartPosPaymentSuccess(QString, QDateTime,
                                                                              std::optional<QString>,
                                                                              std::optional<QString>, double)
{
    unavailable();
    co_return;
}

QCoro::Task<void> UnavailableUsbDisplayDispatcher::showSmartPosPaymentExpired(QString, std::optional<QString>,
                                                                              std::optional<QString>)
{
    unavailable();
    co_return;
}

QCoro::Task<void> UnavailableUsbDisplayDispatcher::cancelSmartPosCustomerDisplay(QString, std::optional<QString>,
                                                                                 std::optional<QString>)
{
    unavailable();
    co_return;
}

QCoro::Task<void> UnavailableUsbDisplayDispatcher::clearSmartPosCustomerDisplay()
{
    unavailable();
    co_return;
}

QCoro::Task<CustomerDisplayStatus> UnavailableUsbDisplayDispatcher::getWindowsCustomerDisplayStatus()
{
    co_return co_await ::getWindowsCustomerDisplayStatus();
}

QCoro::Task<void> UnavailableUsbDisplayDispatcher::showDqr222Cart(QJsonObject)
{
    unavailable();
    co_return;
}

QCoro::Task<void> UnavailableUsbDisplayDispatcher::showDqr222HomeIfIdle()
{
    unavailable();
    co_return;
}

QCoro::Task<void> UnavailableUsbDisplayDispatcher::showDqr222PaymentFailed(QString)
{
    unavailable();
    co_return;
}
