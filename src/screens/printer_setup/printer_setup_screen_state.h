#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <QCoroTask>

#include <functional>
#include <optional>

#include "services/printing/printer_health.h"
#include "services/printing/usb_printer_config.h"

class PosController;
class PrinterStatusService;

// The printer operations printer setup calls; each defaults to the saved
// printer's real operation, tests put doubles in place of some.
struct PrinterSetupServices
{
    std::function<QCoro::Task<QList<UsbPrinterDevice>>()> listUsbPrinters;
    std::function<QCoro::Task<QList<UsbPrinterDevice>>()> listBluetoothPrinters;
    std::function<QCoro::Task<QVariantMap>()> builtInDeviceInfo;
    std::function<QCoro::Task<PrinterHealth>(bool allowBluetoothScan)> probe;
    std::function<QCoro::Task<void>()> warmUp;
    std::function<QCoro::Task<PrinterPaperSensor>(UsbPrinterConfig config)> readPaperSensor;
    std::function<QCoro::Task<PrinterHealth>(std::optional<QString> branch, std::optional<QString> restaurant,
                                             std::optional<QString> terminal)>
        printTestPage;
    std::function<QCoro::Task<void>()> openCashDrawer;
    std::function<QCoro::Task<void>()> stopBluetoothScan;
};

