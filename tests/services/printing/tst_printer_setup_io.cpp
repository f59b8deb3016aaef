/*
 * Exercises the printer setup calls from end to end: the bytes of the test page, the answer after
 * printing it, the payment QR slip, network checks and the Bluetooth scan. Network cases talk to a
 * loopback printer and a fake HTTP server, while health checks and Bluetooth hardware are swapped
 * out through printer_test_page::setHooks and thermal_printer_platform::install. Those
 * replacements outlast the test that sets them, so they are reset around every test, and saved
 * preferences are renewed first so that no test finds a printer another one saved. The calls are
 * coroutines, and posWait runs each to its result or failure.
 */
#include <QtTest>

#include <deque>

#include "services/printing/esc_pos_builder.h"
#include "services/printing/network_printer.h"
#include "services/printing/pos_receipt_printer_io.h"
#include "services/printing/printer_discovery.h"
#include "services/printing/printer_test_page.h"
#include "services/printing/thermal_printer_platform.h"
#include "support/fake_pos_server.h"
#include "support/loopback_printer.h"
#include "support/pos_wait.h"
#include "utils/pos_errors.h"
#include "support/preference_sandbox.h"

using namespace std::chrono_literals;

// Test data columns are stored as QVariant, so the enum needs a metatype before addColumn and
// QFETCH can carry it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(PrinterHealthState)

namespace {

// Bluetooth LE printers that turn up at scripted times after the scan starts.
class TimedBleSource : public ThermalPrinterService
{
public:
    // The tests only scan, so the connection half of the interface just answers without doing
    // anything.
    QCoro::Task<bool> connectPrinter(ThermalPrinterDescriptor, std::chrono::milliseconds) override { co_return false; }
    QCoro::Task<bool> isConnected(ThermalPrinterDescriptor) override { co_return false; }
    QCoro::Task<void> disconnectPrinter(ThermalPrinterDescriptor) override { co_return; }

    // Read when startScan runs, so it has to be filled before the scan begins. An empty list gives
    // a scan that finds nothing.
    QList<QPair<int, ThermalPrinterDescriptor>> arrivals; // ms after start
    // Makes startScan throw before scanning is set, so no arrival is ever scheduled.
    bool failStart = false;
    // Counts every stopScan call, including one that follows a start that failed.
    int stops = 0;
    bool scanning = false;

    QCoro::Task<void> turnOnBluetooth() override { co_return; }
    // Only schedules the arrivals and finishes at once; the printers are reported later from the
    // event loop.
    QCoro::Task<void> startScan(ThermalPrinterDescriptor::Type, std::chrono::milliseconds) override
    {
        if (failStart)
            throw PosStateError(QStringLiteral("Bluetooth is not available on this device (no adapter)."));
        scanning = true;
        // Shared by all the timers, because it has to outlive this coroutine. Each signal carries
        // everything seen so far: with arrivals at 1000 and 1500 ms the first lists one printer
        // and the second lists both.
        auto seen = std::make_shared<QList<ThermalPrinterDescriptor>>();
        for (const auto &arrival : std::as_const(arrivals)) {
            const ThermalPrinterDescriptor printer = arrival.second;
            // Passing this as the context object cancels the pending timers when the source is
            // destroyed.
            QTimer::singleShot(arrival.first, this, [this, seen, printer]() {
                // A timer cannot be taken back by stopScan, so an arrival due after the stop is
                // dropped here.
                if (!scanning)
                    return;
                seen->append(printer);
                emit printersFound(*seen);
            });
        }
        co_return;
    }
    QCoro::Task<void> stopScan() override
    {
        ++stops;
        scanning = false;
        co_return;
    }
};

// Builds one scripted check result; the fields not named here, such as device and testPrint, keep
// their defaults.
PrinterHealth health(PrinterHealthState state, const std::optional<UsbPrinterConfig> &config, const QString &message,
                     const QStringList &issues = {})
{
    PrinterHealth h;
    h.state = state;
    h.config = config;
    h.message = message;
    h.issues = issues;
    return h;
}

// Stands in for the health check and plays the script in order. The last entry is never removed,
// so a script of A, B answers A, B, B to three calls. The script must hold at least one entry,
// because front() on an empty deque is undefined. Both pointers are taken by value, which keeps
// script and list alive as long as the coroutine needs them.
QCoro::Task<PrinterHealth> nextHealth(std::shared_ptr<std::deque<PrinterHealth>> script,
                                      std::shared_ptr<QList<bool>> scans, bool allowScan)
{
    scans->append(allowScan);
    PrinterHealth next = script->front();
    if (script->size() > 1)
        script->pop_front();
    co_return next;
}

} // namespace

