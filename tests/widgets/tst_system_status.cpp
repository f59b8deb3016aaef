// The system status dialog and button: row texts by table, refresh passes with
// injected displays and a real printer service and scanner service, the
// printer row's hand-over to printer setup, and both views loaded in QML.
#include <QCoroSignal>
#include <QSignalSpy>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QtTest>

#include "services/speech/host_method_channel.h"
#include "support/pos_wait.h"
#include "support/qml_screen_harness.h"
#include "widgets/pos_system_status.h"
#include "widgets/settings_widget_qml_types.h"

namespace {

// A device of {} leaves the optional unset, while "" sets it to an empty name. The "empty device"
// row of qrDisplayRules needs the second form, to show that a connected answer with an empty name
// still counts as no display.
std::optional<CustomerDisplayStatus> serial(bool connected, std::optional<QString> device, QString message = {})
{
    CustomerDisplayStatus status;
    status.connected = connected;
    status.device = std::move(device);
    status.message = std::move(message);
    return status;
}

// The printer's config is filled in only when a name is passed, so a caller that leaves the name
// out gets a health without a config.
PrinterHealth health(PrinterHealthState state, std::optional<QString> message = {}, QString name = {},
                     QStringList issues = {})
{
    PrinterHealth h;
    h.state = state;
    h.message = std::move(message);
    // The test is for a null string, not an empty one: a name of blanks such as "  " still makes a
    // config, which printerDetailAndSummary needs for its blank name case.
    if (!name.isNull()) {
        UsbPrinterConfig config;
        config.name = name;
        h.config = config;
    }
    h.issues = std::move(issues);
    return h;
}

// Answers the scanner status, or holds the answer until released.
class Gate : public QObject
{
    Q_OBJECT
signals:
    // A coroutine awaiting this signal stays suspended until a test emits it, so the test decides
    // when the held answer goes on.
    void released();
};

// Stands in for the host side of the scanner. The method name and arguments are ignored, so each
// call gets the same one-entry map.
class ScannerChannel : public HostMethodChannel
{
public:
    QString name() const override { return QStringLiteral("scanner"); }
    void setCallHandler(CallHandler) override {}
    QCoro::Task<QVariant> invokeMethod(QString, QVariant) override
    {
        ++calls;
        // The flag is read when a call begins, so clearing it later does not free a call already
        // waiting; only the gate's signal does. The connected flag is read after the wait, so a
        // held reply carries the value at release time.
        if (hang) {
            QPointer<Gate> g = gate;
            co_await qCoro(g.data(), &Gate::released);
        }
        co_return QVariant(QVariantMap{{QStringLiteral("connected"), connected}});
    }
    bool connected = true;
    bool hang = false;
    int calls = 0;
    // Not owned. Rig's constructor points it at its own gate, which has to happen before hang is
    // turned on.
    Gate *gate = nullptr;
};

// One set of fakes and real services for a test. The hooks and the wired states keep addresses
// into it, so it is declared before the states in each test and is destroyed after them.
struct Rig
{
    // Declared first and so destroyed last: the channel below keeps a plain pointer to it.
    Gate gate;
    std::shared_ptr<ScannerChannel> channel = std::make_shared<ScannerChannel>();
    ScannerConnectionService scanner{{channel}, std::chrono::hours(1)};
    PrinterStatusService printer;
    int displayReads = 0;
    int lanDevices = 0;
    // What the next display read answers. Resetting it makes the read throw instead, which is how
    // the tests play a lost port.
    std::optional<CustomerDisplayStatus> nextDisplay = serial(true, QStringLiteral("dqr222"), QStringLiteral("DQR on COM3"));
    // Notes events in the order they happen; the setup hook and a test's own slot write to the
    // same list, so their order can be compared.
    QStringList journal;

