/*
 * Simulates the USB customer display for tests, with control over when calls finish and whether
 * they fail. Most calls format their arguments into a line and hand it to step(), which logs it,
 * waits while held is set, and then returns or throws. The log belongs to the test and is held by
 * reference, so other doubles can write to it too and it must outlive the dispatcher.
 */
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <QCoroTimer>

#include "services/customer_display/customer_display_usb_dispatcher.h"
#include "utils/pos_errors.h"

// Every call as one line, in the order made.
struct DisplayCallLog
{
    QStringList calls;
};

// USB calls finish only when the test releases them, like a slow serial port.
class RecordingUsbDisplayDispatcher : public CustomerDisplayUsbDispatcher
{
public:
    explicit RecordingUsbDisplayDispatcher(DisplayCallLog &log) : log(log) {}
    bool fail = false;
    bool failQrWithArgument = false;
    QList<QJsonObject> carts;
    // Calls that are logged but not yet released; a test can wait on this to know that a call has
    // arrived.
    int pending = 0;
    bool held = false; // calls wait until released

    // Takes the line by value because the coroutine may still be suspended after the caller's
    // string is gone.
    QCoro::Task<void> step(QString line)
    {
        log.calls.append(QStringLiteral("usb ") + line);
        ++pending;
        // Looks at held again every 5 ms, so an event loop must be running for a waiting call to
        // notice its release.
        while (held)
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        --pending;
        // Read after the wait, so a test can set fail while a call is held and still make it
        // throw. By then pending has already gone down.
        if (fail)
            throw PosStateError(QStringLiteral("port gone"));
    }

    QCoro::Task<void> initializeWindowsCustomerDisplays(std::optional<QString> logo, std::optional<QString> name) override
    {
        return step(QStringLiteral("startup %1 %2").arg(logo.value_or(QStringLiteral("-")), name.value_or(QStringLiteral("-"))));
    }
    QCoro::Task<void> showSmartPosIdleCustomerDisplay(std::optional<QString> logo, std::optional<QString> name) override
    {
        return step(QStringLiteral("idle %1 %2").arg(logo.value_or(QStringLiteral("-")), name.value_or(QStringLiteral("-"))));
    }
    QCoro::Task<std::optional<QString>> showSmartPosUpiQr(QString order, QString upi, std::optional<QString>,
                                                          std::optional<QString>, int timeout,
                                                          std::optional<QString> upiId, double amount) override
    {
        // Order A1, link L, 90 seconds, no UPI id and amount 250 give "qr A1 L 90 - 250"; the dash
        // marks a missing value.
        co_await step(QStringLiteral("qr %1 %2 %3 %4 %5").arg(order, upi).arg(timeout).arg(upiId.value_or(QStringLiteral("-"))).arg(amount));
        // Reached only when step() did not throw, so fail wins if both flags are set.
        if (failQrWithArgument)
            throw PosArgumentError(QStringLiteral("Invalid argument (upiUrl)"));
        co_return QStringLiteral("dqr222");
    }
    QCoro::Task<void> showSmartPosPaymentSuccess(QString order, QDateTime, std::optional<QString>,
                                                 std::optional<QString>, double amount) override
    {
        return step(QStringLiteral("success %1 %2").arg(order).arg(amount));
    }
    QCoro::Task<void> showSmartPosPaymentExpired(QString order, std::optional<QString>, std::optional<QString>) override
    {
        return step(QStringLiteral("expired ") + order);
    }
    QCoro::Task<void> cancelSmartPosCustomerDisplay(QString order, std::optional<QString>, std::optional<QString>) override
    {
        return step(QStringLiteral("cancel ") + order);
    }
    QCoro::Task<void> clearSmartPosCustomerDisplay() override { return step(QStringLiteral("clear")); }
    // Answers without step(): the query is not logged, held or failed.
    QCoro::Task<CustomerDisplayStatus> getWindowsCustomerDisplayStatus() override
    {
        CustomerDisplayStatus status;
        status.connected = true;
        status.device = QStringLiteral("dqr222");
        status.port = QStringLiteral("/dev/pts/9");
        co_return status;
    }
    QCoro::Task<void> showDqr222Cart(QJsonObject cart) override
    {
        // Stored at once, even while the call itself is held. The log line carries only the item
        // count, which is 0 when the cart has no items array.
        carts.append(cart);
        return step(QStringLiteral("cart %1").arg(cart.value(QStringLiteral("items")).toArray().size()));
    }
    QCoro::Task<void> showDqr222HomeIfIdle() override { return step(QStringLiteral("dqr home")); }
    QCoro::Task<void> showDqr222PaymentFailed(QString order) override { return step(QStringLiteral("failed ") + order); }

private:
    DisplayCallLog &log;
};

