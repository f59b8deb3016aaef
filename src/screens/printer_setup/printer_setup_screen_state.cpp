/*
 * Holds what the printer setup page shows and runs its actions: finding printers, saving one,
 * probing it, test printing and opening the drawer. QML entries hand a coroutine to runAction(),
 * which reports its failures; the coroutine works through the replaceable m_services, updates
 * members and emits changed(). Choices go to UsbPrinterStorage, while m_saved is the copy the
 * getters read, and probe results pass through publishHealth() to the shared status service and
 * the card. After a wait, an action checks that the object still exists and that m_open is still
 * true before it goes on, since the page can close at such a point.
 */
#include "screens/printer_setup/printer_setup_screen_state.h"

#include <QDebug>
#include <QRegularExpression>

#include "l10n/app_localizations.h"
#include "l10n/pos_translation_store.h"
#include "providers/pos_controller.h"
#include "services/printing/auto_print_kot_settings.h"
#include "services/printing/pos_receipt_printer_io.h"
#include "services/printing/printer_status_service.h"
#include "services/printing/scan_to_print_history.h"
#include "services/pos_user_facing_error.h"
#include "utils/thermal_printer_messages.h"
#include "widgets/pos_toast_host.h"

namespace {

// Takes the printing text of the error and cuts the 11 characters of a leading "Bad state: ", so
// "Bad state: no printer" is shown as "no printer".
QString failureText(const std::exception_ptr &error)
{
    QString text = printingFailureText(error);
    if (text.startsWith(QLatin1String("Bad state: ")))
        text = text.mid(11);
    return text;
}

} // namespace

PrinterSetupScreenState::PrinterSetupScreenState(bool dialogMode, PrinterStatusService *status,
                                                 PosController *controller, PrinterSetupServices services,
                                                 QObject *parent)
    : QObject(parent)
    , m_dialogMode(dialogMode)
    , m_status(status)
    , m_controller(controller)
    , m_services(std::move(services))
{
    // Each service the caller left empty gets the real printer call here, so the actions can call
    // all of them without testing for an empty std::function, which would throw.
    if (!m_services.listUsbPrinters)
        m_services.listUsbPrinters = []() { return PosReceiptPrinterIo::listUsbPrinters(); };
    if (!m_services.listBluetoothPrinters)
        m_services.listBluetoothPrinters = []() { return PosReceiptPrinterIo::listBluetoothPrinters(); };
    if (!m_services.builtInDeviceInfo)
        m_services.builtInDeviceInfo = []() { return PosReceiptPrinterIo::builtInDeviceInfo(); };
    if (!m_services.probe)
        m_services.probe = [](bool scan) { return PosReceiptPrinterIo::probe(scan); };
    if (!m_services.warmUp)
        m_services.warmUp = []() { return PosReceiptPrinterIo::warmUp(); };
    if (!m_services.readPaperSensor)
        m_services.readPaperSensor = [](UsbPrinterConfig config) { return PosReceiptPrinterIo::readPaperSensor(config); };
    if (!m_services.printTestPage)
        m_services.printTestPage = [](std::optional<QString> branch, std::optional<QString> restaurant,
                                      std::optional<QString> terminal) {
            return PosReceiptPrinterIo::printTestPage(branch, restaurant, terminal);
        };
    if (!m_services.openCashDrawer)
        m_services.openCashDrawer = []() { return PosReceiptPrinterIo::openCashDrawer(); };
    if (!m_services.stopBluetoothScan)
        m_services.stopBluetoothScan = []() { return PosReceiptPrinterIo::stopBluetoothScan(); };
    // The card's getters read the service's health and checking flag directly, so its signal has
    // to reach the bindings as this object's own.
    if (m_status)
        connect(m_status, &PrinterStatusService::changed, this, &PrinterSetupScreenState::changed);
}

PrinterSetupScreenState::~PrinterSetupScreenState()
{
    // Covers a state deleted without being closed; after an earlier close() this does nothing.
    close();
}

void PrinterSetupScreenState::start()
{
    // The tasks run at once up to their first wait, so the order counts: loadUsb() has read the
    // saved printer into m_saved before loadDevice() uses it to decide whether to move to the
    // built-in tab.
    runAction(refreshPrinterStatus());
    runAction(loadUsb(true));
    runAction(loadDevice());
    runAction(loadScanSettings());
}

void PrinterSetupScreenState::close()
{
    if (!m_open)
        return;
    // Cleared before anything else, because actions still waiting test this flag when they resume
    // and then drop their results instead of showing them.
    m_open = false;
    // Swallows its own failures; nobody waits for it.
    runPosTaskShowingErrors(m_services.stopBluetoothScan());
    emit changed();
}

