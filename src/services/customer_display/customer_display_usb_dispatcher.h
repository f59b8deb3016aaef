/*
 * Puts an abstract coroutine interface between callers and the serial hardware, with one
 * implementation working over a borrowed UsbDisplayDispatcher. Code that holds the base type can
 * be given another implementation without a port attached. Each operation returns a QCoro task, so
 * its result or exception reaches whoever awaits that task. Two operations yield a value, the mode
 * that took the QR and the display status; the others only complete. Arguments travel by value,
 * which gives a suspended operation its own copies to work from.
 */
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <QCoroTask>

#include <optional>

#include "services/customer_display/customer_display_status.h"

// What the display broker asks of the USB serial displays (DQR-222, DQ11):
// the dispatcher's operations and the DQR-222 driver's cart, idle and failure
// screens. Every call may fail; the broker only logs it.
class CustomerDisplayUsbDispatcher
{
public:
    // Virtual so that an implementation can be destroyed through a pointer to this base.
    virtual ~CustomerDisplayUsbDispatcher() = default;

    // Keep these parameters by value in every override: a coroutine copies them into its frame,
    // whereas a reference could dangle once the caller's expression ends. An empty optional stands
    // for a logo or name that was not supplied.
    virtual QCoro::Task<void> initializeWindowsCustomerDisplays(std::optional<QString> logoUrl,
                                                                std::optional<QString> restaurantName) = 0;
    virtual QCoro::Task<void> showSmartPosIdleCustomerDisplay(std::optional<QString> logoUrl,
                                                              std::optional<QString> restaurantName) = 0;
    // The display mode that took the QR, or none.
    virtual QCoro::Task<std::optional<QString>> showSmartPosUpiQr(QString orderNumber, QString upiUrl,
                                                                  std::optional<QString> logoUrl,
                                                                  std::optional<QString> restaurantName,
                                                                  int timeoutSeconds,
                                                                  std::optional<QString> displayUpiId,
                                                                  double amount) = 0;
    virtual QCoro::Task<void> showSmartPosPaymentSuccess(QString orderNumber, QDateTime paidAt,
                                                         std::optional<QString> logoUrl,
                                                         std::optional<QString> restaurantName, double amount) = 0;
    virtual QCoro::Task<void> showSmartPosPaymentExpired(QString orderNumber, std::optional<QString> logoUrl,
                                                         std::optional<QString> restaurantName) = 0;
    virtual QCoro::Task<void> cancelSmartPosCustomerDisplay(QString orderNumber, std::optional<QString> logoUrl,
                                                            std::optional<QString> restaurantName) = 0;
    virtual QCoro::Task<void> clearSmartPosCustomerDisplay() = 0;
    virtual QCoro::Task<CustomerDisplayStatus> getWindowsCustomerDisplayStatus() = 0;

    // QJsonObject is implicitly shared, so taking the cart by value costs a reference count and
    // not a deep copy.
    virtual QCoro::Task<void> showDqr222Cart(QJsonObject cart) = 0;
    virtual QCoro::Task<void> showDqr222HomeIfIdle() = 0;
    virtual QCoro::Task<void> showDqr222PaymentFailed(QString orderNumber) = 0;
};

// A forward declaration is enough because the class below stores only a reference; includers of
// this header do not depend on the full definition.
class UsbDisplayDispatcher;

// The attached serial displays (through the process's USB dispatcher and its
// DQR-222 driver) as the broker sees them.
class SerialUsbDisplayDispatcher : public CustomerDisplayUsbDispatcher
{
public:
    // Explicit, so that a UsbDisplayDispatcher is not silently converted into this adapter. The
    // argument is kept by reference and must stay alive for as long as the adapter is used.
    explicit SerialUsbDisplayDispatcher(UsbDisplayDispatcher &displays);

    QCoro::Task<void> initializeWindowsCustomerDisplays(std::optional<QString> logoUrl,
                                                        std::optional<QString> restaurantName) override;
    QCoro::Task<void> showSmartPosIdleCustomerDisplay(std::optional<QString> logoUrl,
                                                      std::optional<QString> restaurantName) override;
    QCoro::Task<std::optional<QString>> showSmartPosUpiQr(QString orderNumber, QString upiUrl,
                                                          std::optional<QString> logoUrl,
                                                          std::optional<QString> restaurantName, int timeoutSeconds,
                                                          std::optional<QString> displayUpiId,
                                                          double amount) override;
    QCoro::Task<void> showSmartPosPaymentSuccess(QString orderNumber, QDateTime paidAt, std::optional<QString> logoUrl,
                                                 std::optional<QString> restaurantName, double amount) override;
    QCoro::Task<void> showSmartPosPaymentExpired(QString orderNumber, std::optional<QString> logoUrl,
                                                 std::optional<QString> restaurantName) override;
    QCoro::Task<void> cancelSmartPosCustomerDisplay(QString orderNumber, std::optional<QString> logoUrl,
                                                    std::optional<QString> restaurantName) override;
    QCoro::Task<void> clearSmartPosCustomerDisplay() override;
    QCoro::Task<CustomerDisplayStatus> getWindowsCustomerDisplayStatus() override;
    QCoro::Task<void> showDqr222Cart(QJsonObject cart) override;
    QCoro::Task<void> showDqr222HomeIfIdle() override;
    QCoro::Task<void> showDqr222PaymentFailed(QString orderNumber) override;

private:
    // Borrowed, not owned: the dispatcher has to outlive this object and any of its operations
    // still in progress. The reference cannot be reseated, so the adapter stays bound to one
    // dispatcher.
    UsbDisplayDispatcher &m_displays;
};
