#pragma once

#include <QObject>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "services/printing/printer_health.h"

class PosTimeLimitSignal;

// Limits of the printer checks; tests shorten them.
struct PrinterStatusLimits
{
    std::chrono::milliseconds settingsLoad{3000};
    std::chrono::milliseconds probe{6000};
    std::chrono::milliseconds probeWithScan{25000};
    std::chrono::milliseconds poll{5000};
};

// Keeps the health of the saved printer for every screen and for the print
// queue. Starts with state none and no issues; start() acts on its first call
// only (a check with a Bluetooth scan, then one every 5 s while none runs);
// dispose() stops all checking.
class PrinterStatusService : public QObject
{
    Q_OBJECT

public:
    using Probe = std::function<QCoro::Task<PrinterHealth>(bool allowBluetoothScan)>;
    using SettingsLoader = std::function<QCoro::Task<std::optional<UsbPrinterConfig>>()>;

    static inline const QString settingsFailedMessage =
        QStringLiteral("Could not load printer settings. Open Printer setup and try again.");
    static inline const QString noResponseMessage =
        QStringLiteral("Printer did not respond. Check the connection, then refresh or test print.");

    // The probe and loader are the saved printer's operations by default.
    explicit PrinterStatusService(QObject *parent = nullptr);
    ~PrinterStatusService() override;

    PrinterHealth health() const { return m_health; }
    bool isStarted() const { return m_started; }
    bool isDisposed() const { return m_disposed; }
    bool isChecking() const { return m_checking; }
    bool hasChecked() const { return m_hasChecked; }
    bool isPolling() const { return m_poll.isActive(); }

    void setProbe(Probe probe) { m_probe = std::move(probe); }
    void setSettingsLoader(SettingsLoader loader) { m_loadSettings = std::move(loader); }
    void setLimits(const PrinterStatusLimits &limits) { m_limits = limits; }

    // One check at once, then periodic checks. Never throws.
    QCoro::Task<void> start();
    void dispose();

    // One check at a time: asking during a check asks for one more after it.
    // Never throws.
    virtual QCoro::Task<void> refresh(bool allowBluetoothScan = false);
    // A print has just failed: the health changes at once and a running
    // check's result is dropped.
    void markUnreachable(const std::exception_ptr &error);
    // A health measured elsewhere (a test print, printer setup).
    void applyHealth(const PrinterHealth &health);
    // The application came back to the foreground.
    void onApplicationResumed();
    // Only a return from hidden or suspended is a return to the foreground.
    void didChangeAppLifecycleState(Qt::ApplicationState state);

signals:
    void changed();

protected:
    // Runs once, from the first start(): a scanning check and the poll.
    virtual QCoro::Task<void> startChecking();
    virtual void stopChecking();
    // Notifies only when the health differs.
    void setHealth(const PrinterHealth &health);

private:
    QCoro::Task<void> checkOnce(bool allowBluetoothScan);
    void settleHealth(const PrinterHealth &health);

    PrinterHealth m_health;
    bool m_started = false;
    bool m_disposed = false;
    bool m_checking = false;
    bool m_hasChecked = false;
    bool m_inBackground = false;
    quint64 m_generation = 0;
    std::shared_ptr<PosTimeLimitSignal> m_inFlight;
    bool m_followUpWanted = false;
    bool m_followUpScan = false;
    Probe m_probe;
    SettingsLoader m_loadSettings;
    PrinterStatusLimits m_limits;
    QTimer m_poll;
};