void PrinterSetupScreenState::runAction(QCoro::Task<void> task)
{
    QPointer<PrinterSetupScreenState> self(this);
    // The lambda captures nothing on purpose: a coroutine lambda's captures live in the closure,
    // which is gone after this statement, while its parameters are kept in the coroutine frame
    // until the task ends.
    [](QCoro::Task<void> t, QPointer<PrinterSetupScreenState> self) -> QCoro::Task<void> {
        try {
            co_await std::move(t);
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            qInfo().noquote() << "[PRINT] printer setup action failed:" << printingFailureText(error);
            // A failure is logged in either case, but the message appears only while the page is
            // open.
            if (self && self->m_open)
                showPosErrorSnackBar(error);
        }
    }(std::move(task), self);
}

// --- derived values ---------------------------------------------------------

QString PrinterSetupScreenState::connectionLabel(PosPrinterConnection connection)
{
    switch (connection) {
    case PosPrinterConnection::usb:
        return QStringLiteral("USB");
    case PosPrinterConnection::bluetooth:
        return QStringLiteral("Bluetooth");
    case PosPrinterConnection::network:
        return QStringLiteral("LAN");
    case PosPrinterConnection::smartpos:
        return QStringLiteral("Built-in");
    }
    return QStringLiteral("USB");
}

QString PrinterSetupScreenState::connectionLabel(PosPrinterConnection connection, const QString &address)
{
    // A system print queue whose device is on the network is no USB printer.
    static const QStringList networkSchemes{QStringLiteral("socket"), QStringLiteral("ipp"),  QStringLiteral("ipps"),
                                            QStringLiteral("http"),   QStringLiteral("https"), QStringLiteral("lpd"),
                                            QStringLiteral("smb"),    QStringLiteral("dnssd")};
    const QString scheme = address.section(u':', 0, 0).trimmed().toLower();
    if (connection == PosPrinterConnection::usb && address.contains(u':') && networkSchemes.contains(scheme))
        return PosTranslationStore::text(QStringLiteral("printerNetworkQueue"), QStringLiteral("Network queue"));
    return connectionLabel(connection);
}

QString PrinterSetupScreenState::thermalPrinterEmptyMessage(bool bluetooth)
{
    if (bluetooth)
        return PosTranslationStore::text(
            QStringLiteral("printerEmptyBt"),
            QStringLiteral("No Bluetooth printers found. Pair the printer in system Bluetooth settings, allow Nearby "
                           "devices / Bluetooth when prompted, then Scan again."));
    return PosTranslationStore::text(QStringLiteral("printerEmptyUsb"), QStringLiteral("No USB / system printers found."));
}

QString PrinterSetupScreenState::title() const
{
    return m_dialogMode ? QStringLiteral("Receipt printer") : AppLocalizations::instance()->printerSetupTitle();
}

QString PrinterSetupScreenState::heroTitle() const
{
    return m_builtInDeviceName ? *m_builtInDeviceName : AppLocalizations::instance()->printerReceiptTitle();
}

QString PrinterSetupScreenState::heroText() const
{
    return m_builtInDeviceName
        ? QStringLiteral("Choose Built-in for this terminal, or connect an external printer below.")
        : QStringLiteral("Select a printer below, then use Test print to check it.");
}

QString PrinterSetupScreenState::savedConnection() const
{
    return m_saved ? pos_printer_connection::storageName(m_saved->connection) : QString();
}

// False when either side is empty, so two missing printers do not count as the same one. Addresses
// are compared exactly here, while isSelected() is more lenient.
bool PrinterSetupScreenState::samePrinter(const std::optional<UsbPrinterConfig> &a,
                                          const std::optional<UsbPrinterConfig> &b)
{
    return a && b && a->name == b->name && a->connection == b->connection && a->address == b->address;
}

bool PrinterSetupScreenState::cardChecking() const
{
    if (m_checking)
        return true;
    // A check started elsewhere through the shared service counts too, but only when it concerns
    // the printer on this card.
    return m_status && m_status->isChecking() && samePrinter(m_status->health().config, m_saved);
}

std::optional<PrinterHealth> PrinterSetupScreenState::cardHealth() const
{
    // No result is given during this page's own check; lastCardHealth() still has the previous one
    // for texts that must stay in place.
    if (m_checking)
        return std::nullopt;
    return lastCardHealth();
}

