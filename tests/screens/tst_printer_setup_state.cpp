/*
 * Checks the printer setup state object without any QML: the tab it opens on, what each action
 * saves, publishes and announces, and how the card reads while a check runs. make() builds the
 * state on the service from init() and, unless told otherwise, starts it and waits for its list
 * and check to end. The service functions are swapped for coroutines that answer at once or stop
 * at a Gate, so a test can look at the busy moment before letting it pass. Results are read from
 * the state, the service, storage and the recorded toasts.
 */
#include <QtTest>

#include <QBluetoothLocalDevice>

#include <QCoroSignal>

#include "screens/printer_setup/printer_setup_screen.h"
#include "screens/printer_setup/printer_setup_screen_state.h"
#include "services/pos_storage.h"
#include "services/printing/auto_print_kot_settings.h"
#include "services/printing/printer_status_service.h"
#include "services/printing/scan_to_print_history.h"
#include "services/printing/thermal_printer_platform.h"
#include "support/loopback_printer.h"
#include "support/printer_setup_doubles.h"
#include "support/pos_wait.h"
#include "utils/pos_errors.h"
#include "support/preference_sandbox.h"
#include "support/toast_recorder.h"

// Lets the enums travel through QTest columns and QFETCH, which keep their values in a QVariant.
Q_DECLARE_METATYPE(PrinterHealthState)
Q_DECLARE_METATYPE(PrinterPaperSensor)

using namespace setup_doubles;

namespace {


// Stands in for the window's toast layer and keeps every toast shown.
// A wait the test releases by hand.
class Gate : public QObject
{
    Q_OBJECT
public:
    // Stays true once set, so later passes go straight through; a bare signal would reach only
    // those already waiting.
    bool open = false;
    // Counts arrivals and never goes down, passes through an open gate included. A value of 1
    // means that a single call has come in since the gate was made.
    int waiting = 0;
    // open is set before the signal, so code that resumes inside the emit and comes back to the
    // gate does not stop again.
    void release()
    {
        open = true;
        emit opened();
    }
    // A waiter hangs on this object's signal, so the gate has to live until the waiter has
    // resumed.
    QCoro::Task<void> pass()
    {
        ++waiting;
        if (!open)
            co_await qCoro(this, &Gate::opened);
    }
signals:
    void opened();
};


// The list is taken by value and lives in the coroutine's frame through the wait, where a
// reference could outlast the caller's temporary. A null gate means no wait.
QCoro::Task<QList<UsbPrinterDevice>> listedAfter(QList<UsbPrinterDevice> devices, Gate *gate)
{
    if (gate)
        co_await gate->pass();
    co_return devices;
}


// The system list as it ends without a print system to ask.
QCoro::Task<QList<UsbPrinterDevice>> refusedAfter(Gate *gate)
{
    // The failure is thrown after the gate, so it arrives through the awaited task and not at the
    // call. A gate is required here, as nothing checks for null.
    co_await gate->pass();
    throw PosStateError(QStringLiteral("The print system (CUPS at localhost) is not running or not reachable."));
}

// The health is fixed when the probe is called, not when the gate opens: what a test changes in
// between does not alter the answer.
QCoro::Task<PrinterHealth> healthAfter(PrinterHealth health, Gate *gate)
{
    if (gate)
        co_await gate->pass();
    co_return health;
}

// Counts before it waits, so a second start shows up even while the first is still held.
QCoro::Task<void> passed(Gate *gate, std::shared_ptr<int> calls)
{
    ++*calls;
    if (gate)
        co_await gate->pass();
}

// Wraps a value that is already known in a task, since the service functions have to return one.
QCoro::Task<PrinterPaperSensor> paperIs(PrinterPaperSensor paper)
{
    co_return paper;
}

QCoro::Task<QVariantMap> deviceInfo(QVariantMap info)
{
    co_return info;
}

// config is left unset, so a health made here names no printer; a test that needs it to match the
// saved one fills it in. Without a message that field keeps its default.
PrinterHealth healthOf(PrinterHealthState state, const QString &message = {})
{
    PrinterHealth h;
    h.state = state;
    if (!message.isEmpty())
        h.message = message;
    return h;
}

// Fast doubles for what would wait on hardware; the rest stays real.
PrinterSetupServices quickServices()
{
    // Only the two lists are replaced. A test that must not reach a real port has to set probe and
    // readPaperSensor as well.
    PrinterSetupServices s;
    s.listUsbPrinters = []() { return listed({}); };
    s.listBluetoothPrinters = []() { return listed({}); };
    return s;
}

} // namespace

