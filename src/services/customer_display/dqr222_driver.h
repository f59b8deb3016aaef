#pragma once

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "services/customer_display/customer_display_status.h"
#include "services/customer_display/dqr222_serial_connection.h"
#include "services/printing/print_serial_chain.h"

struct Dqr222DriverOptions
{
    Dqr222SerialTiming serial;
    // The driver's own waits (return to ready, retry, QR expiry) are
    // multiplied by this; tests shorten them.
    double timeScale = 1.0;
    // The port of the attached display, or none; the real discovery by default.
    std::function<std::optional<QString>()> discover;
};

// Keeps one DQR-222 in step with the register: the ready screen, the cart, the
// payment QR and its results. Writes go through one serial queue, each stamped
// with the generation of its moment; a stale write is dropped when its turn
// comes and a payment screen is never overwritten by a cart.
class Dqr222Driver : public QObject
{
    Q_OBJECT

public:
    using Options = Dqr222DriverOptions;

    explicit Dqr222Driver(Options options = {}, QObject *parent = nullptr);
    ~Dqr222Driver() override;

    // The process's display.
    static Dqr222Driver &instance();

    // Fails only for a malformed cart.
    QCoro::Task<void> showDqr222Cart(QJsonObject cart);
    // Never fails; the restaurant's name and logo are not shown by this display.
    QCoro::Task<void> showDqr222HomeIfIdle(std::optional<QString> restaurantName = std::nullopt,
                                           std::optional<QString> restaurantLogoUrl = std::nullopt);
    // True when the QR is on the display; fails only when the command cannot be built.
    QCoro::Task<bool> showDqr222PaymentQr(QString orderNumber, QString upiUrl, int timeoutSeconds,
                                          std::optional<QString> displayUpiId, double amount);
    QCoro::Task<void> showDqr222PaymentSuccess(QString orderNumber, QDateTime paidAt);
    QCoro::Task<void> showDqr222PaymentExpired(QString orderNumber);
    // Only for the order on the display.
    QCoro::Task<void> showDqr222PaymentFailed(QString orderNumber);
    QCoro::Task<void> showDqr222PaymentCancelled(QString orderNumber);
    // A held payment: back to the ready screen.
    QCoro::Task<void> clearDqr222CustomerDisplay();
    // Discovers the port; keeps the driver in step with a display plugged in,
    // moved or removed. A port whose last write failed reads as not answering.
    QCoro::Task<UsbDisplayStatus> getDqr222DisplayStatus();

    // The port found by the last status check.
    std::optional<QString> knownPort() const { return m_knownPort; }
    // A failed media read: the next operation looks for the display again.
    void forgetKnownPort() { m_knownPort.reset(); }
    bool paymentActive() const { return m_paymentActive; }
    bool jpegCartFallback() const { return m_jpegCartFallback; }
    int displayGeneration() const { return m_displayGeneration; }

    // For the media work, which shares the queue, the generation and the flags.
    Dqr222SerialConnection &connection() { return *m_connection; }
    void setMediaBusy(bool busy) { m_mediaBusy = busy; }
    bool mediaBusy() const { return m_mediaBusy; }
    // Runs `operation` in queue order; the caller gets its result or failure.
    QCoro::Task<void> queueDqr222Operation(std::function<QCoro::Task<void>()> operation);
    // The known port, else the port held open, else a discovery (forced: always).
    std::optional<QString> findDqr222Port(bool forceDiscovery = false);
    // Completes when everything queued before has finished.
    QCoro::Task<void> waitForDisplayWrites();
    // A queued write of `commands`, dropped at its turn when `generation` is no
    // longer current (or a cart meets a payment, or rotation meets media work).
    QCoro::Task<void> queueCommandWrite(QString port, QStringList commands, int generation);
    // Writes at once (sound filter, checks, response check); a failure of the
    // link closes it and forgets the known and ready ports.
    QCoro::Task<void> writeCommands(QString port, QStringList commands);
    std::optional<QString> readyPort() const { return m_readyPort; }
    void setReadyPort(std::optional<QString> port) { m_readyPort = std::move(port); }

private:
    struct PendingQr
    {
        int generation = 0;
        QString key;
        std::shared_ptr<PosTimeLimitSignal> done;
        std::shared_ptr<bool> result;
    };

    void validateResponse(const QString &port, const QStringList &commands, const QString &response);
    QCoro::Task<void> writeReady(QString port, int generation);
    QCoro::Task<void> drainCartDisplay();
    QCoro::Task<bool> writePaymentQr(QString orderNumber, QString command, int timeoutSeconds);
    QCoro::Task<void> showExpired(QString port, int generation, std::optional<QString> orderNumber);
    QCoro::Task<void> returnHomeAfterResult(QString port, int generation, bool clearCart,
                                            std::chrono::milliseconds delay);
    void startReturnHome(const QString &port, int generation, bool clearCart, bool afterDelay);
    void cancelExpiryTimer();
    std::chrono::milliseconds scaled(std::chrono::milliseconds value) const;

    Options m_options;
    std::unique_ptr<Dqr222SerialConnection> m_connection;
    PrintSerialChain m_queue;
    int m_displayGeneration = 0;
    bool m_paymentActive = false;
    bool m_mediaBusy = false;
    bool m_homeWriteRunning = false;
    bool m_cartDrainRunning = false;
    std::optional<QString> m_desiredCart;
    std::optional<QString> m_suppressedCart;
    std::optional<QString> m_readyPort;
    std::optional<QString> m_knownPort;
    std::optional<QString> m_welcomePort;
    // Port -> the error of its last write, until a write to it succeeds.
    QHash<QString, QString> m_writeErrors;
    bool m_jpegCartFallback = false;
    std::optional<QString> m_paymentOrderNumber;
    QTimer m_paymentExpiryTimer;
    std::optional<PendingQr> m_pendingPaymentQr;
};