std::optional<PrinterHealth> PrinterSetupScreenState::lastCardHealth() const
{
    // The service's result is preferred because it is also updated by checks outside this page. If
    // it has not checked yet, or speaks of another printer, the last result published here is
    // used.
    if (m_status && m_status->hasChecked() && samePrinter(m_status->health().config, m_saved))
        return m_status->health();
    return m_localHealth;
}

QString PrinterSetupScreenState::cardStatusLine() const
{
    // Joins the connection and the state, for example "USB · Checking..." or "LAN · Not checked";
    // with no saved printer the line is empty.
    if (!m_saved)
        return QString();
    QString status;
    if (cardChecking()) {
        status = QStringLiteral("Checking...");
    } else if (const std::optional<PrinterHealth> health = cardHealth()) {
        status = health->statusLabel();
    } else {
        status = QStringLiteral("Not checked");
    }
    return connectionLabel(m_saved->connection, m_saved->address) + QString::fromUtf8(" \u00b7 ") + status;
}

QString PrinterSetupScreenState::cardTone() const
{
    if (cardChecking())
        return QStringLiteral("pending");
    const std::optional<PrinterHealth> health = cardHealth();
    // Only a ready printer gives "ready"; a printer that has not been checked yet has the same
    // tone as one with a fault.
    return health && health->state == PrinterHealthState::ready ? QStringLiteral("ready") : QStringLiteral("failed");
}

QString PrinterSetupScreenState::cardIssueMessage() const
{
    // Kept while the next check runs (the status line says "Checking..."):
    // the periodic check must not take the text away and put it back under
    // the person's finger.
    const std::optional<PrinterHealth> health = lastCardHealth();
    if (!health || !health->hasIssue() || !health->message)
        return QString();
    return health->message->trimmed();
}

bool PrinterSetupScreenState::showDrawer() const
{
    // The drawer button needs a saved printer and is not offered for the built-in one.
    return m_saved && m_saved->connection != PosPrinterConnection::smartpos;
}

bool PrinterSetupScreenState::tabLoading() const
{
    if (m_tab == usbTab)
        return m_loadingUsb;
    if (m_tab == bluetoothTab)
        return m_scanningBluetooth;
    return false;
}

QString PrinterSetupScreenState::tabError() const
{
    if (m_tab == usbTab)
        return m_usbError.value_or(QString());
    if (m_tab == bluetoothTab)
        return m_bluetoothError.value_or(QString());
    return QString();
}

QVariantList PrinterSetupScreenState::tabDevices() const
{
    QVariantList list;
    // The network and built-in tabs have no device list, so the pointer stays null for them and
    // the result is empty.
    const QList<UsbPrinterDevice> *devices = m_tab == usbTab ? &m_usbPrinters
        : m_tab == bluetoothTab                              ? &m_bluetoothPrinters
                                                             : nullptr;
    if (!devices)
        return list;
    // Rows keep the order of the source list, because selectDevice() uses the row number as an
    // index into that same list. Sorting or filtering here alone would select the wrong printer.
    for (const UsbPrinterDevice &device : *devices) {
        QString detail = connectionLabel(device.connection, device.address);
        if (!device.address.isEmpty())
            detail += QString::fromUtf8(" \u00b7 ") + device.address;
        list.append(QVariantMap{{QStringLiteral("name"), device.name},
                                {QStringLiteral("detail"), detail},
                                {QStringLiteral("bluetooth"), device.connection == PosPrinterConnection::bluetooth},
                                {QStringLiteral("selected"), isSelected(device)}});
    }
    return list;
}

QString PrinterSetupScreenState::emptyMessage() const
{
    return thermalPrinterEmptyMessage(m_tab == bluetoothTab);
}

bool PrinterSetupScreenState::refreshEnabled() const
{
    // A refresh can end in a probe, so it is held back while a test print or a network save is
    // using the printer, as well as while the tab's list is loading.
    return !tabLoading() && !m_testing && !m_savingNetwork;
}

bool PrinterSetupScreenState::builtInSelected() const
{
    return m_saved && m_saved->connection == PosPrinterConnection::smartpos;
}

QString PrinterSetupScreenState::builtInCardTitle() const
{
    return m_builtInDeviceName ? *m_builtInDeviceName + QStringLiteral(" printer") : QStringLiteral("Built-in printer");
}

bool PrinterSetupScreenState::isSelected(const UsbPrinterDevice &device) const
{
    // Connection and name must both match before the addresses are looked at.
    if (!m_saved || m_saved->connection != device.connection || m_saved->name != device.name)
        return false;
    // An address missing on either side is no mismatch, and letter case is ignored, so a printer
    // reported once in capitals and once in small letters stays marked.
    return m_saved->address.isEmpty() || device.address.isEmpty() ||
           m_saved->address.compare(device.address, Qt::CaseInsensitive) == 0;
}