// Each row gets empty preferences, a recorder and a service of its own. The tests keep their
// states in locals, so these are gone before cleanup() drops the service they were given.
class TestPrinterSetupState : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;
    // Made anew for each row, so shown() can be compared as a whole list.
    std::unique_ptr<ToastRecorder> toasts;
    std::unique_ptr<PrinterStatusService> status;

    // Pass start = false to look at the opening itself or to hold it back: with a closed gate in
    // its list or check, the wait in here would run out.
    std::unique_ptr<PrinterSetupScreenState> make(PrinterSetupServices services = quickServices(), bool start = true)
    {
        auto state = std::make_unique<PrinterSetupScreenState>(true, status.get(), nullptr, std::move(services));
        if (start) {
            state->start();
            const bool settled = QTest::qWaitFor([&state]() { return !state->loadingUsb() && !state->checking(); });
            // Only a warning, because QVERIFY returns without a value and cannot stand in a
            // function that has to return one. The caller's own comparisons then decide.
            if (!settled)
                qWarning("printer setup did not settle");
        }
        return state;
    }

private slots:
    void init()
    {
        QVERIFY(preferences.renew());
        toasts = std::make_unique<ToastRecorder>();
        status = std::make_unique<PrinterStatusService>();
    }
    void cleanup()
    {
        status.reset();
        toasts.reset();
        // install() is a free function, so what it sets outlasts the test; the nulls keep it from
        // reaching the next one.
        thermal_printer_platform::install(nullptr, nullptr);
    }

    void dialogFromSevenHundredPixels()
    {
        // 700 is the first width that gets the dialog. The two states below are neither started
        // nor given a service, as the title follows from the mode alone.
        QVERIFY(PrinterSetupScreen::dialogModeFor(700));
        QVERIFY(!PrinterSetupScreen::dialogModeFor(699));
        PrinterSetupScreenState dialog(true, nullptr, nullptr, quickServices());
        PrinterSetupScreenState page(false, nullptr, nullptr, quickServices());
        QCOMPARE(dialog.title(), QStringLiteral("Receipt printer"));
        QCOMPARE(page.title(), QStringLiteral("Printer setup"));
    }

    // The saved printer's tab, at once; with nothing saved, the system list's
    // tab while it has a printer to pick, else the network tab.
    void openingFollowsTheSavedPrinter_data()
    {
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("system"); // what the system list brings: "none", "one", "refused"
        // tab is where the screen stands before the system list has answered and settled where it
        // stands afterwards. They differ only in the two rows with nothing saved and nothing to
        // pick, which go from 0 to 1.
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("settled");
        QTest::addColumn<bool>("builtIn");
        // Bluetooth scans started by the opening: one for a saved Bluetooth printer, none in the
        // other rows.
        QTest::addColumn<int>("scans");
        QTest::newRow("nothing, a system printer") << "" << "one" << 0 << 0 << false << 0;
        QTest::newRow("nothing, no system printer") << "" << "none" << 0 << 1 << false << 0;
        QTest::newRow("nothing, no print system") << "" << "refused" << 0 << 1 << false << 0;
        QTest::newRow("usb") << "usb" << "none" << 0 << 0 << false << 0;
        QTest::newRow("usb, no print system") << "usb" << "refused" << 0 << 0 << false << 0;
        QTest::newRow("network") << "network" << "none" << 1 << 1 << false << 0;
        QTest::newRow("bluetooth") << "bluetooth" << "none" << 2 << 2 << false << 1;
        QTest::newRow("built-in") << "smartpos" << "refused" << 3 << 3 << true << 0;
    }

    void openingFollowsTheSavedPrinter()
    {
        QFETCH(QString, saved);
        QFETCH(QString, system);
        QFETCH(int, tab);
        QFETCH(int, settled);
        QFETCH(bool, builtIn);
        QFETCH(int, scans);
        // The opening check probes the saved printer: a loopback port of this
        // test's own on which nobody listens.
        const quint16 closed = LoopbackPrinter::closedPort();
        // The host goes in with blanks around it, and the form has to show it trimmed further
        // down.
        if (saved == u"network")
            UsbPrinterStorage::save(UsbPrinterConfig::network(QStringLiteral(" 127.0.0.1 "), QStringLiteral("Bar"), closed));
        else if (saved == u"smartpos")
            UsbPrinterStorage::save(UsbPrinterConfig::smartpos());
        else if (!saved.isEmpty())
            UsbPrinterStorage::save(device(QStringLiteral("P"), QStringLiteral("AA"),
                                           pos_printer_connection::fromStorage(saved)).toConfig());
        // Declared ahead of the state and so destroyed after it, which keeps the gate alive for a
        // list still held.
        Gate usbList;
        auto scanCount = std::make_shared<int>(0);
        PrinterSetupServices services = quickServices();
        QList<UsbPrinterDevice> systemPrinters;
        if (system == u"one")
            systemPrinters << device(QStringLiteral("Front"), QStringLiteral("front"), PosPrinterConnection::usb);
        services.listUsbPrinters = [&usbList, system, systemPrinters]() {
            return system == u"refused" ? refusedAfter(&usbList) : listedAfter(systemPrinters, &usbList);
        };
        services.listBluetoothPrinters = [scanCount]() {
            ++*scanCount;
            return listed({});
        };
        // Started by hand, because the list is held and make() would wait for it in vain.
        auto state = make(services, false);
        state->start();
        QTRY_COMPARE(state->currentTab(), tab);
        QCOMPARE(state->builtInAvailable(), builtIn);
        // The Bluetooth list waits for the system list.
        QCOMPARE(*scanCount, 0);
        usbList.release();
        QTRY_VERIFY(!state->loadingUsb());
        QCOMPARE(state->currentTab(), settled);
        QTRY_COMPARE(*scanCount, scans);
        // A saved LAN printer fills the form with its own host, port and name.
        if (saved == u"network") {
            QCOMPARE(state->host(), QStringLiteral("127.0.0.1"));
            QCOMPARE(state->port(), QString::number(closed));
            QCOMPARE(state->name(), QStringLiteral("Bar"));
        } else {
            // With no LAN printer to take a port from, the form offers the default.
            QCOMPARE(state->port(), QStringLiteral("9100"));
        }
        // The tab a person taps stays, even while the opening's list is still out.
        if (saved.isEmpty()) {
            // The same opening with a fresh gate, and a tap while the list is still out. Left
            // alone, two of these rows would end on tab 1 and the third on tab 0; after the tap
            // all three stay on Bluetooth.
            Gate later;
            services.listUsbPrinters = [&later, system, systemPrinters]() {
                return system == u"refused" ? refusedAfter(&later) : listedAfter(systemPrinters, &later);
            };
            auto again = make(services, false);
            again->start();
            again->switchTab(PrinterSetupScreenState::bluetoothTab);
            later.release();
            QTRY_VERIFY(!again->loadingUsb());
            QCOMPARE(again->currentTab(), int(PrinterSetupScreenState::bluetoothTab));
        }
    }

    void terminalWithItsOwnPrinterOpensOnBuiltIn()
    {
        // Nothing is saved here, so the device info alone has to bring up the built-in tab. The
        // reported name is used as it stands for the hero title, and with " printer" added for the
        // card and the saved printer.
        PrinterSetupServices services = quickServices();
        services.builtInDeviceInfo = []() {
            return deviceInfo({{QStringLiteral("hasBuiltInPrinter"), true}, {QStringLiteral("name"), QStringLiteral("iMin")}});
        };
        services.probe = [](bool) { return healthAfter(healthOf(PrinterHealthState::missing), nullptr); };
        auto state = make(services);
        QTRY_COMPARE(state->currentTab(), 3);
        QVERIFY(state->builtInAvailable());
        QCOMPARE(state->heroTitle(), QStringLiteral("iMin"));
        QCOMPARE(state->builtInCardTitle(), QStringLiteral("iMin printer"));
        // The choice is saved although the probe says that the printer is missing.
        posWait(state->selectBuiltInPrinter());
        QCOMPARE(UsbPrinterStorage::load()->name, QStringLiteral("iMin printer"));
        QVERIFY(state->builtInSelected());
    }

    void tabSwitchesLoadOnlyWhatIsMissing()
    {
        // The counters tell a load from a mere change of tab. Coming back to Bluetooth after a
        // failed scan does not scan again, while going to the USB tab asks again for a list that
        // came back empty.
        auto usbLists = std::make_shared<int>(0);
        auto scans = std::make_shared<int>(0);
        PrinterSetupServices services = quickServices();
        services.listUsbPrinters = [usbLists]() {
            ++*usbLists;
            return listed({});
        };
        services.listBluetoothPrinters = [scans]() {
            ++*scans;
            // Only the first scan fails. A repeated one would bring an empty list in its place,
            // and would show in the count.
            return *scans == 1 ? failing(QStringLiteral("Bluetooth is off")) : listed({});
        };
        auto state = make(services);
        QCOMPARE(*usbLists, 1);
        QCOMPARE(state->currentTab(), 1); // nothing saved, no system printer: the LAN tab
        // Switching to the tab that is already open loads nothing.
        state->switchTab(1);
        QCOMPARE(*usbLists, 1);
        state->switchTab(2);
        QTRY_COMPARE(state->tabError(), QStringLiteral("Bluetooth is off"));
        state->switchTab(1);
        state->switchTab(2);
        QCOMPARE(*scans, 1);
        state->switchTab(0);
        QTRY_COMPARE(*usbLists, 2);
        QVERIFY(state->showRefresh());
    }

    void listErrorsShowWhileOldListsStay()
    {
        auto calls = std::make_shared<int>(0);
        PrinterSetupServices services = quickServices();
        services.listUsbPrinters = [calls]() {
            // The counter is raised before it is compared, so the opening is call 1 and brings a
            // printer, and the explicit loadUsb() is call 2 and fails.
            return ++*calls == 1 ? listed({device("Kitchen", "k", PosPrinterConnection::usb)})
                                 : failing(QStringLiteral("CUPS is not running"));
        };
        auto state = make(services);
        QCOMPARE(state->tabDevices().size(), 1);
        posWait(state->loadUsb());
        // The error stands beside the list and does not empty it: one printer is still there after
        // the failed reload.
        QCOMPARE(state->tabError(), QStringLiteral("CUPS is not running"));
        QCOMPARE(state->usbPrinters().size(), 1);
    }

    void isSelected_data()
    {
        // The saved printer is "Pocket" over USB throughout, and only its address varies. Name and
        // connection must both match. Addresses are compared without regard to case, and count
        // only if both sides have one: a saved AA:BB matches an empty address but not CC.
        QTest::addColumn<QString>("savedAddress");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("connection");
        QTest::addColumn<bool>("selected");
        const int usb = int(PosPrinterConnection::usb);
        QTest::newRow("same") << "AA:BB" << "Pocket" << "AA:BB" << usb << true;
        QTest::newRow("case differs") << "aa:bb" << "Pocket" << "AA:BB" << usb << true;
        QTest::newRow("device without address") << "AA:BB" << "Pocket" << "" << usb << true;
        QTest::newRow("saved without address") << "" << "Pocket" << "CC" << usb << true;
        QTest::newRow("other address") << "AA:BB" << "Pocket" << "CC" << usb << false;
        QTest::newRow("other name") << "AA:BB" << "Other" << "AA:BB" << usb << false;
        QTest::newRow("other connection") << "AA:BB" << "Pocket" << "AA:BB" << int(PosPrinterConnection::bluetooth)
                                          << false;
    }

    void isSelected()
    {
        QFETCH(QString, savedAddress);
        QFETCH(QString, name);
        QFETCH(QString, address);
        QFETCH(int, connection);
        QFETCH(bool, selected);
        UsbPrinterStorage::save(device(QStringLiteral("Pocket"), savedAddress, PosPrinterConnection::usb).toConfig());
        auto state = make();
        QCOMPARE(state->isSelected(device(name, address, PosPrinterConnection(connection))), selected);
    }

    void networkSave_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("name");
        // The two error columns stand for two ways to refuse: a missing host raises a toast, a bad
        // port is noted under its field. No row has both, and a row with neither is a save that
        // goes through.
        QTest::addColumn<QString>("error"); // a toast
        QTest::addColumn<QString>("portError"); // under the port field
        QTest::addColumn<QString>("savedName");
        QTest::addColumn<QString>("savedAddress");
        const QString whole = QStringLiteral("Port must be between 1 and 65535.");
        QTest::newRow("named") << " 127.0.0.1 " << " 9100 " << " Bar " << "" << "" << "Bar" << "127.0.0.1:9100";
        QTest::newRow("blank port") << "127.0.0.1" << "  " << "" << "" << "" << "LAN printer (127.0.0.1)"
                                    << "127.0.0.1:9100";
        QTest::newRow("port 65535") << "127.0.0.1" << "65535" << "" << "" << "" << "LAN printer (127.0.0.1)"
                                    << "127.0.0.1:65535";
        QTest::newRow("no host") << "  " << "9100" << "" << "Enter the printer IP address or hostname." << "" << ""
                                 << "";
        // 0 and 65536 lie just outside the range. Others are texts that a lenient reading would
        // accept, such as 51589 from "51589x", 80 from "+80" or 1000 from "1e3". The last one does
        // not even fit into 32 bits.
        for (const char *bad : {"0", "65536", "abc", "51589x", "-5", "+80", "80.0", "1e3", "99999999999"})
            QTest::newRow(qPrintable(QStringLiteral("port %1").arg(QLatin1String(bad))))
                << "127.0.0.1" << QString::fromLatin1(bad) << "" << "" << whole << "" << "";
    }

    void networkSave()
    {
        QFETCH(QString, host);
        QFETCH(QString, port);
        QFETCH(QString, name);
        QFETCH(QString, error);
        QFETCH(QString, portError);
        QFETCH(QString, savedName);
        QFETCH(QString, savedAddress);
        // What is saved and published, not the LAN transport: no row may
        // reach a real port (the default 9100 may be anyone's).
        PrinterSetupServices services = quickServices();
        services.probe = [](bool) { return healthAfter(healthOf(PrinterHealthState::missing), nullptr); };
        services.readPaperSensor = [](UsbPrinterConfig) { return paperIs(PrinterPaperSensor::unknown); };
        // A working printer is saved; a refused form must leave it as it is.
        const UsbPrinterConfig working = UsbPrinterConfig::network(QStringLiteral("127.0.0.1"), QStringLiteral("Kitchen"), 4000);
        UsbPrinterStorage::save(working);
        auto state = make(services);
        // Entered after the start, because the opening fills the form from the saved printer, here
        // with port 4000, and could overwrite the values of the row.
        state->setHost(host);
        state->setPort(port);
        state->setName(name);
        // Taken just before the save, so that toasts from the opening would not count.
        const qsizetype toastsBefore = toasts->shown().size();
        posWait(state->saveNetworkPrinter());
        const std::optional<UsbPrinterConfig> saved = UsbPrinterStorage::load();
        QCOMPARE(state->portError(), portError);
        // A refusal of either kind leaves the working printer in storage. Toasts are pairs of text
        // and error flag: the missing host must end in one flagged as an error, the bad port must
        // add none.
        if (!error.isEmpty() || !portError.isEmpty()) {
            QCOMPARE(saved, std::optional<UsbPrinterConfig>(working));
            if (!error.isEmpty())
                QCOMPARE(toasts->shown().last(), qMakePair(error, true));
            else
                QCOMPARE(toasts->shown().size(), toastsBefore);
            // Editing the field takes the note away.
            state->setPort(QStringLiteral("9100"));
            QCOMPARE(state->portError(), QString());
            return;
        }
        QVERIFY(saved);
        QCOMPARE(saved->name, savedName);
        QCOMPARE(saved->address, savedAddress);
        // address joins host and port, while trimmedHost() still gives the host alone.
        QCOMPARE(saved->trimmedHost(), QStringLiteral("127.0.0.1"));
        QCOMPARE(saved->connection, PosPrinterConnection::network);
        // The state's own copy has to follow storage, or the card would describe a printer other
        // than the saved one.
        QCOMPARE(state->savedPrinter(), saved);
        QVERIFY(!state->savingNetwork());
        // The probe's health is published as it is.
        QCOMPARE(status->health(), *state->localHealth());
        QCOMPARE(toasts->shown().last().first,
                 QStringLiteral("LAN printer \"%1\" selected").arg(savedName));
    }

    void selectedMessageFollowsHealthAndPaper_data()
    {
        QTest::addColumn<PrinterHealthState>("state");
        QTest::addColumn<PrinterPaperSensor>("paper");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<bool>("error");
        // The roll is mentioned only for a printer that is there: the missing and unsupported rows
        // have an empty roll and still get the plain text. Otherwise an empty roll adds a warning
        // shown as an error, and an unknown one adds a hint that is no error.
        const QString base = QStringLiteral("Built-in printer \"Built-in printer\" selected");
        QTest::newRow("missing") << PrinterHealthState::missing << PrinterPaperSensor::empty << base << false;
        QTest::newRow("unsupported") << PrinterHealthState::unsupported << PrinterPaperSensor::empty << base << false;
        QTest::newRow("paper present") << PrinterHealthState::ready << PrinterPaperSensor::present << base << false;
        QTest::newRow("roll finished") << PrinterHealthState::attention << PrinterPaperSensor::empty
                                       << base + ". Printer paper roll is finished." << true;
        QTest::newRow("no sensor") << PrinterHealthState::ready << PrinterPaperSensor::unknown
                                   << base + ". It does not report its paper roll, so check the roll by eye."
                                   << false;
    }

    void selectedMessageFollowsHealthAndPaper()
    {
        QFETCH(PrinterHealthState, state);
        QFETCH(PrinterPaperSensor, paper);
        QFETCH(QString, toast);
        QFETCH(bool, error);
        auto warmUps = std::make_shared<int>(0);
        Gate warm;
        PrinterSetupServices services = quickServices();
        // The selection is stopped in its warm-up, so that the busy flag can be seen and the
        // second tap falls into a selection still running.
        services.warmUp = [&warm, warmUps]() { return passed(&warm, warmUps); };
        services.probe = [state](bool) { return healthAfter(healthOf(state), nullptr); };
        services.readPaperSensor = [paper](UsbPrinterConfig) { return paperIs(paper); };
        auto screen = make(services);

        // Two quick taps: one selection.
        screen->useBuiltIn();
        screen->useBuiltIn();
        QTRY_COMPARE(warm.waiting, 1);
        QVERIFY(screen->builtInBusy());
        warm.release();
        QTRY_VERIFY(!screen->builtInBusy());
        QCOMPARE(*warmUps, 1);
        // The whole list is compared, so a toast from a second selection fails the row just as a
        // wrong text does.
        QCOMPARE(toasts->shown(), (QList<QPair<QString, bool>>{{toast, error}}));
        QCOMPARE(UsbPrinterStorage::load(), UsbPrinterConfig::smartpos());
        QCOMPARE(screen->savedPrinter(), UsbPrinterConfig::smartpos());
        // The probe's state must have reached the shared service, and not only this screen.
        QCOMPARE(status->health().state, state);
    }

    void bluetoothSelectionThatCannotConnectSaysSo()
    {
        PrinterSetupServices services = quickServices();
        // Throws only when scanning is allowed, so the message below also proves that the
        // selection checks with scanning on.
        services.probe = [](bool scan) -> QCoro::Task<PrinterHealth> {
            if (scan)
                throw PosStateError(QStringLiteral("adapter gone"));
            co_return PrinterHealth();
        };
        auto state = make(services);
        posWait(state->selectPrinter(device(QStringLiteral("Pocket"), QStringLiteral("AA"),
                                            PosPrinterConnection::bluetooth)));
        QCOMPARE(toasts->shown().last().first,
                 QStringLiteral("Could not connect to Bluetooth printer \"Pocket\". Keep the printer powered on and "
                                "nearby, then try again."));
        // The choice is kept although the connection failed; only the toast tells of it.
        QCOMPARE(UsbPrinterStorage::load()->name, QStringLiteral("Pocket"));
    }

    void cardStatusFollowsChecksAndService()
    {
        UsbPrinterStorage::save(
            UsbPrinterConfig::network(QStringLiteral("127.0.0.1"), QStringLiteral("Bar"), LoopbackPrinter::closedPort()));
        // The card passes through three stages here: checking while the probe is held, not checked
        // after an answer that names no printer, and the issue once a health arrives whose config
        // equals the saved printer.
        Gate check;
        status->setProbe([&check](bool) { return healthAfter(healthOf(PrinterHealthState::ready, "Ready"), &check); });
        // Reads storage at each call, so the service checks the same printer that the form shows.
        status->setSettingsLoader([]() -> QCoro::Task<std::optional<UsbPrinterConfig>> { co_return UsbPrinterStorage::load(); });
        // Started by hand, since make() would wait for the check that the gate holds back.
        auto state = make(quickServices(), false);
        state->start();
        QTRY_COMPARE(state->cardStatusLine(), QString::fromUtf8("LAN \u00b7 Checking..."));
        QCOMPARE(state->cardTone(), QStringLiteral("pending"));
        check.release();
        QTRY_VERIFY(!state->checking());
        // The service's answer is for another printer until it names this one.
        QCOMPARE(state->cardStatusLine(), QString::fromUtf8("LAN \u00b7 Not checked"));
        PrinterHealth mine = healthOf(PrinterHealthState::attention, QStringLiteral("Printer cover is open."));
        // Of the two issues the status line names the open cover, while the message is shown as it
        // was given.
        mine.issues = {QStringLiteral("cover_open"), QStringLiteral("paper_low")};
        mine.config = state->savedPrinter();
        status->applyHealth(mine);
        QCOMPARE(state->cardStatusLine(), QString::fromUtf8("LAN \u00b7 Cover open"));
        QCOMPARE(state->cardTone(), QStringLiteral("failed"));
        QCOMPARE(state->cardIssueMessage(), QStringLiteral("Printer cover is open."));
    }

    // A system print queue reads by where its printer is: a queue of a
    // network printer is no USB printer, in the list and on the card.
    void aSystemQueueReadsByWhereItsPrinterIs_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("label");
        QTest::newRow("USB printer") << "usb://Star/TSP143" << "USB";
        QTest::newRow("raw network printer") << "socket://192.168.1.50:9100" << "Network queue";
        QTest::newRow("IPP printer") << "ipps://kitchen.local/ipp/print" << "Network queue";
        QTest::newRow("no address") << "" << "USB";
    }
    void aSystemQueueReadsByWhereItsPrinterIs()
    {
        QFETCH(QString, address);
        QFETCH(QString, label);
        PrinterSetupServices services = quickServices();
        services.listUsbPrinters = [address]() {
            return listed({device("Kitchen", address, PosPrinterConnection::usb)});
        };
        auto state = make(services);
        state->switchTab(0);
        QTRY_COMPARE(state->tabDevices().size(), 1);
        const QString detail = state->tabDevices().first().toMap().value("detail").toString();
        // Without an address the separator goes too, which leaves "USB" alone.
        QCOMPARE(detail, address.isEmpty() ? label : label + QString::fromUtf8(" \u00b7 ") + address);
        UsbPrinterStorage::save(device("Kitchen", address, PosPrinterConnection::usb).toConfig());
        // This second state gets an empty system list, so the label on its card can only come from
        // the address saved with the printer.
        auto saved = make(quickServices());
        // Only the start is compared, because what follows the label depends on how far the check
        // has got.
        QTRY_VERIFY2(saved->cardStatusLine().startsWith(label + QString::fromUtf8(" \u00b7 ")),
                     qPrintable(saved->cardStatusLine()));
    }

    // The periodic check of a printer that does not answer: while it runs the
    // status line says so, and the reason stays on the card throughout.
    void issueStaysWhileTheNextCheckRuns()
    {
        UsbPrinterStorage::save(
            UsbPrinterConfig::network(QStringLiteral("127.0.0.1"), QStringLiteral("Bar"), LoopbackPrinter::closedPort()));
        const QString reason = QStringLiteral("Could not reach LAN printer \"Bar\".");
        PrinterHealth away = healthOf(PrinterHealthState::missing, reason);
        // The health has to name the saved printer, or the card would take it as an answer for
        // another one.
        away.config = UsbPrinterStorage::load();
        Gate second;
        auto checks = std::make_shared<int>(0);
        status->setProbe([&second, away, checks](bool) {
            // The first check answers at once so that make() can settle; later ones stop at the
            // gate.
            return healthAfter(away, ++*checks > 1 ? &second : nullptr);
        });
        status->setSettingsLoader([]() -> QCoro::Task<std::optional<UsbPrinterConfig>> { co_return UsbPrinterStorage::load(); });
        QStringList seen; // outlives the screen, which notifies as it closes
        auto state = make();
        QCOMPARE(state->cardIssueMessage(), reason);
        // Connected after the opening, so seen holds only what the card said during the periodic
        // check. Sender and receiver share a thread, so the lambda runs inside each emit and
        // catches a reason that is gone for just a moment.
        connect(state.get(), &PrinterSetupScreenState::changed, this,
                [&seen, &state]() { seen << state->cardIssueMessage(); });

        QCoro::Task<void> periodic = status->refresh();
        QTRY_COMPARE(second.waiting, 1);
        QCOMPARE(state->cardStatusLine(), QString::fromUtf8("LAN \u00b7 Checking..."));
        QCOMPARE(state->cardIssueMessage(), reason);
        second.release();
        posWait(std::move(periodic));
        QCOMPARE(state->cardStatusLine(), QString::fromUtf8("LAN \u00b7 Disconnected"));
        QVERIFY(!seen.isEmpty());
        // Compares with a list of equal length filled with the reason: after three notices, three
        // times the reason. The line before rules out an empty list, which would match without
        // proving anything.
        QCOMPARE(seen, QStringList(seen.size(), reason));
    }

    void testPrintDrawerAndClearOnALoopbackPrinter()
    {
        // Printing stays real here: the bytes go over a loopback connection, and each action has
        // to arrive as one more job.
        LoopbackPrinter printer;
        UsbPrinterStorage::save(loopbackPrinterConfig(printer.port()));
        auto state = make();
        posWait(state->runTestPrint());
        QCOMPARE(toasts->shown().last(), qMakePair(QStringLiteral("Test print sent"), false));
        QTRY_COMPARE(printed(printer).size(), 1);
        QVERIFY(printed(printer).first().contains("TEST PRINT"));
        // The outcome of the test print becomes the service's health, marked as coming from a test
        // print.
        QCOMPARE(status->health().state, PrinterHealthState::ready);
        QVERIFY(status->health().testPrint);

        posWait(state->openDrawer());
        QCOMPARE(toasts->shown().last(), qMakePair(QStringLiteral("Cash drawer kicked"), false));
        QTRY_COMPARE(printed(printer).size(), 2);
        // The received bytes are searched as well, so a toast with nothing sent would not pass.
        QVERIFY(printed(printer).at(1).contains(QByteArray("\x1b\x70\x00", 3)));

        state->switchTab(1);
        posWait(state->clearPrinter());
        QVERIFY(!state->hasSavedPrinter());
        QVERIFY(!UsbPrinterStorage::load());
        QCOMPARE(state->currentTab(), 1);
        // With no printer saved, both actions end quietly, so the count must not change.
        const int shown = toasts->shown().size();
        posWait(state->runTestPrint());
        posWait(state->openDrawer());
        QCOMPARE(toasts->shown().size(), shown);
    }

    void drawerFailureIsShownWithoutItsPrefix()
    {
        UsbPrinterStorage::save(loopbackPrinterConfig(LoopbackPrinter::closedPort()));
        PrinterSetupServices services = quickServices();
        services.openCashDrawer = []() -> QCoro::Task<void> {
            throw PosStateError(QStringLiteral("Bad state: drawer jammed"));
            // Not reached, but needed: a co_ keyword makes the lambda a coroutine. Without one it
            // would be a plain function that throws at the call and hands back no task to await.
            co_return;
        };
        auto state = make(services);
        posWait(state->openDrawer());
        // "Bad state: drawer jammed" loses its prefix on the way to the toast. The busy flag must
        // come down even though the call threw, or it would stay set for good.
        QCOMPARE(toasts->shown().last(), qMakePair(QStringLiteral("drawer jammed"), true));
        QVERIFY(!state->drawerBusy());
    }

    void optionSwitchesWriteTheirPreferences()
    {
        auto state = make();
        // Both options count as on while nothing is stored.
        QVERIFY(state->autoPrintKot());
        QVERIFY(state->clearHandoff());
        posWait(state->setAutoPrintKotOnNewOrder(false));
        posWait(state->setClearHandoffOnScanPrint(false));
        QVERIFY(!AutoPrintKotSettings::enabled());
        QVERIFY(!ScanToPrintSettings::clearHandoffOnScanPrint());
        // The default given here is true, so only a stored false passes; an absent key would fail.
        QVERIFY(!PosStorage::openPreferences()->value(QStringLiteral("pos_auto_print_kot_on_new_order"), true).toBool());
        QCOMPARE(toasts->messages(), (QStringList{QStringLiteral("New orders will not auto-print KOT"),
                                               QStringLiteral("Scan-to-print will leave kitchen tickets on the board")}));
        // The first state is gone before the second is made, which leaves storage as the only
        // place the values can come from.
        state.reset();
        auto again = make();
        QVERIFY(!again->autoPrintKot());
        QVERIFY(!again->clearHandoff());
    }

    void closedScreenShowsNoToast_data()
    {
        // Each row stops one action at the gate, closes the screen and only then lets the answer
        // through. The late answer must show no toast, fill no list and leave the service's health
        // alone.
        QTest::addColumn<QString>("action");
        QTest::newRow("scan") << "scan";
        QTest::newRow("test print") << "test";
        QTest::newRow("save") << "save";
    }

    void closedScreenShowsNoToast()
    {
        QFETCH(QString, action);
        UsbPrinterStorage::save(loopbackPrinterConfig(LoopbackPrinter::closedPort()));
        Gate gate;
        PrinterSetupServices services = quickServices();
        services.listBluetoothPrinters = [&gate]() { return listedAfter({}, &gate); };
        // The gate is still closed while make() runs, so the opening check must go through the
        // service's probe and not this one. The count of 1 below therefore belongs to the action.
        services.probe = [&gate](bool) { return healthAfter(healthOf(PrinterHealthState::ready), &gate); };
        services.printTestPage = [&gate](std::optional<QString>, std::optional<QString>, std::optional<QString>) {
            return healthAfter(healthOf(PrinterHealthState::missing, QStringLiteral("gone")), &gate);
        };
        auto state = make(services);
        // The task is kept so that the action can be followed to its end after the close. Saving
        // needs a host first, hence the lambda called on the spot.
        QCoro::Task<void> running = action == u"scan" ? state->scanBluetooth()
            : action == u"test"                      ? state->runTestPrint()
                                                     : [&]() {
                                                           state->setHost(QStringLiteral("127.0.0.1"));
                                                           return state->saveNetworkPrinter();
                                                       }();
        QTRY_COMPARE(gate.waiting, 1);
        state->close();
        // Taken between close and release, so any difference later on comes from the late answer.
        const PrinterHealth before = status->health();
        gate.release();
        posWait(std::move(running));
        QVERIFY(toasts->shown().isEmpty());
        QVERIFY(state->bluetoothPrinters().isEmpty());
        QCOMPARE(status->health(), before);
    }

    void scanWithoutAnAdapterEndsInTheErrorPane()
    {
        // With an adapter the outcome would depend on the machine and on what is nearby, so the
        // row is skipped.
        if (!QBluetoothLocalDevice::allDevices().isEmpty())
            QSKIP("This machine has a Bluetooth adapter.");
        PrinterSetupServices services = quickServices();
        // Takes out the double set by quickServices(), so that switching to the tab starts the
        // real scan.
        services.listBluetoothPrinters = {};
        auto state = make(services);
        state->switchTab(2);
        // The real scan may need longer to give up than the five seconds QTRY_VERIFY allows.
        QTRY_VERIFY_WITH_TIMEOUT(!state->scanningBluetooth(), 15000);
        QVERIFY2(state->tabError().startsWith(QStringLiteral("Bluetooth is not available")),
                 qPrintable(state->tabError()));
    }
};

// Gate and the test class have Q_OBJECT in this .cpp, so moc's output for them has to be included
// after their definitions.
QTEST_MAIN(TestPrinterSetupState)
#include "tst_printer_setup_state.moc"