    Rig()
    {
        channel->gate = &gate;
        // The settings loader and the probe are coroutines without captures, so nothing in them
        // depends on the lambda object living on while they are suspended.
        printer.setSettingsLoader([]() -> QCoro::Task<std::optional<UsbPrinterConfig>> {
            UsbPrinterConfig config;
            config.name = QStringLiteral("Bar");
            co_return config;
        });
        printer.setProbe([](bool) -> QCoro::Task<PrinterHealth> {
            co_return health(PrinterHealthState::ready, {}, QStringLiteral("Bar"));
        });
    }

    // The lambdas capture this rig, so several hook sets made from one rig share its counters and
    // answers, and none of them may be called after the rig is gone.
    PosSystemStatusHooks hooks()
    {
        PosSystemStatusHooks h;
        h.hardwareStatus = [this]() -> QCoro::Task<CustomerDisplayStatus> {
            // Counted before the answer is chosen, so a read that throws is counted too.
            ++displayReads;
            // Thrown inside the coroutine, the error reaches whoever awaits the task; its text is
            // what the test of failing passes expects in the log.
            if (!nextDisplay)
                throw PosError(QStringLiteral("port gone"));
            co_return *nextDisplay;
        };
        // Reads the member at call time, so a test can change lanDevices and see the new count in
        // the rows without another pass.
        h.lanDeviceCount = [this]() { return lanDevices; };
        h.openPrinterSetup = [this]() -> QCoro::Task<void> {
            journal << QStringLiteral("printer setup");
            co_return;
        };
        // Kept short because passesNeverOverlapAndAHangingScannerKeepsTheLastDisplay waits this
        // limit out in full with a scanner that does not answer.
        h.scannerLimit = std::chrono::milliseconds(150);
        // An hour outlasts a test run, so no timed pass adds to displayReads and the exact counts
        // in the tests hold.
        h.silentInterval = std::chrono::hours(1);
        h.buttonInterval = std::chrono::hours(1);
        return h;
    }

    // A template because the dialog state and the button state are wired through the same three
    // setters. The tests call it before start(), so the first pass already meets the fakes.
    template <typename State> void wire(State &state)
    {
        state.setHooks(hooks());
        state.setPrinterStatus(&printer);
        state.setScanner(&scanner);
    }
};

// Keeps the order of the rows: 0 is the network, 1 the printer, 2 the QR display and 3 the
// scanner. A row without a detail gives an empty string, so a missing text shows up as a failed
// comparison.
QStringList details(const QVariantList &rows)
{
    QStringList out;
    for (const QVariant &row : rows)
        out << row.toMap().value(QStringLiteral("detail")).toString();
    return out;
}

} // namespace