void PrinterSetupScreenState::setHost(const QString &value)
{
    // An unchanged value emits nothing, which lets a field bound in both directions settle.
    if (m_host == value)
        return;
    m_host = value;
    emit changed();
}

void PrinterSetupScreenState::setPort(const QString &value)
{
    if (m_port == value)
        return;
    m_port = value;
    // The message belongs to the text just replaced; the new port is checked when it is saved.
    m_portError.clear();
    emit changed();
}

void PrinterSetupScreenState::setName(const QString &value)
{
    if (m_name == value)
        return;
    m_name = value;
    emit changed();
}

void PrinterSetupScreenState::setSaved(const std::optional<UsbPrinterConfig> &config)
{
    m_saved = config;
    emit changed();
}

std::optional<UsbPrinterConfig> PrinterSetupScreenState::loadSaved()
{
    return UsbPrinterStorage::load();
}

void PrinterSetupScreenState::applySavedNetworkFields(const std::optional<UsbPrinterConfig> &config)
{
    // Only a saved network printer fills the form; with another kind, or none, whatever was typed
    // stays.
    if (!config || config->connection != PosPrinterConnection::network)
        return;
    m_host = config->trimmedHost();
    m_port = QString::number(config->port);
    m_name = config->name;
    emit changed();
}

// --- QML entries ------------------------------------------------------------

void PrinterSetupScreenState::switchTab(int index)
{
    // Choosing the current tab again, or an index outside the range from usbTab to builtInTab, has
    // no effect and does not count as a choice.
    if (index == m_tab || index < usbTab || index > builtInTab)
        return;
    m_tab = index;
    // From now on the automatic moves in openOnNetworkWhenNothingElse() and loadDevice() leave the
    // tab alone.
    m_tabChosen = true;
    emit changed();
    // The USB list is read again on each visit unless a read is running. A Bluetooth scan starts
    // only when there is neither a list nor an error, so after a failed scan the error stays until
    // a new scan is asked for.
    if (index == usbTab && !m_loadingUsb)
        runAction(loadUsb());
    else if (index == bluetoothTab && !m_scanningBluetooth && m_bluetoothPrinters.isEmpty() && !m_bluetoothError)
        runAction(scanBluetooth());
}

void PrinterSetupScreenState::refresh()
{
    runAction(refreshCurrent());
}

void PrinterSetupScreenState::scan()
{
    runAction(scanBluetooth());
}

void PrinterSetupScreenState::selectDevice(int index)
{
    // On the network and built-in tabs this falls to the USB list, so the tab test below has to
    // come before the index is used.
    const QList<UsbPrinterDevice> &devices = m_tab == bluetoothTab ? m_bluetoothPrinters : m_usbPrinters;
    if (m_tab != usbTab && m_tab != bluetoothTab)
        return;
    if (index < 0 || index >= devices.size())
        return;
    // The task takes the device by value, because a reload may replace the list while it waits.
    runAction(selectPrinter(devices.at(index)));
}

void PrinterSetupScreenState::saveNetwork()
{
    runAction(saveNetworkPrinter());
}

void PrinterSetupScreenState::clear()
{
    runAction(clearPrinter());
}

void PrinterSetupScreenState::testPrint()
{
    runAction(runTestPrint());
}

void PrinterSetupScreenState::kickDrawer()
{
    runAction(openDrawer());
}

void PrinterSetupScreenState::useBuiltIn()
{
    runAction(selectBuiltInPrinter());
}

void PrinterSetupScreenState::setAutoPrintKot(bool value)
{
    runAction(setAutoPrintKotOnNewOrder(value));
}

void PrinterSetupScreenState::setClearHandoff(bool value)
{
    runAction(setClearHandoffOnScanPrint(value));
}

// --- actions ------------------------------------------------------------------

// A first opening with no printer saved and no system printer to pick (no
// print system, or none set up in it): the network tab is the one that can
// work, a receipt printer on the LAN.
void PrinterSetupScreenState::openOnNetworkWhenNothingElse()
{
    // Either order of answers ends well on a device with a built-in printer: if loadDevice() came
    // first, the tab is no longer usbTab and stays; if it comes later, it may still move on from
    // the network tab.
    if (!m_saved && !m_tabChosen && m_tab == usbTab)
        m_tab = lanTab;
}

