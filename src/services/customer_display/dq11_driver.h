#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

#include "services/customer_display/customer_display_status.h"
#include "services/customer_display/serial_port_rule.h"
#include "services/printing/print_serial_chain.h"

class Dq11Frames;

struct Dq11DriverOptions
{
    // The driver's waits and its clock run this much faster in tests
    // (0.01: a second passes in 10 ms); the texts still count seconds.
    double timeScale = 1.0;
    // The display's port, or none; the real discovery by default.
    std::function<std::optional<QString>()> discover;
    // The system's serial ports as the real discovery reads them.
    std::function<QList<SerialPortRecord>()> listPorts;
    // Speaks the paid amount's sentence; QtTextToSpeech by default.
    std::function<QCoro::Task<void>(QString)> speak;
    // The frames; the process's own by default.
    Dq11Frames *frames = nullptr;
    std::chrono::milliseconds writeLimit{15000};
};

// The DQ11 shows the last whole frame it received; every screen is drawn here
// and written as 307,200 raw bytes, the port opened per frame. One state for
// the display: each flow that takes the screen over raises the generation and
// stops quietly at its next check once another flow has taken it.
class Dq11Driver : public QObject
{
    Q_OBJECT

public:
    static constexpr qint32 baudRate = 921600;
    static constexpr qsizetype frameLength = 320 * 480 * 2;

    using Options = Dq11DriverOptions;

    explicit Dq11Driver(Options options = {}, QObject *parent = nullptr);
    ~Dq11Driver() override;

    static Dq11Driver &instance();

    QCoro::Task<UsbDisplayStatus> getDq11DisplayStatus();
    QCoro::Task<void> showDq11HomeIfIdle(std::optional<QString> restaurantLogoUrl, std::optional<QString> restaurantName);
    // True when the QR frame reached the display.
    QCoro::Task<bool> showDq11PaymentQr(QString orderNumber, QString qrPayload, std::optional<QString> restaurantLogoUrl,
                                        std::optional<QString> restaurantName, int timeoutSeconds, double amount);
    QCoro::Task<void> showDq11PaymentSuccess(QString orderNumber, QDateTime paidAt,
                                             std::optional<QString> restaurantLogoUrl,
                                             std::optional<QString> restaurantName, double amount);
    QCoro::Task<void> showDq11PaymentCancelled(QString orderNumber, std::optional<QString> restaurantLogoUrl,
                                               std::optional<QString> restaurantName);
    QCoro::Task<void> clearDq11CustomerDisplay();

    // Opens the port, writes the frame whole and closes it. Throws for a frame
    // of the wrong length (nothing is opened) or a port outside the platform rule.
    // The status reads a port whose last write failed as not answering.
    QCoro::Task<void> writeFrame(QString port, QByteArray frame);

    // The sentence spoken for a paid amount ("Thank you, Boss! You paid …").
    static QString paymentSentence(double amount);

    bool paymentActive() const { return m_paymentActive; }
    int generation() const { return m_generation; }

    // The discovery over the system's ports: a listed DQ11 that opens, or
    // the one `held` open by this driver (a second open of it fails).
    static std::optional<QString> discoverPort();
    static std::optional<QString> discoverPort(const QList<SerialPortRecord> &records,
                                               const std::optional<QString> &held);

private:
    QCoro::Task<void> sendFrame(QString port, QByteArray frame);
    QCoro::Task<void> queueFrameWrite(QString port, QByteArray frame, int generation);
    QCoro::Task<void> refreshPaymentCountdown(int generation, QString port, QDateTime expiry, QString orderNumber,
                                              QString payload, std::optional<QString> name, double amount);
    QCoro::Task<void> showExpiredGrace(int generation, QString port, std::optional<QString> logoUrl,
                                       std::optional<QString> name);
    QCoro::Task<void> returnHomeAfterCancelled(int generation, QString port);
    QCoro::Task<void> announcePayment(double amount);
    QCoro::Task<void> sleep(std::chrono::milliseconds duration);
    std::optional<QString> findPort();
    void cancelTimers();
    void rememberBranding(const std::optional<QString> &logoUrl, const std::optional<QString> &name);
    QString homeKey(const QString &port) const;
    QDateTime now() const;
    Dq11Frames &frames();

    Options m_options;
    QDateTime m_wallStart;
    QElapsedTimer m_clock;
    PrintSerialChain m_writeQueue;
    int m_generation = 0;
    bool m_paymentActive = false;
    bool m_homeBusy = false;
    bool m_countdownBusy = false;
    std::optional<QString> m_lastHomeKey;
    std::optional<QString> m_restaurantName;
    std::optional<QString> m_restaurantLogoUrl;
    QTimer m_expiryTimer;
    QTimer m_countdownTimer;
    std::optional<QString> m_heldPort; // open for a frame now
    // Port -> the error of its last write, until a write to it succeeds.
    QHash<QString, QString> m_writeErrors;
};