// QObject has to stay the first base class, since moc requires it of a class with several bases.
class TestSystemStatus : public QObject, public QmlScreenHarness
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A failed start returns here before the engine is used, and Qt Test then runs none of the
        // test functions.
        QVERIFY(startQml(this));
        registerSettingsWidgetQmlTypes(*engine);
    }
    void cleanupTestCase() { stopQml(); }

    void qrDisplayRules_data()
    {
        QTest::addColumn<int>("lan");
        QTest::addColumn<std::optional<CustomerDisplayStatus>>("status");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("detail");
        const auto none = std::optional<CustomerDisplayStatus>();
        // Network displays are asked first: with a count of 2 the serial status may even be
        // missing, and the row is still good and names the count.
        QTest::newRow("two lan, no serial") << 2 << none << true << "LAN customer displays connected (2).";
        QTest::newRow("one lan") << 1 << serial(false, {}) << true << "LAN customer display connected.";
        QTest::newRow("serial both") << 0 << serial(true, "dq11+dqr222", "Both ready") << true << "Both ready";
        QTest::newRow("serial no message") << 0 << serial(true, "dq11") << true << "QR display connected.";
        // A device name outside the known ones does not count even when connected is true, and its
        // message "odd" is dropped for the standard text.
        QTest::newRow("unknown device") << 0 << serial(true, "dq12", "odd") << false << "QR display is not connected.";
        QTest::newRow("empty device") << 0 << serial(true, "") << false << "QR display is not connected.";
        QTest::newRow("not connected") << 0 << serial(false, "dqr222") << false << "QR display is not connected.";
        const QString held = QStringLiteral("DQR-222 customer display on /dev/ttyUSB0 is not answering: "
                                            "Could not open /dev/ttyUSB0: Device or resource busy");
        // For a known device that is not connected, its message is shown in place of the standard
        // text, so the cashier reads why the port failed. The row before it has no message and
        // falls back.
        QTest::newRow("port held elsewhere") << 0 << serial(false, "dqr222", held) << false << held;
        QTest::newRow("nothing read") << 0 << none << false << "QR display is not connected.";
    }
    void qrDisplayRules()
    {
        QFETCH(int, lan);
        QFETCH(std::optional<CustomerDisplayStatus>, status);
        QFETCH(bool, ok);
        QFETCH(QString, detail);
        QCOMPARE(qrDisplayIsConnected(lan, status), ok);
        QCOMPARE(posQrDisplayDetail(lan, status), detail);
    }

    void printerDetailAndSummary()
    {
        // A name of blanks counts as no name, so the separator is left out as well. A real name is
        // shown as it stands: " Bar 80 " keeps both its blanks.
        QCOMPARE(posPrinterStatusDetail(health(PrinterHealthState::ready, {}, QStringLiteral("  "))), "Ready");
        QCOMPARE(posPrinterStatusDetail(health(PrinterHealthState::ready, {}, QStringLiteral(" Bar 80 "))),
                 QStringLiteral("Ready ·  Bar 80 "));
        QCOMPARE(posPrinterStatusDetail(health(PrinterHealthState::none)), "Not configured");
        QCOMPARE(posPrinterStatusDetail(health(PrinterHealthState::unsupported)), "Not supported");
        // The message is only blanks, so the text falls back to the status label. The label is
        // checked for content afterwards, because two empty strings would compare equal too.
        const PrinterHealth attention = health(PrinterHealthState::attention, QStringLiteral("  "), {}, {"paper_low"});
        QCOMPARE(posPrinterStatusDetail(attention), attention.statusLabel());
        QVERIFY(!attention.statusLabel().isEmpty());
        QCOMPARE(posPrinterStatusDetail(health(PrinterHealthState::error, QStringLiteral(" Jammed \n"))), "Jammed");

        // The first five fields are the input, the last two the expected summary.
        struct Case { ConnectionStatus net; PrinterHealthState printer; bool checking, qr, scanner, all, error; };
        // A network still being checked counts as an error, as it is not online. A printer in
        // error during a running check gives neither flag, and neither does a printer that needs
        // attention. A missing QR display or scanner takes away "all ready" without raising an
        // error.
        const Case cases[] = {
            {ConnectionStatus::online, PrinterHealthState::ready, false, true, true, true, false},
            {ConnectionStatus::checking, PrinterHealthState::ready, false, true, true, false, true},
            {ConnectionStatus::online, PrinterHealthState::ready, true, true, true, false, false},
            {ConnectionStatus::online, PrinterHealthState::missing, false, true, true, false, true},
            {ConnectionStatus::online, PrinterHealthState::error, true, true, true, false, false},
            {ConnectionStatus::online, PrinterHealthState::attention, false, true, true, false, false},
            {ConnectionStatus::online, PrinterHealthState::ready, false, false, true, false, false},
            {ConnectionStatus::online, PrinterHealthState::ready, false, true, false, false, false},
        };
        int i = 0;
        for (const Case &c : cases) {
            const PosStatusSummary s = posStatusSummary(c.net, c.qr, health(c.printer), c.scanner, c.checking);
            QVERIFY2(s.allReady == c.all && s.hasError == c.error, qPrintable(QString::number(i)));
            ++i;
        }
    }

    // A display's port in a row's detail wraps as one piece: the detail's
    // label breaks before the path or after it, never at a slash inside it.
    void aPortPathWrapsWhole()
    {
        Rig rig;
        const QString path = QStringLiteral("/dev/pts/3");
        const QString message = QStringLiteral("DQR-222 customer display connected on ") + path + u'.';
        rig.nextDisplay = serial(true, QStringLiteral("dqr222"), message);
        PosSystemStatusDialogState state;
        rig.wire(state);
        state.start();
        QTRY_VERIFY(!state.busy());
        const QString detail = details(state.rows())[2];
        // U+2060 is the word joiner, an invisible character that forbids a line break. With the
        // joiners removed the text must equal the message, so nothing else was changed.
        QCOMPARE(QString(detail).remove(QChar(0x2060)), message);

        QFont font;
        font.setPixelSize(13);
        const QFontMetricsF metrics(font);
        // Positions are taken in the detail, not the message, because the joiners shift them. The
        // text before the path holds no slash and no 3, so the first slash and the last 3 mark its
        // two ends.
        const qsizetype pathStart = detail.indexOf(u'/');
        const qsizetype pathEnd = detail.lastIndexOf(u'3') + 1;
        int checked = 0;
        // Starts just wide enough for the path alone, since a narrower line would have to break
        // it, and goes on in steps of 3 until the whole message fits on one line.
        for (qreal width = metrics.horizontalAdvance(path) + 4; width < metrics.horizontalAdvance(message) + 4; width += 3) {
            QTextLayout layout(detail, font);
            QTextOption option;
            // This mode breaks inside a word when no word boundary fits, so a path that was not
            // held together could be cut at these widths.
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width);
                const qsizetype end = line.textStart() + line.textLength();
                // A line may end before the path begins or after its last character. An end
                // strictly between the two means the path was split.
                QVERIFY2(end <= pathStart || end >= pathEnd,
                         qPrintable(QStringLiteral("broken at %1 in a width of %2").arg(end).arg(width)));
            }
            layout.endLayout();
            ++checked;
        }
        // Guards against a loop that ran too few widths to prove anything, for instance with a
        // font that has no usable metrics.
        QVERIFY(checked > 10);
    }

    void dialogRowsAfterAFullPass()
    {
        Rig rig;
        PosSystemStatusDialogState state;
        rig.wire(state);
        // Gives the printer a known state before the first pass, so its row already shows that
        // while the network row still says it is checking.
        rig.printer.applyHealth(health(PrinterHealthState::attention, QStringLiteral("Paper low")));
        QCOMPARE(details(state.rows()), QStringList({"Checking…", "Paper low", "QR display is not connected.",
                                                     rig.scanner.detail()}));
        state.start();
        QTRY_VERIFY(!state.busy());
        QCOMPARE(rig.displayReads, 1);
        // The rig's probe has replaced "Paper low" by now. The network row is left out here; its
        // pill is checked below.
        QCOMPARE(details(state.rows()).mid(1), QStringList({"Ready · Bar", "DQR on COM3", "Scanner connected."}));
        const QVariantList rows = state.rows();
        QCOMPARE(rows[1].toMap().value("pill").toString(), "Ready");
        QCOMPARE(rows[2].toMap().value("pill").toString(), "Connected");
        QCOMPARE(rows[0].toMap().value("pill").toString(), "Not Connected");
        QVERIFY(rows[1].toMap().value("tappable").toBool());
        QVERIFY(!rows[0].toMap().value("tappable").toBool());
        // No connectivity monitor here: never online, so attention is needed.
        QCOMPARE(state.summary(), "One or more devices need attention.");

        // Network displays outrank the serial one.
        rig.lanDevices = 2;
        QCOMPARE(details(state.rows())[2], "LAN customer displays connected (2).");

        // A closed dialog runs no pass.
        state.stop();
        posWait(state.runRefresh(false));
        QCOMPARE(rig.displayReads, 1);
    }

    void passesNeverOverlapAndAHangingScannerKeepsTheLastDisplay()
    {
        Rig rig;
        PosSystemStatusDialogState state;
        rig.wire(state);
        state.start();
        QTRY_VERIFY(!state.busy());
        QCOMPARE(rig.displayReads, 1);

        rig.channel->hang = true;
        rig.nextDisplay = serial(false, {}, QStringLiteral("gone"));
        QSignalSpy changes(&state, &PosSystemStatusDialogState::changed);
        // The task runs up to its first wait as soon as it is made, so busy() can be checked on
        // the next line without going through the event loop.
        auto silent = state.runRefresh(true);
        QVERIFY(state.busy());
        QVERIFY(!state.refreshing());
        // Refresh during a silent pass does nothing, and the button keeps "Refresh".
        state.refresh();
        QVERIFY(!state.refreshing());
        // Has to be announced before the warning comes, and the test fails if it never does, so
        // this also proves that the failed pass was logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^System status refresh failed: .+"));
        posWait(std::move(silent));
        QVERIFY(!state.busy());
        // Still one read: the pass gave up on the scanner before it came to the display, so the
        // "gone" answer was not taken up.
        QCOMPARE(rig.displayReads, 1);
        QCOMPARE(details(state.rows())[2], "DQR on COM3");
        // Lets the held scanner call finish while the rig still exists.
        emit rig.gate.released();

        // A failing display read is logged the same way and changes nothing.
        rig.channel->hang = false;
        rig.nextDisplay.reset();
        QTest::ignoreMessage(QtWarningMsg, "System status refresh failed: port gone");
        posWait(state.runRefresh(false));
        QVERIFY(!state.refreshing());
        QCOMPARE(details(state.rows())[2], "DQR on COM3");
    }

    void firstPrinterCheckShowsCheckingAndPrinterRowOpensSetup()
    {
        Rig rig;
        Gate probeGate;
        // The probe refers to a local gate, so the check has to be released and awaited before
        // this function ends.
        rig.printer.setProbe([&probeGate](bool) -> QCoro::Task<PrinterHealth> {
            co_await qCoro(&probeGate, &Gate::released);
            co_return health(PrinterHealthState::ready, {}, QStringLiteral("Bar"));
        });
        PosSystemStatusDialogState state;
        rig.wire(state);
        rig.scanner.requestRefresh();
        // Asks the printer service directly and leaves the dialog state unstarted, so no pass of
        // its own interferes.
        auto check = rig.printer.refresh(false);
        QTRY_VERIFY(rig.printer.isChecking());
        QCOMPARE(details(state.rows())[1], "Checking…");
        emit probeGate.released();
        posWait(std::move(check));
        QCOMPARE(details(state.rows())[1], "Ready · Bar");

        QSignalSpy closes(&state, &PosSystemStatusDialogState::closeRequested);
        connect(&state, &PosSystemStatusDialogState::closeRequested, &state,
                [&rig]() { rig.journal << QStringLiteral("dialog closed"); });
        // The network, display and scanner rows ignore a tap; only the printer row leads anywhere.
        for (int row : {0, 2, 3})
            state.tapRow(row);
        QCOMPARE(closes.count(), 0);
        state.tapRow(1);
        // The dialog must ask to close before the setup opens, otherwise the setup would come up
        // underneath it.
        QTRY_COMPARE(rig.journal, QStringList({"dialog closed", "printer setup"}));
    }

    void buttonLooks()
    {
        Rig rig;
        PosSystemStatusButtonState button;
        rig.wire(button);
        // Without a monitor the register is not online: error.
        QCOMPARE(button.icon(), "error_outline");
        QCOMPARE(button.tone(), "failed");
        QCOMPARE(button.tooltip(), "Status: Needs attention");
        // Starting makes one display read by itself; the long button interval keeps a second from
        // following.
        button.start();
        QTRY_COMPARE(rig.displayReads, 1);
        QTRY_VERIFY(button.lastDisplayStatus().has_value());
        // A failed probe keeps the last answer.
        rig.nextDisplay.reset();
        posWait(button.probeDisplay());
        QCOMPARE(button.lastDisplayStatus()->message, "DQR on COM3");
    }

    void qmlViews_data()
    {
        addCleanLoadRows({{"PosSystemStatusDialog { anchors.fill: parent }", QSize(900, 700)},
                          {"import \"qrc:/screens/register/header\"\nRow { PosSystemStatusButton { showLabel: true } PosSystemStatusButton {} }", QSize(300, 60)}});
    }
    void qmlViews()
    {
        resetScreens();
        Rig rig;
        // The QML views make their own state objects, which the test cannot wire, so the hooks go
        // in through the shared standard factory.
        PosSystemStatusHooks::setStandard([&rig]() { return rig.hooks(); });
        runCleanLoadRow();
        QTRY_VERIFY(rig.displayReads >= 1);
        // Only the dialog's row finds this item; for the row with the two buttons the block is
        // skipped.
        if (QQuickItem *dialog = find("systemStatusDialog")) {
            QVERIFY(find("statusRow3"));
            QCOMPARE(dialog->findChild<PosSystemStatusDialogState *>()->rows().size(), 4);
            QVERIFY(find("statusRefresh"));
        }
        // The views go first, while the rig their hooks point to is alive. The factory is cleared
        // next, as it refers to a local rig.
        resetScreens();
        PosSystemStatusHooks::setStandard({});
    }

    // The dialog keeps to 85 % of the window height; its rows scroll within.
    void dialogKeepsToMostOfTheWindowHeight()
    {
        resetScreens();
        Rig rig;
        PosSystemStatusHooks::setStandard([&rig]() { return rig.hooks(); });
        QVERIFY(load("PosSystemStatusDialog { anchors.fill: parent }", QSize(900, 400)));
        // 85 % of the window's 400 is 340.
        QTRY_COMPARE(find("dialogCard")->height(), 340.0);
        resetScreens();
        PosSystemStatusHooks::setStandard({});
    }

    // A detail longer than the row wraps whole inside its row, never cut.
    void longDetailWrapsInItsRow()
    {
        resetScreens();
        // The preview object takes the place of the real state, so no hooks are needed and the
        // row's text is fixed by the test.
        const QByteArray qml = R"(PosSystemStatusDialog {
            anchors.fill: parent
            preview: QtObject {
                property var rows: [{ icon: "qr_code", label: "QR display", ok: false, pill: "Not Connected",
                                      detail: "The customer display on COM3 stopped answering; check its cable and power, then refresh.",
                                      tappable: true }]
                property string summary: "One or more devices need attention."
                property bool allReady: false
                property bool refreshing: false
                function refresh() {}
                function tapRow(index) {}
            }
        })";
        QVERIFY(load(qml, QSize(420, 700)));
        QQuickItem *detail = nullptr;
        // Looks the item up again on each try and waits for a width, as the item can exist before
        // it is laid out.
        QTRY_VERIFY((detail = find("statusDetail")) && detail->width() > 0);
        QQuickItem *row = find("statusRow0");
        QVERIFY(row);
        const auto inRow = [&]() { return detail->mapRectToItem(row, QRectF(0, 0, detail->width(), detail->height())); };
        // Let the dialog's entrance and layout settle.
        QTRY_VERIFY2(inRow().bottom() <= row->height() && inRow().top() >= 0,
                     qPrintable(QStringLiteral("%1..%2 in %3, %4 wide")
                                    .arg(inRow().top()).arg(inRow().bottom()).arg(row->height()).arg(detail->width())));
        QVERIFY(!detail->property("truncated").toBool());
        // More than one line proves that the text really had to wrap at this width; without that,
        // not being cut would say little.
        QVERIFY(detail->property("lineCount").toInt() > 1);
        resetScreens();
    }
};

// The QML views and font metrics need a GUI application, which this macro creates. The moc include
// after it is needed because the Q_OBJECT classes are declared in a .cpp file.
QTEST_MAIN(TestSystemStatus)
#include "tst_system_status.moc"