QCoro::Task<void> PrinterSetupScreenState::loadUsb(bool restoreSavedTab)
{
    // Set before the first wait, so a tab switch during the listing sees it and does not start a
    // second one.
    m_loadingUsb = true;
    m_usbError.reset();
    emit changed();
    QPointer<PrinterSetupScreenState> self(this);
    try {
        const std::optional<UsbPrinterConfig> saved = loadSaved();
        applySavedNetworkFields(saved);
        // Stored before the listing starts, so the card can show the saved printer while the
        // system is still being asked.
        m_saved = saved;
        if (restoreSavedTab && saved) {
            switch (saved->connection) {
            case PosPrinterConnection::network:
                m_tab = lanTab;
                break;
            case PosPrinterConnection::bluetooth:
                m_tab = bluetoothTab;
                break;
            case PosPrinterConnection::smartpos:
                m_tab = builtInTab;
                // A saved built-in printer proves enough to offer its tab before loadDevice() has
                // its answer.
                m_builtInAvailable = true;
                break;
            case PosPrinterConnection::usb:
                break;
            }
        }
        emit changed();
        const QList<UsbPrinterDevice> printers = co_await m_services.listUsbPrinters();
        // The object may have been deleted during the wait, so the guarded pointer is tested
        // before any member is touched. The same test follows the other waits in this class.
        if (!self || !self->m_open)
            co_return;
        m_usbPrinters = printers;
        m_loadingUsb = false;
        if (restoreSavedTab && printers.isEmpty())
            openOnNetworkWhenNothingElse();
        emit changed();
    } catch (...) {
        const QString text = failureText(std::current_exception());
        if (!self || !self->m_open)
            co_return;
        m_usbError = text;
        m_loadingUsb = false;
        // A listing that failed leaves nothing to pick, just like an empty one, so the first
        // opening may move to the network tab here as well.
        if (restoreSavedTab)
            openOnNetworkWhenNothingElse();
        emit changed();
        co_return;
    }
    // A saved Bluetooth printer brings up its list once the system list has arrived.
    if (m_tab == bluetoothTab && !m_scanningBluetooth)
        runAction(scanBluetooth());
}

QCoro::Task<void> PrinterSetupScreenState::scanBluetooth()
{
    // A request during a running scan is dropped, so the tab switch, the scan button and a refresh
    // can all ask without starting two scans.
    if (m_scanningBluetooth)
        co_return;
    m_scanningBluetooth = true;
    m_bluetoothError.reset();
    const std::optional<UsbPrinterConfig> saved = loadSaved();
    applySavedNetworkFields(saved);
    m_saved = saved;
    emit changed();
    QPointer<PrinterSetupScreenState> self(this);
    try {
        const QList<UsbPrinterDevice> printers = co_await m_services.listBluetoothPrinters();
        if (!self || !self->m_open)
            co_return;
        // Read again because a printer may have been selected or cleared while the scan ran, and
        // the copy from before the wait would bring the old one back.
        m_saved = loadSaved();
        m_bluetoothPrinters = printers;
        m_scanningBluetooth = false;
        emit changed();
    } catch (...) {
        const QString text = failureText(std::current_exception());
        if (!self || !self->m_open)
            co_return;
        // Only the error is set; devices found by an earlier scan stay in the list.
        m_bluetoothError = text;
        m_scanningBluetooth = false;
        emit changed();
    }
}

QCoro::Task<void> PrinterSetupScreenState::selectPrinter(UsbPrinterDevice device)
{
    UsbPrinterConfig config;
    config.name = device.name;
    config.address = device.address;
    config.connection = device.connection;
    config.source = device.source;
    config.port = UsbPrinterConfig::defaultPort;
    // Saved before the probe, which is given a scan flag but no printer. The choice therefore
    // stays saved even when the printer does not answer.
    UsbPrinterStorage::save(config);
    setSaved(config);
    QPointer<PrinterSetupScreenState> self(this);
    PrinterHealth health;
    // Bluetooth is probed with a scan and then warmed up, and a failure in either step becomes one
    // message naming the device. For other connections an exception goes on to runAction().
    if (device.connection == PosPrinterConnection::bluetooth) {
        try {
            health = co_await m_services.probe(true);
            co_await m_services.warmUp();
        } catch (...) {
            if (self && self->m_open)
                showPosErrorSnackBar(thermalPrinterConnectError(device.name, true));
            co_return;
        }
    } else {
        health = co_await m_services.probe(false);
    }
    if (!self || !self->m_open)
        co_return;
    publishHealth(health);
    co_await showConnected(config, health);
}

