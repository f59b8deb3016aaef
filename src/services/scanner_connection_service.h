#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "services/speech/host_method_channel.h"

struct ScannerConnectionStatus
{
    bool connected = false;
    int deviceCount = 0;
    bool hasHardwareKeyboard = false;
    QString message;
};

// The latest known state of the barcode scanner hardware, for the status
// views. Asks the host's "getStatus" on "pos_main/scanner_status", then on
// "kovra_pos/scanner_status", when started, every 5 s and on each return to
// the foreground; observers hear of every answer and of every scanned code.
class ScannerConnectionService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool connected READ connected NOTIFY changed)
    Q_PROPERTY(int deviceCount READ deviceCount NOTIFY changed)
    Q_PROPERTY(bool hasHardwareKeyboard READ hasHardwareKeyboard NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString detail READ detail NOTIFY changed)

public:
    static inline const QString primaryChannel = QStringLiteral("pos_main/scanner_status");
    static inline const QString secondaryChannel = QStringLiteral("kovra_pos/scanner_status");
    static inline const QString checkingMessage = QStringLiteral("Checking scanner connection…");
    static inline const QString connectedMessage = QStringLiteral("Scanner connected.");
    static inline const QString notConnectedMessage = QStringLiteral("Scanner is not connected.");
    static inline const QString unableMessage = QStringLiteral("Unable to check scanner connection.");
    static constexpr std::chrono::milliseconds defaultPollInterval{5000};

    using Channels = std::vector<std::shared_ptr<HostMethodChannel>>;

    // Without channels: this build's host end on the first channel, nothing on the second.
    explicit ScannerConnectionService(QObject *parent = nullptr);
    ScannerConnectionService(Channels channels, std::chrono::milliseconds pollInterval, QObject *parent = nullptr);
    ~ScannerConnectionService() override;

    const ScannerConnectionStatus &status() const { return m_status; }
    // The host's last answer: a code typed earlier says nothing of a scanner
    // unplugged since.
    bool connected() const { return m_status.connected; }
    int deviceCount() const { return m_status.deviceCount; }
    bool hasHardwareKeyboard() const { return m_status.hasHardwareKeyboard; }
    QString message() const { return m_status.message; }
    QString detail() const;
    bool isStarted() const { return m_started; }
    bool isDisposed() const { return m_disposed; }
    bool isPolling() const { return m_poll.isActive(); }

    // The first call refreshes once, then every poll interval; later calls do nothing.
    QCoro::Task<void> start();
    // Never throws to a caller that does not await it: see runRefresh().
    QCoro::Task<void> refresh();
    // Starts a refresh whose failures are logged (timers, lifecycle, views).
    Q_INVOKABLE void requestRefresh();
    // Scanner input arrived: observers hear of it; the record stays the host's.
    Q_INVOKABLE void markInput();
    void onApplicationStateChanged(Qt::ApplicationState state);
    void dispose();

    // Asks the channels in order; see the class comment.
    static QCoro::Task<ScannerConnectionStatus> readScannerConnectionStatus(Channels channels);
    static ScannerConnectionStatus statusFromAnswer(const QVariantMap &answer);

signals:
    void changed();
    void inputMarked();

private:
    Channels m_channels;
    ScannerConnectionStatus m_status;
    QTimer m_poll;
    bool m_started = false;
    bool m_disposed = false;
    bool m_inBackground = false;
};
