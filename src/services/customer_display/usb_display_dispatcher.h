#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <chrono>
#include <optional>

#include "services/customer_display/customer_display_status.h"

class Dq11Driver;
class Dqr222Driver;

// Sends one customer-facing state to whichever USB QR displays are attached
// (DQ11, DQR-222), both side by side so that a slow or failing display does not
// hold back the other; remembers which displays took the payment QR now shown.
// Nothing here fails because of a display: failures are logged.
class UsbDisplayDispatcher : public QObject
{
    Q_OBJECT

public:
    static inline const QString dq11Key = QStringLiteral("dq11");
    static inline const QString dqr222Key = QStringLiteral("dqr222");

    UsbDisplayDispatcher(Dq11Driver &dq11, Dqr222Driver &dqr222, QObject *parent = nullptr);

    // Over the process's two drivers.
    static UsbDisplayDispatcher &instance();

    Dq11Driver &dq11() { return m_dq11; }
    Dqr222Driver &dqr222() { return m_dqr222; }

    QCoro::Task<void> showSmartPosIdleCustomerDisplay(std::optional<QString> logoUrl,
                                                      std::optional<QString> restaurantName);
    // The idle screen four times, 2 s apart: displays still waking up get it too.
    QCoro::Task<void> initializeWindowsCustomerDisplays(std::optional<QString> logoUrl,
                                                        std::optional<QString> restaurantName);
    // Answers the display mode ("dq11", "dqr222", "dq11+dqr222") of the displays
    // showing the QR, none when neither took it. With the DQR-222's port known
    // it answers at once ("dqr222") and settles the set in the background.
    QCoro::Task<std::optional<QString>> showSmartPosUpiQr(QString orderNumber, QString upiUrl,
                                                          std::optional<QString> logoUrl,
                                                          std::optional<QString> restaurantName, int timeoutSeconds,
                                                          std::optional<QString> displayUpiId, double amount);
    QCoro::Task<void> showSmartPosPaymentSuccess(QString orderNumber, QDateTime paidAt, std::optional<QString> logoUrl,
                                                 std::optional<QString> restaurantName, double amount);
    QCoro::Task<void> showSmartPosPaymentExpired(QString orderNumber, std::optional<QString> logoUrl,
                                                 std::optional<QString> restaurantName);
    QCoro::Task<void> cancelSmartPosCustomerDisplay(QString orderNumber, std::optional<QString> logoUrl,
                                                    std::optional<QString> restaurantName);
    // A held payment: both displays back to ready; forgets who showed the QR.
    QCoro::Task<void> clearSmartPosCustomerDisplay();
    QCoro::Task<CustomerDisplayStatus> getWindowsCustomerDisplayStatus();

    // The displays that took the payment QR now shown, "dq11" first.
    QStringList activeDisplays() const { return m_activeWindowsUsbDisplays; }
    static std::optional<QString> displayMode(const QStringList &keys);
    // Both statuses into the combined record; with neither connected, a found
    // one that is not answering says why.
    static CustomerDisplayStatus combinedStatus(const UsbDisplayStatus &dq11, const UsbDisplayStatus &dqr222);

    // Tests shorten the start-up's pauses.
    void setStartupPauseForTesting(std::chrono::milliseconds pause) { m_startupPause = pause; }

signals:
    // The payment QR's active set was settled after a fast-path answer.
    void activeDisplaysSettled(const QStringList &keys);

private:
    QCoro::Task<QStringList> foundWindowsUsbDisplays();
    QCoro::Task<QStringList> resolveWindowsUsbDisplays();
    QCoro::Task<void> forEachWindowsDisplay(QStringList keys, std::function<QCoro::Task<void>()> dq11Action,
                                            std::function<QCoro::Task<void>()> dqr222Action);

    Dq11Driver &m_dq11;
    Dqr222Driver &m_dqr222;
    QStringList m_activeWindowsUsbDisplays;
    // Raised by every payment QR and every clear, so a late answer of an
    // earlier QR leaves the set alone.
    quint64 m_qrGeneration = 0;
    std::chrono::milliseconds m_startupPause{2000};
};