QCoro::Task<void> PrinterSetupScreenState::saveNetworkPrinter()
{
    // The form is checked completely before storage is touched, so a missing host or a bad port
    // leaves the saved printer as it was.
    const QString host = m_host.trimmed();
    if (host.isEmpty()) {
        showPosErrorSnackBar(AppLocalizations::instance()->printerLanHostRequired());
        co_return;
    }
    // A typo read as 9100 would replace a working printer in silence: only a blank field means the default.
    const QString portText = m_port.trimmed();
    // The pattern is needed besides toInt(), which also accepts a leading sign: "+9100" would
    // otherwise be read as 9100.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    bool read = false;
    const int port = portText.isEmpty() ? UsbPrinterConfig::defaultPort : portText.toInt(&read, 10);
    // For example, "91a0" fails the pattern, "99999999999" has only digits but does not fit an
    // int, and "0" and "70000" are outside 1 to 65535. Each sets the field's message and saves
    // nothing.
    if (!portText.isEmpty() && (!digits.match(portText).hasMatch() || !read || port < 1 || port > 65535)) {
        m_portError = AppLocalizations::instance()->printerLanPortInvalid();
        emit changed();
        co_return;
    }
    // applySavedNetworkFields() can replace the port without clearing its message, so an old one
    // may still stand beside a port that is now valid.
    if (!m_portError.isEmpty()) {
        m_portError.clear();
        emit changed();
    }
    m_savingNetwork = true;
    emit changed();
    const QString trimmedName = m_name.trimmed();
    // A blank name is passed as none rather than as an empty string, which leaves the naming to
    // network().
    const UsbPrinterConfig config =
        UsbPrinterConfig::network(host, trimmedName.isEmpty() ? std::nullopt : std::optional<QString>(trimmedName), port);
    QPointer<PrinterSetupScreenState> self(this);
    PrinterHealth health;
    try {
        UsbPrinterStorage::save(config);
        health = co_await m_services.probe(false);
    } catch (...) {
        if (self && self->m_open) {
            // The flag also blocks refreshEnabled(), so it has to be cleared before the exception
            // goes on to runAction(), which shows the message.
            m_savingNetwork = false;
            emit changed();
        }
        throw;
    }
    if (!self || !self->m_open)
        co_return;
    m_savingNetwork = false;
    // Passing the config makes the card change to the new printer together with its first result,
    // not before.
    publishHealth(health, config);
    co_await showConnected(config, health);
}

// Nothing is waited for here; being a coroutine lets runAction() report a storage failure as it
// does for the other actions.
QCoro::Task<void> PrinterSetupScreenState::clearPrinter()
{
    UsbPrinterStorage::save(std::nullopt);
    setSaved(std::nullopt);
    co_return;
}

QCoro::Task<void> PrinterSetupScreenState::runTestPrint()
{
    // A second press during a test is ignored, so it does not print another page.
    if (m_testing || !m_saved)
        co_return;
    m_testing = true;
    emit changed();
    // These stay empty when there is no controller, and the restaurant and branch also when it has
    // no bootstrap; the page is printed all the same.
    std::optional<QString> restaurant;
    std::optional<QString> branch;
    std::optional<QString> terminal;
    if (m_controller) {
        if (const std::optional<PosBootstrap> &bootstrap = m_controller->bootstrap()) {
            restaurant = bootstrap->restaurant.name;
            branch = bootstrap->branch.name;
        }
        // The selected terminal's name is used when there is one, otherwise the terminal code.
        if (const std::optional<PosTerminalInfo> &chosen = m_controller->selectedTerminal())
            terminal = chosen->name;
        else
            terminal = m_controller->terminalCode();
    }
    QPointer<PrinterSetupScreenState> self(this);
    PrinterHealth health;
    try {
        // The branch comes before the restaurant in this call. All three arguments have the same
        // type, so a swapped pair would compile and print the names in the wrong places.
        health = co_await m_services.printTestPage(branch, restaurant, terminal);
    } catch (...) {
        if (self && self->m_open) {
            m_testing = false;
            emit changed();
        }
        throw;
    }
    if (!self || !self->m_open)
        co_return;
    m_testing = false;
    publishHealth(health);
    // The call can return normally and still report a problem. A missing or blank message is
    // replaced by the general failure text, so the person does not get an empty notice.
    if (health.hasIssue()) {
        const QString message = health.message.value_or(QString()).trimmed();
        showPosErrorSnackBar(message.isEmpty() ? AppLocalizations::instance()->printerTestFailed() : message);
    } else {
        showPosSnackBar(AppLocalizations::instance()->printerTestSent());
    }
}

