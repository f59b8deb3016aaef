/*
 * Turns register events into calls on a LAN sink and a USB dispatcher while tracking which payment
 * is on screen. USB work and the LAN start are coroutines launched through wrappers that log
 * failures; the other LAN calls are made inline. A payment result passes the displaysOrder check
 * first, then clears the payment state, then goes to both sides. Idle requests wait on a timer,
 * and a payment counter lets late steps notice that a newer payment has taken the screen.
 */
#include "services/customer_display/live_customer_display_broker.h"

#include <QDebug>

#include "services/customer_display/customer_display_lan_service.h"
#include "services/customer_display/customer_display_protocol.h"
#include "services/customer_display/customer_display_usb_dispatcher.h"
#include "utils/pos_errors.h"

namespace {

// Rethrowing is the way to get back at the message inside an exception_ptr. It must not be null,
// which holds because the callers pass std::current_exception() from inside a catch block.
void logFailure(const char *prefix, const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        qDebug().noquote() << prefix + QString::fromUtf8(e.what());
    } catch (...) {
        qDebug().noquote() << prefix + QStringLiteral("unknown error");
    }
}

// Taking the task by value keeps it in this coroutine's frame until it ends. Since everything
// thrown is caught here, the caller may drop the returned task without losing an error unnoticed.
QCoro::Task<void> runGuarded(QCoro::Task<void> action)
{
    try {
        co_await std::move(action);
    } catch (...) {
        logFailure("[CustomerDisplay] ", std::current_exception());
    }
}

// Like runGuarded, but for a task with a result, which is dropped. PosArgumentError has its own
// handler ahead of the catch-all, so a QR refused for its arguments is logged as skipped and not
// as a device failure.
QCoro::Task<void> runPaymentQr(QCoro::Task<std::optional<QString>> action)
{
    try {
        co_await std::move(action);
    } catch (const PosArgumentError &e) {
        qDebug().noquote() << QStringLiteral("[CustomerDisplay] payment QR skipped: ") + e.message();
    } catch (...) {
        logFailure("[CustomerDisplay] ", std::current_exception());
    }
}

} // namespace

LiveCustomerDisplayBroker::LiveCustomerDisplayBroker(CustomerDisplayLanSink *lan,
                                                     std::shared_ptr<CustomerDisplayUsbDispatcher> usb,
                                                     QObject *parent)
    : CustomerDisplayBroker(parent), lan(lan), usb(std::move(usb))
{
    // Starting a running single-shot timer restarts it, so several idle requests in quick
    // succession end in one showIdleNow call.
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(std::chrono::milliseconds(250));
    connect(&m_idleTimer, &QTimer::timeout, this, &LiveCustomerDisplayBroker::showIdleNow);
}

LiveCustomerDisplayBroker::~LiveCustomerDisplayBroker() = default;

// The QR and its later result both derive their session here, so they agree despite stray spaces:
// " A12 " and "A12" both give "A12", while a blank or absent number gives "pos-qr".
QString LiveCustomerDisplayBroker::lanSessionId(const std::optional<QString> &orderNumber)
{
    const QString trimmed = orderNumber ? orderNumber->trimmed() : QString();
    return trimmed.isEmpty() ? QStringLiteral("pos-qr") : trimmed;
}

// Leaves paymentGeneration alone: the counter rises when a payment is shown, not when one ends.
void LiveCustomerDisplayBroker::clearPayment()
{
    m_paymentOnScreen = false;
    setOrderOnScreen(std::nullopt);
}

void LiveCustomerDisplayBroker::safe(QCoro::Task<void> action)
{
    // Not awaited: the caller never waits for a device.
    runGuarded(std::move(action));
}

QCoro::Task<void> LiveCustomerDisplayBroker::initialize()
{
    safe(lan->start());
    // The flag is set before the startup task is launched, so a second call takes the idle branch
    // even if the first startup is still running or has failed.
    if (!usbStartupDone) {
        usbStartupDone = true;
        safe(usb->initializeWindowsCustomerDisplays(logoUrl(), restaurantName()));
    } else {
        safe(usb->showSmartPosIdleCustomerDisplay(logoUrl(), restaurantName()));
    }
    co_return;
}

void LiveCustomerDisplayBroker::showCart(const QJsonObject &cart)
{
    // A line added within the idle delay: the cart stands, not the idle screen.
    m_idleTimer.stop();
    safe(usb->showDqr222Cart(brandedCart(cart)));
}

void LiveCustomerDisplayBroker::showIdleHome()
{
    // Both values are recorded now because a payment may start or end before the timer fires, and
    // showIdleNow needs the state at the time of the request.
    m_idleRequestGeneration = paymentGeneration;
    m_idleRequestedDuringPayment = m_paymentOnScreen;
    m_idleTimer.start();
}

// With a request made at generation 3, a cash payment during the delay becomes generation 4, and 4
// > 3 drops the idle request. Cash taken before the request gives 3 > 3, so idle goes ahead.
void LiveCustomerDisplayBroker::showIdleNow()
{
    // A cash success since the request returns the displays to ready itself.
    if (m_lastCashGeneration > m_idleRequestGeneration)
        return;
    // The cart is emptied even during a payment. The idle screens below are skipped if a payment
    // is showing now or was showing at the request, so a result that arrived during the delay is
    // not wiped.
    const QJsonObject emptyCart{{QStringLiteral("items"), QJsonArray()}};
    safe(usb->showDqr222Cart(emptyCart));
    if (m_paymentOnScreen || m_idleRequestedDuringPayment)
        return;
    lan->clear(QStringLiteral("idle"), std::nullopt);
    safe(usb->showDqr222HomeIfIdle());
    safe(usb->showSmartPosIdleCustomerDisplay(logoUrl(), restaurantName()));
}