// Printer setup: the one saved receipt printer of the device chosen by
// connection kind (USB / System, LAN, Bluetooth, Built-in), its health, test
// print, drawer kick and clearing, and two printing options. Every action
// checks after each wait that the screen is still open; once it is closed an
// action stops without changing anything or showing a toast.
class PrinterSetupScreenState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool dialogMode READ dialogMode CONSTANT)
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(int currentTab READ currentTab NOTIFY changed)
    Q_PROPERTY(bool builtInAvailable READ builtInAvailable NOTIFY changed)
    Q_PROPERTY(QString builtInDeviceName READ builtInDeviceNameText NOTIFY changed)
    Q_PROPERTY(QString heroTitle READ heroTitle NOTIFY changed)
    Q_PROPERTY(QString heroText READ heroText NOTIFY changed)
    Q_PROPERTY(QString title READ title CONSTANT)
    // The selected printer card.
    Q_PROPERTY(bool hasSavedPrinter READ hasSavedPrinter NOTIFY changed)
    Q_PROPERTY(QString savedName READ savedName NOTIFY changed)
    Q_PROPERTY(QString savedConnection READ savedConnection NOTIFY changed)
    Q_PROPERTY(QString savedAddress READ savedAddress NOTIFY changed)
    Q_PROPERTY(QString cardStatusLine READ cardStatusLine NOTIFY changed)
    Q_PROPERTY(QString cardTone READ cardTone NOTIFY changed)
    Q_PROPERTY(QString cardIssueMessage READ cardIssueMessage NOTIFY changed)
    Q_PROPERTY(bool showDrawer READ showDrawer NOTIFY changed)
    // The tab's body.
    Q_PROPERTY(bool tabLoading READ tabLoading NOTIFY changed)
    Q_PROPERTY(QString tabError READ tabError NOTIFY changed)
    Q_PROPERTY(QVariantList tabDevices READ tabDevices NOTIFY changed)
    Q_PROPERTY(QString emptyMessage READ emptyMessage NOTIFY changed)
    Q_PROPERTY(bool refreshEnabled READ refreshEnabled NOTIFY changed)
    Q_PROPERTY(bool showRefresh READ showRefresh NOTIFY changed)
    // Busy flags.
    Q_PROPERTY(bool loadingUsb READ loadingUsb NOTIFY changed)
    Q_PROPERTY(bool scanningBluetooth READ scanningBluetooth NOTIFY changed)
    Q_PROPERTY(bool savingNetwork READ savingNetwork NOTIFY changed)
    Q_PROPERTY(bool testing READ testing NOTIFY changed)
    Q_PROPERTY(bool drawerBusy READ drawerBusy NOTIFY changed)
    Q_PROPERTY(bool builtInBusy READ builtInBusy NOTIFY changed)
    Q_PROPERTY(bool checking READ checking NOTIFY changed)
    Q_PROPERTY(bool builtInSelected READ builtInSelected NOTIFY changed)
    Q_PROPERTY(QString builtInCardTitle READ builtInCardTitle NOTIFY changed)
    // The network form.
    Q_PROPERTY(QString host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(QString port READ port WRITE setPort NOTIFY changed)
    // Why Save refused the port field, said under it; "" when it holds a port.
    Q_PROPERTY(QString portError READ portError NOTIFY changed)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    // Printing options.
    Q_PROPERTY(bool autoPrintKot READ autoPrintKot NOTIFY changed)
    Q_PROPERTY(bool clearHandoff READ clearHandoff NOTIFY changed)

public:
    enum Tab { usbTab = 0, lanTab = 1, bluetoothTab = 2, builtInTab = 3 };

    PrinterSetupScreenState(bool dialogMode, PrinterStatusService *status, PosController *controller,
                            PrinterSetupServices services = {}, QObject *parent = nullptr);
    ~PrinterSetupScreenState() override;

    // The four loads of an opening screen, none waiting for another.
    void start();
    // The screen is gone: running actions stop quietly, the Bluetooth scan is stopped.
    Q_INVOKABLE void close();

    bool dialogMode() const { return m_dialogMode; }
    bool isOpen() const { return m_open; }
    int currentTab() const { return m_tab; }
    bool builtInAvailable() const { return m_builtInAvailable; }
    const std::optional<QString> &builtInDeviceName() const { return m_builtInDeviceName; }
    QString builtInDeviceNameText() const { return m_builtInDeviceName.value_or(QString()); }
    QString heroTitle() const;
    QString heroText() const;
    QString title() const;

    const std::optional<UsbPrinterConfig> &savedPrinter() const { return m_saved; }
    const std::optional<PrinterHealth> &localHealth() const { return m_localHealth; }
    const QList<UsbPrinterDevice> &usbPrinters() const { return m_usbPrinters; }
    const QList<UsbPrinterDevice> &bluetoothPrinters() const { return m_bluetoothPrinters; }
    const std::optional<QString> &usbError() const { return m_usbError; }
    const std::optional<QString> &bluetoothError() const { return m_bluetoothError; }
    bool hasSavedPrinter() const { return m_saved.has_value(); }
    QString savedName() const { return m_saved ? m_saved->name : QString(); }
    // "usb", "bluetooth", "network" or "smartpos"; empty without a printer.
    QString savedConnection() const;
    QString savedAddress() const { return m_saved ? m_saved->address : QString(); }
    QString cardStatusLine() const;
    // "pending", "ready" or "failed": the status colour of the card.
    QString cardTone() const;
    QString cardIssueMessage() const;
    bool showDrawer() const;

    bool tabLoading() const;
    QString tabError() const;
    QVariantList tabDevices() const;
    QString emptyMessage() const;
    bool refreshEnabled() const;
    bool showRefresh() const { return m_tab != bluetoothTab; }

    bool loadingUsb() const { return m_loadingUsb; }
    bool scanningBluetooth() const { return m_scanningBluetooth; }
    bool savingNetwork() const { return m_savingNetwork; }
    bool testing() const { return m_testing; }
    bool drawerBusy() const { return m_drawerBusy; }
    bool builtInBusy() const { return m_builtInBusy; }
    bool checking() const { return m_checking; }
    bool builtInSelected() const;
    QString builtInCardTitle() const;

    QString host() const { return m_host; }
    QString port() const { return m_port; }
    QString portError() const { return m_portError; }
    QString name() const { return m_name; }
    void setHost(const QString &value);
    void setPort(const QString &value);
    void setName(const QString &value);

    bool autoPrintKot() const { return m_autoPrintKot; }
    bool clearHandoff() const { return m_clearHandoff; }

    // The card's status, from this screen's check or the app-wide service.
    bool cardChecking() const;
    std::optional<PrinterHealth> cardHealth() const;
    // The last answer for the saved printer, also while a new check runs.
    std::optional<PrinterHealth> lastCardHealth() const;
    bool isSelected(const UsbPrinterDevice &device) const;

    static QString connectionLabel(PosPrinterConnection connection);
    // The same for a printer at that address: a system queue of a network
    // printer reads "Network queue", not "USB".
    static QString connectionLabel(PosPrinterConnection connection, const QString &address);
    static QString thermalPrinterEmptyMessage(bool bluetooth);

    // --- QML entries: never throw; a failure becomes an error toast while open ---
    Q_INVOKABLE void switchTab(int index);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void scan();
    Q_INVOKABLE void selectDevice(int index);
    Q_INVOKABLE void saveNetwork();
    Q_INVOKABLE void clear();
    Q_INVOKABLE void testPrint();
    Q_INVOKABLE void kickDrawer();
    Q_INVOKABLE void useBuiltIn();
    Q_INVOKABLE void setAutoPrintKot(bool value);
    Q_INVOKABLE void setClearHandoff(bool value);

    // --- Actions, awaitable ---
    QCoro::Task<void> loadUsb(bool restoreSavedTab = false);
    QCoro::Task<void> scanBluetooth();
    QCoro::Task<void> selectPrinter(UsbPrinterDevice device);
    QCoro::Task<void> saveNetworkPrinter();
    QCoro::Task<void> clearPrinter();
    QCoro::Task<void> runTestPrint();
    QCoro::Task<void> openDrawer();
    QCoro::Task<void> refreshCurrent();
    QCoro::Task<void> refreshPrinterStatus();
    QCoro::Task<void> loadDevice();
    QCoro::Task<void> loadScanSettings();
    QCoro::Task<void> setAutoPrintKotOnNewOrder(bool value);
    QCoro::Task<void> setClearHandoffOnScanPrint(bool value);
    // Ignored while a selection runs; a failure passes on after the busy flag is cleared.
    QCoro::Task<void> selectBuiltInPrinter();
    void publishHealth(const PrinterHealth &health, const std::optional<UsbPrinterConfig> &config = std::nullopt);
    QCoro::Task<void> showConnected(UsbPrinterConfig config, PrinterHealth health);
    void applySavedNetworkFields(const std::optional<UsbPrinterConfig> &config);

signals:
    void changed();
    // The screen asks its host to take it down (the close button).
    void closeRequested();

private:
    void runAction(QCoro::Task<void> task);
    void setSaved(const std::optional<UsbPrinterConfig> &config);
    static bool samePrinter(const std::optional<UsbPrinterConfig> &a, const std::optional<UsbPrinterConfig> &b);
    static std::optional<UsbPrinterConfig> loadSaved();
    void openOnNetworkWhenNothingElse();

    bool m_dialogMode;
    QPointer<PrinterStatusService> m_status;
    QPointer<PosController> m_controller;
    PrinterSetupServices m_services;
    bool m_open = true;

    int m_tab = usbTab;
    bool m_tabChosen = false; // by a tap, which the opening's own choice never overrides
    QList<UsbPrinterDevice> m_usbPrinters;
    QList<UsbPrinterDevice> m_bluetoothPrinters;
    std::optional<UsbPrinterConfig> m_saved;
    std::optional<PrinterHealth> m_localHealth;
    bool m_loadingUsb = true;
    bool m_scanningBluetooth = false;
    bool m_savingNetwork = false;
    bool m_testing = false;
    bool m_drawerBusy = false;
    bool m_builtInBusy = false;
    bool m_checking = true;
    bool m_builtInAvailable = false;
    std::optional<QString> m_builtInDeviceName;
    std::optional<QString> m_usbError;
    std::optional<QString> m_bluetoothError;
    bool m_autoPrintKot = true;
    bool m_clearHandoff = true;
    QString m_host;
    QString m_port = QStringLiteral("9100");
    QString m_portError;
    QString m_name;
};