QCoro::Task<void> PrinterSetupScreenState::openDrawer()
{
    if (m_drawerBusy || !m_saved)
        co_return;
    m_drawerBusy = true;
    emit changed();
    QPointer<PrinterSetupScreenState> self(this);
    // The failure is kept rather than shown in the handler, so both outcomes pass through the same
    // closed test and flag reset. It is not thrown on, so runAction() does not show a second
    // message.
    std::exception_ptr failure;
    try {
        co_await m_services.openCashDrawer();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->m_open)
        co_return;
    m_drawerBusy = false;
    emit changed();
    if (failure)
        showPosErrorSnackBar(failureText(failure));
    else
        showPosSnackBar(QStringLiteral("Cash drawer kicked"));
}

QCoro::Task<void> PrinterSetupScreenState::refreshCurrent()
{
    QPointer<PrinterSetupScreenState> self(this);
    // The steps run one after another: printer status, built-in device, the current tab's list,
    // then where it applies a probe of the saved printer. The page may close between them, and the
    // rest is then skipped.
    co_await refreshPrinterStatus();
    if (!self || !self->m_open)
        co_return;
    co_await loadDevice();
    if (!self || !self->m_open)
        co_return;
    // The tab is looked at only after the waits above, so a switch made meanwhile decides what is
    // reloaded. On the Bluetooth tab the scan is the last step and no probe follows.
    if (m_tab == bluetoothTab) {
        co_await scanBluetooth();
        co_return;
    }
    if (m_tab == usbTab) {
        co_await loadUsb();
        // The USB tab goes on to the probe only when the saved printer is a USB one; the network
        // and built-in tabs probe whichever printer is saved.
        if (!self || !self->m_open || !m_saved || m_saved->connection != PosPrinterConnection::usb)
            co_return;
    } else if (!m_saved) {
        co_return;
    }
    const PrinterHealth health = co_await m_services.probe(false);
    if (!self || !self->m_open)
        co_return;
    publishHealth(health);
}

QCoro::Task<void> PrinterSetupScreenState::refreshPrinterStatus()
{
    if (!m_open)
        co_return;
    // Makes the card say "Checking..." for the whole wait. Both the normal path and the handler
    // clear it while the page is open, or the card would stay at that text.
    m_checking = true;
    emit changed();
    QPointer<PrinterSetupScreenState> self(this);
    QPointer<PrinterStatusService> status = m_status;
    try {
        if (status)
            co_await status->refresh(false);
    } catch (...) {
        if (self && self->m_open) {
            m_checking = false;
            emit changed();
        }
        throw;
    }
    if (!self || !self->m_open)
        co_return;
    m_checking = false;
    emit changed();
}

QCoro::Task<void> PrinterSetupScreenState::loadDevice()
{
    QPointer<PrinterSetupScreenState> self(this);
    const QVariantMap info = co_await m_services.builtInDeviceInfo();
    if (!self || !self->m_open)
        co_return;
    const bool hasBuiltIn = info.value(QStringLiteral("hasBuiltInPrinter")).toBool();
    // A saved built-in printer keeps its tab available even if the device reports none, so the
    // current choice can still be seen.
    m_builtInAvailable = hasBuiltIn || builtInSelected();
    const QString name = info.value(QStringLiteral("name")).toString();
    // A name without a built-in printer is ignored, and a missing name stays unset, which makes
    // the titles fall back to their general texts.
    m_builtInDeviceName = hasBuiltIn && !name.isNull() ? std::optional<QString>(name) : std::nullopt;
    // Moves to the built-in tab only when nothing is saved and no tab was chosen by hand, so a
    // late answer does not pull the page away from the person.
    if (hasBuiltIn && !m_saved && !m_tabChosen)
        m_tab = builtInTab;
    emit changed();
}

QCoro::Task<void> PrinterSetupScreenState::loadScanSettings()
{
    // Both values are read before either member changes, so a failing read leaves the two switches
    // as they were.
    const bool autoPrint = AutoPrintKotSettings::enabled();
    const bool clear = ScanToPrintSettings::clearHandoffOnScanPrint();
    if (!m_open)
        co_return;
    m_autoPrintKot = autoPrint;
    m_clearHandoff = clear;
    emit changed();
}

QCoro::Task<void> PrinterSetupScreenState::setAutoPrintKotOnNewOrder(bool value)
{
    // Set and announced before it is stored, so the switch follows the tap at once.
    m_autoPrintKot = value;
    emit changed();
    // The returned count matters only when switching off: a result of 3 selects the message that
    // names 3, and 0 the plain one.
    const int dropped = AutoPrintKotSettings::setEnabled(value);
    if (!m_open)
        co_return;
    showPosSnackBar(value         ? AppLocalizations::instance()->printerAutoPrintKotOnSnack()
                    : dropped > 0 ? AppLocalizations::instance()->printerAutoPrintKotOffDroppedSnack(dropped)
                                  : AppLocalizations::instance()->printerAutoPrintKotOffSnack());
}

