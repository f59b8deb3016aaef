#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

#include "services/customer_display/customer_display_status.h"
#include "services/offline/connectivity_service.h"
#include "services/printing/printer_health.h"
#include "services/printing/printer_status_service.h"
#include "services/scanner_connection_service.h"

// Any connected network display counts; a serial one only when it names a known device.
bool qrDisplayIsConnected(int lanDevices, const std::optional<CustomerDisplayStatus> &status);
QString posQrDisplayDetail(int lanDevices, const std::optional<CustomerDisplayStatus> &status);
QString posPrinterStatusDetail(const PrinterHealth &health);

struct PosStatusSummary
{
    bool allReady = false;
    bool hasError = false;
};
PosStatusSummary posStatusSummary(ConnectionStatus connectivity, bool qrOk, const PrinterHealth &health,
                                  bool scannerConnected, bool printerChecking = false);

// Where the status views read the customer displays and open printer setup;
// the process-wide broker, LAN service and printer setup unless replaced.
struct PosSystemStatusHooks
{
    std::function<QCoro::Task<CustomerDisplayStatus>()> hardwareStatus;
    std::function<int()> lanDeviceCount;
    // Emits changed() when the network displays change; watched from start().
    std::function<QObject *()> lanNotifier;
    std::function<QCoro::Task<void>()> openPrinterSetup;
    std::chrono::milliseconds scannerLimit{3000};
    std::chrono::milliseconds displayLimit{4000};
    std::chrono::milliseconds silentInterval{2000};
    std::chrono::milliseconds buttonInterval{15000};

    static PosSystemStatusHooks standard();
    // Tests and the gallery replace what standard() gives; empty restores it.
    static void setStandard(std::function<PosSystemStatusHooks()> make);
};

// What the status views watch: the reachability monitor, the printer health
// and the scanner, given by the host (QML passes its context objects).
class PosSystemStatusSources : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject *connectivity READ connectivityObject WRITE setConnectivity NOTIFY changed)
    Q_PROPERTY(QObject *printerStatus READ printerObject WRITE setPrinterStatus NOTIFY changed)
    Q_PROPERTY(QObject *scanner READ scannerObject WRITE setScanner NOTIFY changed)

public:
    explicit PosSystemStatusSources(QObject *parent = nullptr);

    QObject *connectivityObject() const;
    QObject *printerObject() const;
    QObject *scannerObject() const;
    void setConnectivity(QObject *service);
    void setPrinterStatus(QObject *service);
    void setScanner(QObject *service);

    void setHooks(PosSystemStatusHooks hooks);
    const PosSystemStatusHooks &hooks() const { return m_hooks; }

    ConnectionStatus connectionStatus() const;
    PrinterHealth printerHealth() const;
    bool scannerConnected() const;
    QString scannerDetail() const;
    int lanDeviceCount() const;

    // The gallery's pictures: these readings instead of the services'.
    struct Preview
    {
        ConnectionStatus connectivity = ConnectionStatus::online;
        PrinterHealth printer;
        bool scannerConnected = false;
        QString scannerDetail;
        std::optional<CustomerDisplayStatus> display;
    };
    void setPreview(const Preview &preview);

signals:
    void changed();

protected:
    ConnectivityService *connectivity() const { return m_connectivity; }
    PrinterStatusService *printer() const { return m_printer; }
    ScannerConnectionService *scanner() const { return m_scanner; }
    void watch(QObject *sender, QMetaObject::Connection &slot);
    void watchLan();

    PosSystemStatusHooks m_hooks;
    std::optional<Preview> m_preview;

private:
    QPointer<ConnectivityService> m_connectivity;
    QPointer<PrinterStatusService> m_printer;
    QPointer<ScannerConnectionService> m_scanner;
    QMetaObject::Connection m_connectivityWatch, m_printerWatch, m_scannerWatch, m_lanWatch;
    bool m_lanFollowed = false;
};

// The status dialog: four rows (Internet, Printer, QR display, Scanner), a
// summary, and passes that probe them: a full one as it opens and on Refresh,
// a silent one (printer left out) every 2 s while it is shown.
class PosSystemStatusDialogState : public PosSystemStatusSources
{
    Q_OBJECT
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool allReady READ allReady NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)

public:
    explicit PosSystemStatusDialogState(QObject *parent = nullptr);
    ~PosSystemStatusDialogState() override;

    QVariantList rows() const;
    PosStatusSummary statusSummary() const;
    bool allReady() const { return statusSummary().allReady; }
    QString summary() const;
    bool refreshing() const { return m_refreshing; }
    bool busy() const { return m_busy; }
    bool shown() const { return m_shown; }
    std::optional<CustomerDisplayStatus> lastDisplayStatus() const { return m_preview ? m_preview->display : m_display; }

    // Opening: a full pass and the silent timer. Closing stops both.
    Q_INVOKABLE void start();
    Q_INVOKABLE void stop();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void tapRow(int index);
    // Never fails; failures are logged.
    QCoro::Task<void> runRefresh(bool silent);
    // Closes the dialog, then opens printer setup and waits for it.
    QCoro::Task<void> openPrinter();

signals:
    void closeRequested();

private:
    bool printerChecking() const;

    bool m_shown = false;
    bool m_busy = false;
    bool m_refreshing = false;
    std::optional<CustomerDisplayStatus> m_display;
    QTimer m_timer;
};

// The app bar's status icon: ready, needs attention or error, with its
// tooltip; probes the serial displays when shown and every 15 s.
class PosSystemStatusButtonState : public PosSystemStatusSources
{
    Q_OBJECT
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QString tone READ tone NOTIFY changed)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY changed)

public:
    explicit PosSystemStatusButtonState(QObject *parent = nullptr);
    ~PosSystemStatusButtonState() override;

    PosStatusSummary statusSummary() const;
    QString icon() const;
    QString tone() const;
    QString tooltip() const;
    std::optional<CustomerDisplayStatus> lastDisplayStatus() const { return m_preview ? m_preview->display : m_display; }

    Q_INVOKABLE void start();
    Q_INVOKABLE void open();
    QCoro::Task<void> probeDisplay();

private:
    std::optional<CustomerDisplayStatus> m_display;
    QTimer m_timer;
};

// The status dialog over the register; completes when it closes.
QCoro::Task<void> showPosSystemStatusDialog();