class TestPrinterSetupIo : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;

private slots:
    void init()
    {
        // A failure here makes QtTest skip the test function, so no test runs on preferences left
        // from before.
        QVERIFY(preferences.renew());
        printer_test_page::setHooks({});
    }
    void cleanup()
    {
        // Runs after a failed test as well, so a scripted probe or a fake Bluetooth source cannot
        // reach the next test.
        printer_test_page::setHooks({});
        thermal_printer_platform::install(nullptr, nullptr);
    }

    // The expected page is put together with the same builder, so this pins the order, wording and
    // styles of the lines rather than the control codes behind them. The padded " Marina " has to
    // come out trimmed.
    void testPageBytesFollowTheLayout()
    {
        // A fixed time with a one-digit month, day, hour and minute shows the zero padding:
        // 2026-03-07 09:05.
        const QDateTime at(QDate(2026, 3, 7), QTime(9, 5));
        const QByteArray bytes = printer_test_page::buildBytes(QStringLiteral(" Marina "), QStringLiteral("Front"),
                                                               QStringLiteral("Spice Route"), QStringLiteral(""), at);

        EscPosBuilder expected(ReceiptTypography(QStringLiteral("80mm"), QStringLiteral("normal")), false);
        expected.initialize();
        expected.alignCenter();
        expected.applyBlockStyle(QStringLiteral("title"));
        expected.text(QStringLiteral("TEST PRINT"));
        expected.clearBlockStyle(QStringLiteral("title"));
        expected.feed(1);
        expected.alignLeft();
        expected.text(QStringLiteral("Spice Route"));
        expected.text(QStringLiteral("Marina"));
        expected.text(QStringLiteral("Printer: Front"));
        expected.text(QStringLiteral("2026-03-07 09:05"));
        expected.feed(1);
        expected.alignCenter();
        expected.text(QStringLiteral("If you can read this,"));
        expected.text(QStringLiteral("the POS printer is working."));
        expected.feed(3);
        expected.cut();
        QCOMPARE(bytes, expected.build());
        // An empty terminal name drops the whole line instead of leaving a bare label.
        QVERIFY(!bytes.contains("Terminal:"));

        // Walks up the order of preference: a general name when nothing is known, then the saved
        // printer's name, then the name of the matched device, which wins even though the config
        // is still set.
        PrinterHealth unnamed;
        QCOMPARE(printer_test_page::printerNameOf(unnamed), QStringLiteral("Receipt printer"));
        unnamed.config = loopbackPrinterConfig(9100);
        QCOMPARE(printer_test_page::printerNameOf(unnamed), QStringLiteral("Front"));
        UsbPrinterDevice matched;
        matched.name = QStringLiteral("TM-T20");
        unnamed.device = matched;
        QCOMPARE(printer_test_page::printerNameOf(unnamed), QStringLiteral("TM-T20"));
    }

    // Each row scripts the health check before and after one print attempt, then gives the answer
    // expected from the two together with the outcome of the attempt. An empty expected message
    // stands for any text that is not empty.
    void testPageOutcomes_data()
    {
        // False points the saved printer at a closed port, so the attempt itself fails whatever
        // the checks say.
        QTest::addColumn<bool>("listening");
        QTest::addColumn<bool>("saved");
        // The first check (scan allowed), then the one after the attempt.
        QTest::addColumn<PrinterHealthState>("firstState");
        QTest::addColumn<QString>("firstMessage");
        QTest::addColumn<QStringList>("firstIssues");
        QTest::addColumn<PrinterHealthState>("secondState");
        QTest::addColumn<QString>("secondMessage");
        QTest::addColumn<QStringList>("secondIssues");
        // Number of jobs the loopback printer must receive, which tells a real print from an
        // answer that only claims one.
        QTest::addColumn<int>("pages");
        QTest::addColumn<PrinterHealthState>("state");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("issues");
        QTest::addColumn<bool>("testPrint");

        const QStringList none;
        const QStringList low{QStringLiteral("paper_low")};
        const QStringList gone{QStringLiteral("offline"), QStringLiteral("missing")};
        const QString lowText = QStringLiteral("Paper is low — refill soon.");
        QTest::newRow("ready") << true << true << PrinterHealthState::ready << "Ready" << none
                               << PrinterHealthState::ready << "Ready" << none << 1 << PrinterHealthState::ready
                               << "Test print sent" << none << true;
        // The second check's own text is joined to the sentence, giving "Test print was queued,
        // but Paper is low — refill soon."
        QTest::newRow("paper low") << true << true << PrinterHealthState::attention << lowText << low
                                   << PrinterHealthState::attention << lowText << low << 1
                                   << PrinterHealthState::attention << "Test print was queued, but " + lowText << low
                                   << true;
        // Joining the check's text would read "but Ready", so a general sentence is expected when
        // the state is attention and the message says Ready.
        QTest::newRow("issue reading Ready") << true << true << PrinterHealthState::attention << "Ready" << none
                                             << PrinterHealthState::attention << "Ready" << none << 1
                                             << PrinterHealthState::attention
                                             << "Test print was queued, but the printer is not ready." << none << true;
        // A first check that finds no printer does not block the attempt. The page gets through,
        // so the answer follows the second check.
        QTest::newRow("not found but listening") << true << true << PrinterHealthState::missing << "gone" << gone
                                                 << PrinterHealthState::ready << "Ready" << none << 1
                                                 << PrinterHealthState::ready << "Test print sent" << none << true;
        // After a refused connection a second check that has an issue explains the failure, and
        // its state, text and issues are passed on.
        QTest::newRow("refused, second check has an issue")
            << false << true << PrinterHealthState::missing << "gone" << gone << PrinterHealthState::missing
            << "Could not reach LAN printer" << gone << 0 << PrinterHealthState::missing
            << "Could not reach LAN printer" << gone << false;
        // Here the second check contradicts the refused connection. Answering Ready would hide the
        // failure, so the state becomes error and the text comes from the failure itself.
        QTest::newRow("refused, second check finds it")
            << false << true << PrinterHealthState::ready << "Ready" << none << PrinterHealthState::ready << "Ready"
            << none << 0 << PrinterHealthState::error << "" << QStringList{QStringLiteral("attention")} << false;
        // The loopback printer is listening, so zero pages means that no attempt was made. The
        // second result only fills the columns.
        QTest::newRow("nothing saved") << true << false << PrinterHealthState::none << "No receipt printer selected."
                                       << none << PrinterHealthState::none << "" << none << 0
                                       << PrinterHealthState::none << "No receipt printer selected." << none << false;
    }

    void testPageOutcomes()
    {
        QFETCH(bool, listening);
        QFETCH(bool, saved);
        QFETCH(PrinterHealthState, firstState);
        QFETCH(QString, firstMessage);
        QFETCH(QStringList, firstIssues);
        QFETCH(PrinterHealthState, secondState);
        QFETCH(QString, secondMessage);
        QFETCH(QStringList, secondIssues);
        QFETCH(int, pages);
        QFETCH(PrinterHealthState, state);
        QFETCH(QString, message);
        QFETCH(QStringList, issues);
        QFETCH(bool, testPrint);

        LoopbackPrinter printer;
        const UsbPrinterConfig config = loopbackPrinterConfig(listening ? printer.port() : LoopbackPrinter::closedPort());
        // Both scripted checks report the same printer that was saved, or none at all, so checks
        // and storage agree.
        const std::optional<UsbPrinterConfig> checked = saved ? std::optional<UsbPrinterConfig>(config) : std::nullopt;
        if (saved)
            UsbPrinterStorage::save(config);
        auto script = std::make_shared<std::deque<PrinterHealth>>();
        script->push_back(health(firstState, checked, firstMessage, firstIssues));
        script->push_back(health(secondState, checked, secondMessage, secondIssues));
        auto scans = std::make_shared<QList<bool>>();
        TestPageHooks hooks;
        hooks.probe = [script, scans](bool allowScan) { return nextHealth(script, scans, allowScan); };
        // Short settle times keep the rows quick.
        hooks.settleAfterPrint = 10ms;
        hooks.settleAfterFailure = 10ms;
        printer_test_page::setHooks(hooks);

        const PrinterHealth answer = posWait(PosReceiptPrinterIo::printTestPage(
            QStringLiteral("Marina"), QStringLiteral("Spice Route"), QStringLiteral("Till 1")));

        // The job can be recorded by the event loop after the answer is already back, so the count
        // is polled.
        QTRY_COMPARE(printer.jobs().size(), pages);
        if (pages == 1) {
            QVERIFY(printer.jobs().first().contains("TEST PRINT"));
            QVERIFY(printer.jobs().first().contains("Terminal: Till 1"));
        }
        QCOMPARE(answer.state, state);
        QCOMPARE(answer.issues, issues);
        QCOMPARE(answer.testPrint, testPrint);
        if (message.isEmpty()) {
            // The failure's own words, since none of them names an issue.
            QVERIFY2(answer.message && !answer.message->isEmpty(), "a message from the failure");
            QCOMPARE(answer.config, checked);
        } else {
            QCOMPARE(answer.message.value_or(QString()), message);
        }
        // The check before printing may scan for Bluetooth printers; the one after it must not.
        QCOMPARE(scans->first(), true);
        if (scans->size() > 1)
            QCOMPARE(scans->at(1), false);
        // Without a saved printer the first check settles the answer and no second one follows.
        if (!saved)
            QCOMPARE(scans->size(), 1);
    }

    // The first two rows show that the commands are accepted inside a data object or at the top
    // level. The others each break one step: the HTTP status, the shape of the JSON, its content,
    // or the choice of a printer.
    void paymentQrSlip_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("error");

        const QJsonObject commands{{"paper", "80mm"},
                                   {"commands", QJsonArray{QJsonObject{{"type", "text"}, {"text", "SCAN TO PAY"}}}}};
        const QByteArray wrapped = QJsonDocument(QJsonObject{{"data", commands}}).toJson();
        QTest::newRow("data object") << 200 << wrapped << true << QString();
        QTest::newRow("top-level object") << 200 << QJsonDocument(commands).toJson() << true << QString();
        QTest::newRow("not found") << 404 << QByteArray("{}") << true
                                   << QStringLiteral("Failed to fetch payment QR slip (404)");
        QTest::newRow("array body") << 200 << QByteArray("[1]") << true
                                    << QStringLiteral("Payment QR slip answer is not a JSON object.");
        QTest::newRow("no commands") << 200 << QByteArray("{\"data\":{}}") << true
                                     << QStringLiteral("Payment QR slip has no printable content.");
        // The slip itself is good here, so the error can only come from the printer that was not
        // saved.
        QTest::newRow("no printer") << 200 << wrapped << false << QStringLiteral("No receipt printer selected.");
    }

    void paymentQrSlip()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, saved);
        QFETCH(QString, error);

        FakePosServer server;
        QVERIFY(server.listen());
        // Only order 31 has a reply, which ties the request to the order number passed below.
        server.setReply("GET", "/api/v1/pos/orders/31/payment/qr/print",
                        FakeReply::raw(status, body, "application/json"));
        LoopbackPrinter printer;
        if (saved)
            UsbPrinterStorage::save(loopbackPrinterConfig(printer.port()));
        PosSession session;
        session.serverUrl = server.url();
        session.token = QStringLiteral("tok");
        session.restaurantId = 4;
        session.branchId = 7;

        // The base address is handed over with an extra slash, yet the request has to arrive at
        // the path registered above. On success errorOf gives an empty text, which is what the
        // good rows compare with.
        const QString failure = posWait(errorOf(PosReceiptPrinterIo::printPaymentQrSlip(31, server.url() + "/", session)));
        QCOMPARE(failure, error);
        if (!error.isEmpty()) {
            // A stray job would arrive through the event loop, so a count taken at once would
            // prove nothing.
            QTest::qWait(50); // nothing may print: only time passes
            QCOMPARE(printer.jobs().size(), 0);
            return;
        }
        QTRY_COMPARE(printer.jobs().size(), 1);
        QVERIFY(printer.jobs().first().contains("SCAN TO PAY"));
        const RecordedRequest request = server.requests().last();
        // The token and both ids set on the session above must arrive as headers, with the numbers
        // written as plain text.
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok"));
        QCOMPARE(request.header("X-Restaurant-Id"), QByteArray("4"));
        QCOMPARE(request.header("X-Branch-Id"), QByteArray("7"));
        QCOMPARE(request.header("Accept"), QByteArray("application/json"));
    }

    // A busy event loop lets a wait's time slice and the socket's signals
    // come due together; each must end only the wait it belongs to.
    void checksOnABusyEventLoop()
    {
        LoopbackPrinter printer;
        // The status byte that readPaperSensor has to report as present in every round.
        printer.setPaperStatus('\x12');
        for (int i = 0; i < 20; ++i) {
            // A QCoro task starts running when it is called, so its socket and timers are already
            // under way before posWait is reached.
            QCoro::Task<void> probe = NetworkPrinter::probe(QStringLiteral("127.0.0.1"), printer.port());
            // Sleeping blocks the thread and its event loop, unlike QTest::qWait, so whatever
            // falls due in these 60 ms is delivered in one go when posWait starts.
            QThread::msleep(60);
            posWait(std::move(probe));
            QCoro::Task<PrinterPaperSensor> paper = NetworkPrinter::readPaperSensor(QStringLiteral("127.0.0.1"), printer.port());
            QThread::msleep(60);
            QCOMPARE(posWait(std::move(paper)), PrinterPaperSensor::present);
            QCoro::Task<void> job = NetworkPrinter::sendBytes(QStringLiteral("127.0.0.1"), printer.port(), "job");
            QThread::msleep(60);
            posWait(std::move(job));
        }
        // Counts only entries equal to "job", so the probes and sensor reads on the same port do
        // not matter. Exactly 20 means that no job was lost or sent twice.
        QTRY_COMPARE(printer.jobs().count(QByteArray("job")), 20);
    }

    void bluetoothScanEndsThreeSecondsAfterTheFirstPrinter()
    {
        auto source = std::make_shared<TimedBleSource>();
        // The second printer has no name, so the list has to give it the general one.
        source->arrivals = {{1000, ThermalPrinterDescriptor::ble(QStringLiteral("AA:BB"), QStringLiteral("Pocket"))},
                            {1500, ThermalPrinterDescriptor::ble(QStringLiteral("CC:DD"), QString())}};
        thermal_printer_platform::install(source, nullptr);
        QElapsedTimer clock;
        clock.start();
        const QList<UsbPrinterDevice> found = posWait(PosReceiptPrinterIo::listBluetoothPrinters());
        const qint64 took = clock.elapsed();
        // Measured from the call and not from an arrival: 2900 to 3999 ms passes, which leaves
        // time for both arrivals at 1000 and 1500 ms.
        QVERIFY2(took >= 2900 && took < 4000, qPrintable(QString::number(took)));
        // The source reports one printer and then two, with the first repeated. Two results, not
        // three, show that a later report does not add the same printer again.
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.at(0).name, QStringLiteral("Pocket"));
        QCOMPARE(found.at(0).address, QStringLiteral("AA:BB"));
        QCOMPARE(found.at(0).connection, PosPrinterConnection::bluetooth);
        QCOMPARE(found.at(1).name, QStringLiteral("Receipt printer"));
        QCOMPARE(source->stops, 1);
    }

    // Covers the two ends without a printer: the time limit, which gives an empty list and no
    // error, and a scan that cannot start, which passes its error to the caller.
    void bluetoothScanEndsAtTheLimitOrWithTheFailure()
    {
        auto source = std::make_shared<TimedBleSource>();
        thermal_printer_platform::install(source, nullptr);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(posWait(PosReceiptPrinterIo::listBluetoothPrinters(1200ms)).isEmpty());
        // Timers may fire slightly early, hence 1150 and not the full 1200 ms.
        QVERIFY2(clock.elapsed() >= 1150, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(source->stops, 1);

        source->failStart = true;
        const QString failure = posWait(errorOf(PosReceiptPrinterIo::listBluetoothPrinters()));
        QVERIFY(failure.startsWith(QStringLiteral("Bluetooth is not available")));
        // The count goes from 1 to 2, so the scan is stopped even when starting it threw.
        QCOMPARE(source->stops, 2);
    }
};

// The test class is declared in a .cpp file, so its moc output has to be included below, after the
// class.
QTEST_MAIN(TestPrinterSetupIo)
#include "tst_printer_setup_io.moc"