QCoro::Task<void> PrinterSetupScreenState::setClearHandoffOnScanPrint(bool value)
{
    m_clearHandoff = value;
    emit changed();
    // The choice is stored even if the page has closed; only the notice is left out then.
    ScanToPrintSettings::setClearHandoffOnScanPrint(value);
    if (!m_open)
        co_return;
    showPosSnackBar(value ? QStringLiteral("Scan-to-print will clear the ready kitchen ticket (handoff)")
                          : QStringLiteral("Scan-to-print will leave kitchen tickets on the board"));
}

QCoro::Task<void> PrinterSetupScreenState::selectBuiltInPrinter()
{
    // Choosing the built-in printer takes several waits, so further taps are ignored until the
    // first has finished.
    if (m_builtInBusy)
        co_return;
    m_builtInBusy = true;
    emit changed();
    QPointer<PrinterSetupScreenState> self(this);
    try {
        // With a device name of "Counter" the printer is saved as "Counter printer", the same text
        // as the card's title; without one, smartpos() is given no name.
        const std::optional<QString> name = m_builtInDeviceName
            ? std::optional<QString>(*m_builtInDeviceName + QStringLiteral(" printer"))
            : std::nullopt;
        const UsbPrinterConfig config = UsbPrinterConfig::smartpos(name);
        UsbPrinterStorage::save(config);
        co_await m_services.warmUp();
        if (!self || !self->m_open) {
            // A closed page may still exist until its deferred deletion, so the flag is reset if
            // the object is there, without a signal.
            if (self)
                self->m_builtInBusy = false;
            co_return;
        }
        const PrinterHealth health = co_await m_services.probe(false);
        if (!self || !self->m_open) {
            if (self)
                self->m_builtInBusy = false;
            co_return;
        }
        publishHealth(health, config);
        // The busy flag stays set through the paper check and its notice, and is cleared only
        // after this returns.
        co_await showConnected(config, health);
    } catch (...) {
        // The handler can run after the object has been deleted, so members are reached only
        // through the guarded pointer; the exception still goes on to be logged.
        if (self) {
            self->m_builtInBusy = false;
            emit self->changed();
        }
        throw;
    }
    if (!self)
        co_return;
    m_builtInBusy = false;
    emit changed();
}

void PrinterSetupScreenState::publishHealth(const PrinterHealth &health, const std::optional<UsbPrinterConfig> &config)
{
    // The shared service is told first, so other users of the status see the same result. The
    // local copy remains for the card when the service is absent or holds another printer's
    // health.
    if (m_status)
        m_status->applyHealth(health);
    m_localHealth = health;
    // Without a config the current m_saved stays; selectPrinter(), for instance, has already set
    // it.
    if (config)
        m_saved = config;
    emit changed();
}

QCoro::Task<void> PrinterSetupScreenState::showConnected(UsbPrinterConfig config, PrinterHealth health)
{
    const QString text = AppLocalizations::instance()->printerSelectedSnack(connectionLabel(config.connection, config.address),
                                                                                 config.name);
    // The paper notes below are sentences of their own.
    const QString sentence = text.endsWith(u'.') || text.endsWith(u'!') ? text : text + u'.';
    // In these states there is no usable printer to ask about paper, so only the selection is
    // confirmed.
    if (health.state == PrinterHealthState::missing || health.state == PrinterHealthState::none ||
        health.state == PrinterHealthState::unsupported) {
        showPosSnackBar(text);
        co_return;
    }
    QPointer<PrinterSetupScreenState> self(this);
    // The sensor is read from the config passed in, so the answer concerns the printer named in
    // the text even if another was selected meanwhile.
    const PrinterPaperSensor paper = co_await m_services.readPaperSensor(config);
    if (!self || !self->m_open)
        co_return;
    switch (paper) {
    case PrinterPaperSensor::present:
        showPosSnackBar(text);
        break;
    case PrinterPaperSensor::empty:
        // Shown as an error although the selection itself succeeded, because printing cannot work
        // until paper is loaded.
        showPosErrorSnackBar(sentence + QStringLiteral(" Printer paper roll is finished."));
        break;
    case PrinterPaperSensor::unknown:
        // Not a fault: only that no paper-out warning will come from it.
        showPosSnackBar(sentence + u' ' + AppLocalizations::instance()->printerNoPaperSensorNote());
        break;
    }
}