void LiveCustomerDisplayBroker::showPaymentQr(const QString &orderLabel, const QString &payeeName,
                                              const QString &paymentLink, int timeoutSeconds,
                                              const QString &displayUpiId, double amount)
{
    ++paymentGeneration;
    m_paymentOnScreen = true;
    setOrderOnScreen(orderLabel.trimmed());
    const QString session = lanSessionId(orderLabel);
    // The limit counts UTF-8 bytes, not characters. Exceeding it skips the LAN side alone; the
    // payment state stays set and the USB display still gets the link.
    const qsizetype qrBytes = paymentLink.toUtf8().size();
    if (qrBytes > customer_display_protocol::maxQrDataBytes) {
        // Sent, it would close every display at each send.
        qDebug().noquote() << QStringLiteral("[CustomerDisplay] LAN QR skipped: the payment QR has %1 bytes, more than "
                                             "the %2 a display takes.")
                                  .arg(qrBytes)
                                  .arg(customer_display_protocol::maxQrDataBytes);
    } else {
        // An exception from the LAN side must not leave this method, or the USB call below would
        // never run.
        try {
            const std::optional<QString> merchant =
                payeeName.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(payeeName);
            lan->showQr(amount, merchant, orderLabel, session, paymentLink, logoUrl(), restaurantName(),
                        timeoutSeconds);
        } catch (const std::exception &e) {
            qDebug().noquote() << QStringLiteral("[CustomerDisplay] LAN QR skipped: ") + QString::fromUtf8(e.what());
        }
    }
    const std::optional<QString> upiId =
        displayUpiId.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(displayUpiId);
    runPaymentQr(usb->showSmartPosUpiQr(orderLabel, paymentLink, logoUrl(), restaurantName(), timeoutSeconds,
                                        upiId, amount));
}

// A result for an order that is not on display returns before touching the state or either device,
// so it cannot replace another customer's payment screen.
void LiveCustomerDisplayBroker::paymentSuccess(const QString &orderNumber, const QDateTime &paidAt, double amount)
{
    if (!displaysOrder(orderNumber))
        return;
    clearPayment();
    lan->paymentSuccess(orderNumber, lanSessionId(orderNumber));
    safe(usb->showSmartPosPaymentSuccess(orderNumber, paidAt, logoUrl(), restaurantName(), amount));
}

void LiveCustomerDisplayBroker::paymentFailed(const QString &orderNumber)
{
    if (!displaysOrder(orderNumber))
        return;
    clearPayment();
    lan->paymentFailed(orderNumber, lanSessionId(orderNumber));
    safe(usb->showDqr222PaymentFailed(orderNumber));
}

void LiveCustomerDisplayBroker::paymentExpired(const QString &orderNumber)
{
    if (!displaysOrder(orderNumber))
        return;
    clearPayment();
    lan->paymentExpired(orderNumber, lanSessionId(orderNumber));
    safe(usb->showSmartPosPaymentExpired(orderNumber, logoUrl(), restaurantName()));
}

void LiveCustomerDisplayBroker::paymentCancelled(const QString &orderNumber)
{
    if (!displaysOrder(orderNumber))
        return;
    clearPayment();
    lan->clear(QStringLiteral("cancelled"), lanSessionId(orderNumber));
    safe(usb->cancelSmartPosCustomerDisplay(orderNumber, logoUrl(), restaurantName()));
}

void LiveCustomerDisplayBroker::parkHeldPayment()
{
    // Copied before clearPayment resets it; read afterwards, it would always lead to the "pos-qr"
    // session.
    const std::optional<QString> held = orderOnScreen();
    clearPayment();
    lan->clear(QStringLiteral("held"), lanSessionId(held));
    safe(usb->clearSmartPosCustomerDisplay());
}

void LiveCustomerDisplayBroker::showCashPaymentSuccess(const QString &orderNumber, double amount)
{
    const QString trimmed = orderNumber.trimmed();
    // The number taken here identifies this cash payment when its display task ends. If it is 5
    // and a QR shown meanwhile raises the counter to 6, the comparison fails and the QR's state is
    // kept.
    const quint64 generation = ++paymentGeneration;
    m_lastCashGeneration = generation;
    m_paymentOnScreen = true;
    setOrderOnScreen(trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed));
    auto task = usb->showSmartPosPaymentSuccess(trimmed, QDateTime::currentDateTime(), logoUrl(), restaurantName(),
                                                amount);
    QPointer<LiveCustomerDisplayBroker> self(this);
    // The lambda captures nothing and takes its values as parameters, because parameters are
    // copied into the coroutine frame while captures would vanish with the temporary lambda at the
    // end of this statement. The QPointer covers a broker destroyed before the task ends. A failed
    // task also reaches the clearing step.
    [](QCoro::Task<void> action, QPointer<LiveCustomerDisplayBroker> self, quint64 generation) -> QCoro::Task<void> {
        try {
            co_await std::move(action);
        } catch (...) {
            logFailure("[CustomerDisplay] ", std::current_exception());
        }
        // A payment shown since then is not this one to clear.
        if (self && self->paymentGeneration == generation)
            self->clearPayment();
    }(std::move(task), self, generation);
}

QCoro::Task<CustomerDisplayStatus> LiveCustomerDisplayBroker::hardwareStatus()
{
    // This copy lives in the coroutine frame and keeps the dispatcher alive across the wait, even
    // if the broker is destroyed.
    auto keep = usb;
    co_return co_await keep->getWindowsCustomerDisplayStatus();
}
