/*
 * Drives the printer setup form with mouse and key events in a QML window, and checks what is
 * drawn as well as what ends up in storage. show() wraps the service made in init() in a
 * PrinterSetupScreenState, publishes it as setupState and starts it; only then is the QML body
 * that reads it loaded. Doubles replace the printer lists, while checks and print jobs can go over
 * TCP to a loopback printer on this machine. cleanup() takes the parts down in reverse, since the
 * QML reads the state and the state was given a bare pointer to the service.
 */
#include <QtTest>

#include <QQmlContext>

#include <QCoroSignal>

#include "screens/printer_setup/printer_setup_screen.h"
#include "screens/printer_setup/printer_setup_screen_state.h"
#include "services/pos_storage.h"
#include "services/printing/pos_receipt_printer_io.h"
#include "services/printing/printer_status_service.h"
#include "support/loopback_printer.h"
#include "support/printer_setup_doubles.h"
#include "support/preference_sandbox.h"
#include "support/qml_screen_harness.h"
#include "support/toast_recorder.h"

using namespace setup_doubles;

namespace {

// A list that stays pending for an hour, far longer than a test runs, which keeps the screen in
// its scanning look.
QCoro::Task<QList<UsbPrinterDevice>> never()
{
    co_await QCoro::sleepFor(std::chrono::hours(1));
    co_return QList<UsbPrinterDevice>();
}

// Answers for a printer saved on port 9100 without opening a connection, and hands every other
// case to the real probe. The saved printer is loaded at each call, so the answer changes by
// itself once clickThrough() saves the loopback port.
QCoro::Task<PrinterHealth> probeAwayFromTheDefaultPort(bool scan)
{
    const std::optional<UsbPrinterConfig> saved = UsbPrinterStorage::load();
    if (saved && saved->port == 9100) {
        PrinterHealth silent;
        silent.state = PrinterHealthState::missing;
        silent.issues = {QStringLiteral("offline")};
        // The answer names the printer it is for, so that it can be matched with the saved one.
        silent.config = saved;
        co_return silent;
    }
    const PrinterHealth health = co_await PosReceiptPrinterIo::probe(scan);
    co_return health;
}

// The saved printer's own check, held at its start while a test looks.
class HeldCheck : public QObject
{
    Q_OBJECT
public:
    // Read once as a probe starts; setting it does not stop a probe that is already past that
    // point.
    bool holding = false;
    // Probes parked in front of let(). A test waits for 1 here to know that the check has really
    // begun.
    int waiting = 0;
    // Parks first and runs the real probe afterwards, so while it is held nothing has been asked
    // of the printer and no answer can come in. The object has to outlive a parked probe, which
    // waits on its signal.
    QCoro::Task<PrinterHealth> probe(bool scan)
    {
        if (holding) {
            ++waiting;
            co_await qCoro(this, &HeldCheck::let);
        }
        const PrinterHealth health = co_await PosReceiptPrinterIo::probe(scan);
        co_return health;
    }
    // holding is cleared before the signal, so a probe that starts while the parked ones resume
    // goes straight through. waiting returns to zero to let the next round count from 1 again.
    void release()
    {
        holding = false;
        waiting = 0;
        emit let();
    }
signals:
    void let();
};

// setupState is looked up in the root context, so show() has to run before this body is loaded.
const QByteArray screenBody = "import \"qrc:/screens/printer_setup\"\nPrinterSetupScreen { state: setupState }";

} // namespace

class TestPrinterSetupQml : public QObject, public QmlScreenHarness
{
    Q_OBJECT

    PreferenceSandbox preferences;
    // Declared ahead of state: members are destroyed in reverse order, so the state goes before
    // the service it was given.
    std::unique_ptr<PrinterStatusService> status;
    std::unique_ptr<PrinterSetupScreenState> state;
    ToastRecorder toasts;

    void show(bool dialogMode, PrinterSetupServices services)
    {
        state = std::make_unique<PrinterSetupScreenState>(dialogMode, status.get(), nullptr, std::move(services));
        // The context takes no ownership. The state must outlive the loaded screen, which is why
        // cleanup() resets the screens first.
        engine->rootContext()->setContextProperty(QStringLiteral("setupState"), state.get());
        state->start();
    }

    // Replaces the whole text of a field through the keyboard, so the field's own handlers run as
    // they do in use. An empty text just clears it, and characters have to be Latin-1. A failed
    // check in here returns from this helper only, not from the test that called it.
    void typeInto(const char *field, const QString &text)
    {
        QQuickItem *item = find(QString::fromLatin1(field));
        QVERIFY2(item, field);
        tap(item);
        // Keys go to the item with focus, so typing any earlier could land in another field.
        QTRY_VERIFY(item->hasActiveFocus());
        // Select all, then delete, so that the new text replaces the old one instead of joining
        // it.
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Backspace);
        for (const QChar c : text)
            QTest::keyClick(window, c.toLatin1());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(startQml(this));
    }
    void cleanupTestCase()
    {
        stopQml();
    }
    void init()
    {
        // A printer saved by an earlier row would otherwise be found by UsbPrinterStorage::load()
        // and decide the opening tab.
        QVERIFY(preferences.renew());
        resetScreens();
        status = std::make_unique<PrinterStatusService>();
        // The recorder lives as long as the test object; without this, last() could answer with a
        // toast from the test before.
        toasts.toasts.clear();
    }
    void cleanup()
    {
        resetScreens();
        state.reset();
        status.reset();
    }

    void loadsClean_data()
    {
        // saved is the storage name of a connection, or empty for no printer; look picks what the
        // list doubles bring. Six looks in two themes make twelve rows.
        QTest::addColumn<bool>("dialogMode");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("look");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        for (bool dark : {false, true}) {
            const char *theme = dark ? " dark" : " light";
            QTest::newRow(QByteArray("dialog usb list") + theme) << true << "usb" << "list" << QSize(1024, 800) << dark;
            QTest::newRow(QByteArray("dialog lan") + theme) << true << "network" << "" << QSize(700, 800) << dark;
            QTest::newRow(QByteArray("page bluetooth scanning") + theme)
                << false << "bluetooth" << "scanning" << QSize(699, 900) << dark;
            QTest::newRow(QByteArray("page bluetooth error") + theme)
                << false << "bluetooth" << "error" << QSize(390, 844) << dark;
            QTest::newRow(QByteArray("dialog built-in") + theme) << true << "smartpos" << "" << QSize(900, 700) << dark;
            QTest::newRow(QByteArray("page usb empty") + theme) << false << "" << "" << QSize(500, 800) << dark;
        }
    }

    void loadsClean()
    {
        QFETCH(bool, dialogMode);
        QFETCH(QString, saved);
        QFETCH(QString, look);
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        // The printer is saved before the state exists, because the opening tab follows it. The
        // LAN row uses a port with no listener, so its check finds nobody to talk to.
        if (saved == u"network")
            UsbPrinterStorage::save(
                UsbPrinterConfig::network(QStringLiteral("127.0.0.1"), std::nullopt, LoopbackPrinter::closedPort()));
        else if (saved == u"smartpos")
            UsbPrinterStorage::save(UsbPrinterConfig::smartpos());
        else if (!saved.isEmpty())
            UsbPrinterStorage::save(device(QStringLiteral("Pocket"), QStringLiteral("AA:BB"),
                                                  pos_printer_connection::fromStorage(saved))
                                        .toConfig());
        PrinterSetupServices services;
        const QList<UsbPrinterDevice> usb{device(QStringLiteral("Pocket"), QStringLiteral("AA:BB"),
                                                        PosPrinterConnection::usb),
                                          device(QStringLiteral("Kitchen"), QString(), PosPrinterConnection::usb)};
        // "list" fills the system list and every other look leaves it empty. For Bluetooth,
        // "scanning" never answers and anything else fails.
        services.listUsbPrinters = [usb, look]() { return listed(look == u"list" ? usb : QList<UsbPrinterDevice>()); };
        services.listBluetoothPrinters = [look]() {
            return look == u"scanning" ? never() : failing(QStringLiteral("Bluetooth is not available on this device."));
        };
        show(dialogMode, services);
        expectCleanLoad(screenBody, size, dark);
        // With nothing saved, the opening moves from the USB to the LAN tab once the system list
        // comes back empty. currentTab() is therefore read only after this wait.
        QTRY_VERIFY(!state->loadingUsb());
        QVERIFY(atRest());
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
        QCOMPARE(find(QStringLiteral("setupTitle"))->property("text").toString(),
                 dialogMode ? QStringLiteral("Receipt printer") : QStringLiteral("Printer setup"));
        // Below 520 px the refresh control is an icon: 700 px on LAN has the labelled button and
        // 500 px the icon. The Bluetooth tab has neither, whatever the width.
        const bool wide = size.width() >= 520;
        const bool bluetooth = state->currentTab() == 2;
        QCOMPARE(find(QStringLiteral("refreshButton")) != nullptr, wide && !bluetooth);
        QCOMPARE(find(QStringLiteral("refreshIconButton")) != nullptr, !wide && !bluetooth);
        // Tab 3 belongs to the built-in printer, and shows in just the two rows that saved one.
        QCOMPARE(find(QStringLiteral("tab_3")) != nullptr, saved == u"smartpos");
        QCOMPARE(find(QStringLiteral("drawerButton")) != nullptr, !saved.isEmpty() && saved != u"smartpos");
        // The scan follows the system list, so its failure may come in later than everything
        // checked above.
        if (look == u"error")
            QTRY_VERIFY(find(QStringLiteral("retryButton")));
        if (look == u"scanning")
            QVERIFY(find(QStringLiteral("listSpinner")));
    }

    void openShowsTheFormForTheWidthAndChecksAfterClosing_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("dialog");
        // 700 px is the narrowest dialog and 699 px the widest page, so the two rows pin the limit
        // from both sides.
        QTest::newRow("700 px") << 700 << true;
        QTest::newRow("699 px") << 699 << false;
    }

    void openShowsTheFormForTheWidthAndChecksAfterClosing()
    {
        QFETCH(int, width);
        QFETCH(bool, dialog);
        // Shared, because the service keeps the probe beyond the end of this function and the list
        // has to live as long.
        auto scans = std::make_shared<QList<bool>>();
        status->setProbe([scans](bool allowScan) -> QCoro::Task<PrinterHealth> {
            scans->append(allowScan);
            co_return PrinterHealth();
        });
        status->setSettingsLoader([]() -> QCoro::Task<std::optional<UsbPrinterConfig>> { co_return UsbPrinterConfig::smartpos(); });
        QVERIFY(load("PosOverlayHost {}", QSize(width, 800)));
        // Has to be in place before fromOverlayHost(), whose context must come back holding this
        // very service.
        engine->rootContext()->setContextProperty(QStringLiteral("PrinterStatusService"), status.get());
        PrinterSetupContext context = PrinterSetupContext::fromOverlayHost();
        QCOMPARE(context.status.data(), status.get());
        QCOMPARE(int(context.windowWidth), width);
        bool closed = false;
        // The lambda captures nothing and takes what it needs as parameters: a coroutine copies
        // those into its own frame, while captures would live in the lambda object, gone after
        // this statement. done still points to a local, so the form has to close before the test
        // returns.
        auto opened = [](PrinterSetupContext c, bool *done) -> QCoro::Task<void> {
            co_await PrinterSetupScreen::open(c);
            *done = true;
        }(context, &closed);
        QTRY_VERIFY(find(QStringLiteral("printerSetupScreen")));
        QCOMPARE(find(QStringLiteral("printerSetupScreen"))->property("dialog").toBool(), dialog);
        // Opening runs a check of its own. It is waited for and then dropped, so the list compared
        // below holds only what closing sets off.
        QTRY_VERIFY(!scans->isEmpty());
        scans->clear();
        tap(find(QStringLiteral("closeButton")));
        QTRY_VERIFY(closed);
        // Exactly one check, with scanning allowed; a second one, or one without scanning, fails
        // here.
        QCOMPARE(*scans, QList<bool>{true});
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    // A LAN printer saved on a port nobody answers, checked again (as the
    // periodic check does), switched on, then off: while a check runs and
    // whatever it says, the form below the card stays where the finger is.
    void checksDoNotMoveTheForm()
    {
        // Picked once and kept, since the listener started later has to appear on the port that is
        // already saved.
        const quint16 port = LoopbackPrinter::closedPort();
        UsbPrinterStorage::save(UsbPrinterConfig::network(QStringLiteral("127.0.0.1"), QStringLiteral("Bar"), port));
        HeldCheck check;
        status->setProbe([&check](bool scan) { return check.probe(scan); });
        PrinterSetupServices services;
        services.listUsbPrinters = []() { return listed({}); };
        show(true, services);
        QVERIFY(load(screenBody, QSize(1000, 900)));
        QTRY_COMPARE(state->currentTab(), 1);
        QQuickItem *issue = nullptr;
        // The item exists even without a text, as the ready case below shows, so finding it is not
        // enough. The second wait is for the reason brought by the first check.
        QTRY_VERIFY((issue = find(QStringLiteral("printerIssue"))));
        QTRY_VERIFY(!issue->property("text").toString().isEmpty());
        QQuickItem *save = find(QStringLiteral("saveLanButton"));
        QVERIFY(save);
        QVERIFY(atRest());
        // Measured once the first reason is shown and the layout rests; any earlier and the
        // opening's own movement would count.
        const QPointF place = save->mapToScene(QPointF(0, 0));
        // Where the button is while the next check runs and once it answered.
        const auto checked = [&]() {
            // A wait that fails adds no point, so the list comes back short and the comparison
            // with two places fails instead of passing on a missed look.
            QList<QPointF> seen;
            check.holding = true;
            QCoro::Task<void> checking = status->refresh();
            // waiting tells that the probe has begun, and the tone that the card has taken it in.
            if (QTest::qWaitFor([&]() { return check.waiting == 1 && state->cardTone() == u"pending"; }) && atRest())
                seen << save->mapToScene(QPointF(0, 0));
            check.release();
            posWait(std::move(checking));
            if (atRest())
                seen << save->mapToScene(QPointF(0, 0));
            return seen;
        };
        const QList<QPointF> inPlace{place, place};
        const QString reason = QStringLiteral("Could not reach LAN printer");

        QCOMPARE(checked(), inPlace);
        QVERIFY(issue->property("text").toString().startsWith(reason));

        // Something now answers on the very port that was saved.
        auto printer = std::make_unique<LoopbackPrinter>(port, nullptr);
        QVERIFY(printer->isListening());
        QCOMPARE(checked(), inPlace);
        QCOMPARE(state->cardTone(), QStringLiteral("ready"));
        // Read through the pointer found at the start: the item must stay and only lose its text.
        QCOMPARE(issue->property("text").toString(), QString());

        printer.reset();
        QCOMPARE(checked(), inPlace);
        QVERIFY(issue->property("text").toString().startsWith(reason));
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    void clickThrough()
    {
        // One visit from an empty form to a cleared printer. The steps depend on their order: the
        // host typed once serves both later saves, and the test print and drawer need the second
        // save.
        LoopbackPrinter printer;
        PrinterSetupServices services;
        services.listUsbPrinters = []() { return listed({}); };
        // The default port 9100 may be anyone's on this machine (the demo's
        // printer): a printer saved there is one that does not answer, and
        // nothing is sent to it. The rest goes to this test's own printer.
        services.probe = probeAwayFromTheDefaultPort;
        // The form and the service each have a probe, and either one left real could reach port
        // 9100.
        status->setProbe(probeAwayFromTheDefaultPort);
        services.readPaperSensor = [](UsbPrinterConfig config) -> QCoro::Task<PrinterPaperSensor> {
            if (config.port == 9100)
                co_return PrinterPaperSensor::unknown;
            const PrinterPaperSensor paper = co_await PosReceiptPrinterIo::readPaperSensor(config);
            co_return paper;
        };
        show(true, services);
        QVERIFY(load(screenBody, QSize(1000, 2600)));
        QTRY_VERIFY(!state->loadingUsb());
        tap(find(QStringLiteral("tab_1")));
        QTRY_COMPARE(state->currentTab(), 1);

        // Without a host the save ends in a toast, whereas a bad port is noted under its field.
        tap(find(QStringLiteral("saveLanButton")));
        QTRY_COMPARE(toasts.last(), QStringLiteral("Enter the printer IP address or hostname."));
        typeInto("hostField", QStringLiteral("127.0.0.1"));
        // A refused port is said under the field and saves nothing; editing
        // the field clears the note. Save stays under the pointer throughout.
        QQuickItem *save = find(QStringLiteral("saveLanButton"));
        // Where Save is drawn once the window has laid out what changed.
        const auto savePlace = [&] {
            // Grabbing renders a frame, and that lays the items out. Without it mapToScene() could
            // still give the place from before the note appeared, and the comparison would prove
            // nothing.
            window->grabWindow();
            return save->mapToScene(QPointF(0, 0));
        };
        const QPointF place = savePlace();
        // The trailing x must spoil the whole entry: the digits alone, 51589, would be a valid
        // port.
        typeInto("portField", QStringLiteral("51589x"));
        tap(save);
        QQuickItem *portNote = find(QStringLiteral("portError"));
        QTRY_VERIFY(portNote->isVisible());
        QCOMPARE(portNote->property("text").toString(), QStringLiteral("Port must be between 1 and 65535."));
        QCOMPARE(savePlace(), place);
        QVERIFY(!UsbPrinterStorage::load());
        typeInto("portField", QString());
        QTRY_VERIFY(!portNote->isVisible());
        QCOMPARE(savePlace(), place);

        // A blank port is the hint's 9100.
        tap(find(QStringLiteral("saveLanButton")));
        QTRY_VERIFY(UsbPrinterStorage::load());
        QCOMPARE(UsbPrinterStorage::load()->port, 9100);
        // No name was typed, so one is made from the host. The probe says missing, and in that
        // case the message leaves out the paper roll.
        QTRY_COMPARE(toasts.last(), QStringLiteral("LAN printer \"LAN printer (127.0.0.1)\" selected"));

        // With the loopback port saved, both doubles pass their calls on to the real probe and
        // sensor.
        typeInto("portField", QString::number(printer.port()));
        typeInto("nameField", QStringLiteral("Front"));
        tap(find(QStringLiteral("saveLanButton")));
        // The port is compared because a printer is already saved from the step before, so load()
        // alone would tell nothing.
        QTRY_COMPARE(UsbPrinterStorage::load()->port, int(printer.port()));
        // The loopback printer has no paper sensor.
        QTRY_COMPARE_WITH_TIMEOUT(toasts.last(), QStringLiteral("LAN printer \"Front\" selected. It does not report its "
                                                                "paper roll, so check the roll by eye."),
                                  5000);
        QTRY_VERIFY(find(QStringLiteral("testPrintButton")));
        QTRY_VERIFY(!state->savingNetwork());

        tap(find(QStringLiteral("testPrintButton")));
        QTRY_COMPARE_WITH_TIMEOUT(toasts.last(), QStringLiteral("Test print sent"), 10000);
        // The toast can come before this side has read the bytes, hence the wait.
        QTRY_COMPARE(printed(printer).size(), 1);

        tap(find(QStringLiteral("drawerButton")));
        QTRY_COMPARE(toasts.last(), QStringLiteral("Cash drawer kicked"));
        QTRY_COMPARE(printed(printer).size(), 2);
        // The start of the ESC/POS drawer pulse. The length is given because the sequence holds a
        // zero byte, where a plain C string would end.
        QVERIFY(printed(printer).at(1).contains(QByteArray("\x1b\x70\x00", 3)));

        // Both options are on while nothing is stored, so one tap turns each of them off.
        tap(find(QStringLiteral("autoPrintSwitch")));
        QTRY_COMPARE(toasts.last(), QStringLiteral("New orders will not auto-print KOT"));
        tap(find(QStringLiteral("clearHandoffSwitch")));
        QTRY_COMPARE(toasts.last(), QStringLiteral("Scan-to-print will leave kitchen tickets on the board"));
        const auto prefs = PosStorage::openPreferences();
        // Compared as text, since an absent key would also read as false through toBool() and
        // pass.
        QCOMPARE(prefs->value(QStringLiteral("pos_auto_print_kot_on_new_order")).toString(), QStringLiteral("false"));
        QCOMPARE(prefs->value(QStringLiteral("pos_clear_handoff_on_scan_print")).toString(), QStringLiteral("false"));

        tap(find(QStringLiteral("clearPrinterButton")));
        // Clearing takes away the card and the stored printer, but leaves the form on the tab in
        // use.
        QTRY_VERIFY(!find(QStringLiteral("selectedPrinterCard")));
        QVERIFY(!UsbPrinterStorage::load());
        QCOMPARE(state->currentTab(), 1);
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }
};

// HeldCheck and the test class have Q_OBJECT in a .cpp, so moc's output for them is included
// below.
QTEST_MAIN(TestPrinterSetupQml)
#include "tst_printer_setup_qml.moc"
