#include <QJsonArray>
#include <QtTest>

#include "services/pos_api.h"
#include "services/printing/pos_channel_print_policy.h"
#include "services/printing/pos_receipt_printer_io.h"
#include "services/printing/print_skipped.h"
#include "services/printing/windows_printer_queue.h"
#include "services/speech/host_method_channel.h"
#include "support/fake_pos_server.h"
#include "support/loopback_printer.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"

namespace {

// Serves both as the error text of the operations and as the message of a probe that finds no
// saved printer.
const QString missing = QStringLiteral("No receipt printer selected.");

// Answers every method with the same map, read at the time of the call, so a test fills in status
// before it probes. Handlers are ignored because these tests need no calls from the host side.
class StatusChannel : public HostMethodChannel
{
public:
    QVariantMap status;
    QString name() const override { return WindowsPrinterQueue::channelName; }
    void setCallHandler(CallHandler) override {}
    QCoro::Task<QVariant> invokeMethod(QString, QVariant) override { co_return status; }
};


} // namespace

class TestPrinterOperations : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;
    // Replaced in init(), which gives each test an empty request log and no replies left from the
    // one before.
    std::unique_ptr<FakePosServer> server;
    PosSession session;

private slots:
    // Qt Test calls this before every test function and every data row. The channel and the
    // platform hooks are static, so without the reset a fake from one test would answer in the
    // next.
    void init()
    {
        QVERIFY(preferences.renew());
        WindowsPrinterQueue::setChannel(nullptr);
        thermal_printer_platform::install(nullptr, nullptr);
        server = std::make_unique<FakePosServer>();
        QVERIFY(server->listen());
        session.serverUrl = server->url();
        session.token = QStringLiteral("t");
        session.restaurantId = 1;
        session.branchId = 2;
    }

    // The printer is looked up before anything is fetched, so an order isn't requested from the
    // server when there is nowhere to print it. The request count of 0 proves it for all four
    // operations.
    void noSavedPrinterFailsBeforeTheServer()
    {
        QCOMPARE(posWait(errorOf(PosReceiptPrinterIo::printReceipt(5, session))), missing);
        QCOMPARE(posWait(errorOf(PosReceiptPrinterIo::printOrderByNumber(QStringLiteral("A1"), session))), missing);
        QCOMPARE(posWait(errorOf(PosReceiptPrinterIo::printKotByOrderNumber(QStringLiteral("A1"), session))), missing);
        QCOMPARE(posWait(errorOf(PosReceiptPrinterIo::openCashDrawer())), missing);
        QCOMPARE(server->requestCount(), 0);
        // The probe reports the same condition as a health and not as an exception.
        const PrinterHealth health = posWait(PosReceiptPrinterIo::probe());
        QCOMPARE(health.state, PrinterHealthState::none);
        QCOMPARE(health.message, missing);

        // A name of only spaces counts as no printer, even though the rest of the config is a
        // complete LAN target. The health then carries no config either.
        UsbPrinterConfig blank = loopbackPrinterConfig(LoopbackPrinter::closedPort());
        blank.name = QStringLiteral("  ");
        UsbPrinterStorage::save(blank);
        const PrinterHealth blankHealth = posWait(PosReceiptPrinterIo::probe());
        QCOMPARE(blankHealth.state, PrinterHealthState::none);
        QCOMPARE(blankHealth.config, std::nullopt);
    }

    void drawerIsOneJob()
    {
        LoopbackPrinter printer;
        UsbPrinterStorage::save(loopbackPrinterConfig(printer.port()));
        posWait(PosReceiptPrinterIo::openCashDrawer());
        // The socket delivers the bytes through the event loop, so the job may show up only after
        // the task has finished; QTRY_COMPARE keeps polling for it.
        QTRY_COMPARE(printer.jobs().size(), 1);
        const QByteArray job = printer.jobs().first();
        QVERIFY(job.startsWith(QByteArray("\x1b\x40", 2)));
        // The explicit length is needed because the sequence contains a zero byte. Without it the
        // QByteArray would end after two bytes and the check would cover less than the full
        // command.
        QVERIFY(job.endsWith(QByteArray("\x1b\x70\x00\x3c\x78", 5)));
    }

    void networkProbe()
    {
        LoopbackPrinter printer;
        UsbPrinterStorage::save(loopbackPrinterConfig(printer.port()));
        const PrinterHealth ready = posWait(PosReceiptPrinterIo::probe());
        QCOMPARE(ready.state, PrinterHealthState::ready);
        QCOMPARE(ready.message, QString::fromUtf8("Ready \u00b7 127.0.0.1:") + QString::number(printer.port()));

        // Nothing listens on this port, so the connection is refused and the probe gives a missing
        // printer with both offline and missing as issues.
        const quint16 closed = LoopbackPrinter::closedPort();
        UsbPrinterStorage::save(loopbackPrinterConfig(closed));
        const PrinterHealth refused = posWait(PosReceiptPrinterIo::probe());
        QCOMPARE(refused.state, PrinterHealthState::missing);
        QCOMPARE(refused.issues, (QStringList{"offline", "missing"}));
        // arg() replaces both %1 markers with the port. The hyphen in Wi‑Fi is the non-breaking
        // U+2011, so a plain hyphen in the app's text would not compare equal.
        QCOMPARE(refused.message, QString::fromUtf8("Could not reach LAN printer \"Front\" at 127.0.0.1:%1. Check power, "
                                                    "Wi\u2011Fi/Ethernet, and that raw TCP port %1 is open.")
                                      .arg(closed));
        QVERIFY(refused.blocksPrinting());
    }

    void queueProbe_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<bool>("paperOut");
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("issues");
        QTest::addColumn<QString>("message");
        QTest::newRow("ready") << true << false << false << int(PrinterHealthState::ready) << QStringList{} << "Ready";
        QTest::newRow("paper out") << true << false << true << int(PrinterHealthState::attention)
                                   << QStringList{"paper_out"}
                                   << QString::fromUtf8("Paper out \u2014 load paper and clear the printer error.");
        QTest::newRow("not present") << false << false << false << int(PrinterHealthState::missing)
                                     << QStringList{"missing"} << "Printer needs attention.";
        // An offline queue has the state missing but lists only "offline", unlike the LAN and
        // Bluetooth probes, which list both words. The sentence shown follows from the issues, not
        // from the state.
        QTest::newRow("offline") << true << true << false << int(PrinterHealthState::missing) << QStringList{"offline"}
                                 << QString::fromUtf8("Printer is offline \u2014 check power and cable.");
    }
    void queueProbe()
    {
        QFETCH(bool, present);
        QFETCH(bool, offline);
        QFETCH(bool, paperOut);
        QFETCH(int, state);
        QFETCH(QStringList, issues);
        QFETCH(QString, message);
        auto channel = std::make_shared<StatusChannel>();
        channel->status = QVariantMap{{"present", present}, {"offline", offline}, {"paperOut", paperOut},
                                      {"physicalUsbChecked", true}};
        // With a channel set, a config that has only a name is probed through the channel;
        // otherProbes() saves the same kind of config without one and ends up at CUPS.
        WindowsPrinterQueue::setChannel(channel);
        UsbPrinterConfig usb;
        usb.name = QStringLiteral("TM-T20");
        UsbPrinterStorage::save(usb);
        const PrinterHealth health = posWait(PosReceiptPrinterIo::probe());
        QCOMPARE(int(health.state), state);
        QCOMPARE(health.issues, issues);
        QCOMPARE(health.message, message);
    }

    void otherProbes()
    {
        // No scheduler behind the socket: an error health, never a fake ready.
        QTemporaryDir dir;
        // CUPS reads its server from this variable, and a path makes it use a local socket. The
        // file doesn't exist in the fresh directory, so the result doesn't depend on a scheduler
        // running on the machine.
        qputenv("CUPS_SERVER", (dir.path() + QStringLiteral("/none.sock")).toUtf8());
        UsbPrinterConfig usb;
        usb.name = QStringLiteral("TM-T20");
        UsbPrinterStorage::save(usb);
        const PrinterHealth noScheduler = posWait(PosReceiptPrinterIo::probe());
        // Unset before the checks, because a failing QCOMPARE returns at once and would leave the
        // variable set for the tests that follow.
        qunsetenv("CUPS_SERVER");
        QCOMPARE(noScheduler.state, PrinterHealthState::error);
        QVERIFY(noScheduler.message->startsWith(QStringLiteral("Could not check printer status. Could not connect to printer")));
        QCOMPARE(noScheduler.config, usb);

        // init() installed null platform hooks, so the built-in printer can't be found and the
        // probe answers missing.
        UsbPrinterStorage::save(UsbPrinterConfig::smartpos());
        const PrinterHealth builtIn = posWait(PosReceiptPrinterIo::probe());
        QCOMPARE(builtIn.state, PrinterHealthState::missing);
        QCOMPARE(builtIn.issues, QStringList{"missing"});

        UsbPrinterConfig ble;
        ble.name = QStringLiteral("Pocket");
        ble.address = QStringLiteral("AA:BB");
        ble.connection = PosPrinterConnection::bluetooth;
        UsbPrinterStorage::save(ble);
        const PrinterHealth disconnected = posWait(PosReceiptPrinterIo::probe(true));
        QCOMPARE(disconnected.state, PrinterHealthState::missing);
        QCOMPARE(disconnected.issues, (QStringList{"offline", "missing"}));
        QVERIFY(disconnected.message->startsWith(QStringLiteral("Could not connect to Bluetooth printer \"Pocket\"")));
        // A sensor that can't be read gives unknown, so a lost connection isn't reported as paper
        // out.
        QCOMPARE(posWait(PosReceiptPrinterIo::readPaperSensor(ble)), PrinterPaperSensor::unknown);
    }

    void kotSlips()
    {
        LoopbackPrinter printer;
        UsbPrinterStorage::save(loopbackPrinterConfig(printer.port()));
        // The order number "A/1?x" has to stay one path segment: "/" becomes %2F and "?" becomes
        // %3F. Unescaped, the slash would split the segment and the question mark would start a
        // query.
        const QByteArray path("/api/v1/pos/orders/A%2F1%3Fx/kot");
        // No slips key, a value that isn't an array and an empty array are all treated as no slips
        // yet, with the same error text.
        for (const QJsonObject &answer : {QJsonObject{}, QJsonObject{{"slips", "x"}}, QJsonObject{{"slips", QJsonArray{}}}}) {
            server->setReply("GET", path, FakeReply::json(200, answer));
            QCOMPARE(posWait(errorOf(PosReceiptPrinterIo::printKotByOrderNumber(QStringLiteral("A/1?x"), session))),
                     QStringLiteral("No KOT slips to print."));
        }
        // Of the three entries only the first is a KOT: the string and the receipt are passed over
        // without failing the rest, so the returned count is 1 and one job arrives.
        const QJsonArray slips{textPrintObject("kot", "KITCHEN 2x Dal"), QJsonValue("not a slip"), textPrintObject("receipt", "Thank you")};
        server->setReply("GET", path, FakeReply::json(200, QJsonObject{{"slips", slips}}));
        QCOMPARE(posWait(PosReceiptPrinterIo::printKotByOrderNumber(QStringLiteral("A/1?x"), session)), 1);
        QTRY_COMPARE(printer.jobs().size(), 1);
        QVERIFY(printer.jobs().first().contains("KITCHEN 2x Dal"));

        // A list that has entries but no KOT among them gets a different text from an empty list,
        // and the failure classifiers treat the two texts differently.
        server->setReply("GET", path, FakeReply::json(200, QJsonObject{{"slips", QJsonArray{textPrintObject("receipt", "x")}}}));
        QCOMPARE(posWait(errorOf(PosReceiptPrinterIo::printKotByOrderNumber(QStringLiteral("A/1?x"), session))),
                 QStringLiteral("KOT has no printable content."));
    }

    void receiptWhileReceiptsAreOffIsSkipped()
    {
        LoopbackPrinter printer;
        UsbPrinterStorage::save(loopbackPrinterConfig(printer.port()));
        // The reply is fully printable, so the refusal can come only from the receipt policy,
        // which has no resolver set in this test.
        server->setReply("GET", "/api/v1/pos/orders/5/receipt", FakeReply::json(200, textPrintObject("receipt", "Thank you")));
        QCOMPARE(posWait(errorOf(PosReceiptPrinterIo::printReceipt(5, session))),
                 QStringLiteral("Customer and counter receipts are disabled for POS."));
        // Counts connections and not jobs, so even opening the printer without sending anything
        // would fail the test.
        QCOMPARE(printer.connections(), 0);
    }

    // A scanned number is one path segment. A reprint passes the server's
    // printing-disabled answer on; the queue's receipt by number skips it.
    void receiptsByNumber()
    {
        // Lets receipts through, which the test above shows is not the case without a resolver.
        PosChannelPrintPolicy::setResolver([] { return std::optional(PosChannelPrintPolicy{true, false}); });
        LoopbackPrinter printer;
        UsbPrinterStorage::save(loopbackPrinterConfig(printer.port()));
        const QByteArray path("/api/v1/pos/orders/A%2F1%3Fx/receipt");
        // The print object is wrapped in "data" here, and it still has to be found, as the printed
        // text below confirms.
        server->setReply("GET", path, FakeReply::json(200, QJsonObject{{"data", textPrintObject("receipt", "Receipt A/1?x")}}));
        posWait(PosReceiptPrinterIo::printOrderByNumber(QStringLiteral("A/1?x"), session, true));
        QCOMPARE(server->lastRequest().path, path);
        // The flag passed as true adds handoff=1 to the request; printReceiptByNumber() sends the
        // same path with no query at all.
        QCOMPARE(server->lastRequest().rawQuery, QByteArray("handoff=1"));
        posWait(PosReceiptPrinterIo::printReceiptByNumber(QStringLiteral("A/1?x"), session));
        QCOMPARE(server->lastRequest().path, path);
        QVERIFY(server->lastRequest().rawQuery.isEmpty());
        QTRY_COMPARE(printer.jobs().size(), 2);
        QVERIFY(printer.jobs().at(1).contains("Receipt A/1?x"));

        server->setReply("GET", path, FakeReply::json(404, QJsonObject{{"message", "No printable content for this order."}}));
        bool skipped = false;
        // The exception type is what matters here, and errorOf() would reduce it to text. The same
        // 404 becomes PrintSkipped for the queue and stays a PosApiException for the reprint.
        try {
            posWait(PosReceiptPrinterIo::printReceiptByNumber(QStringLiteral("A/1?x"), session));
        } catch (const PrintSkipped &) {
            skipped = true;
        }
        QVERIFY(skipped);
        bool serverFailure = false;
        try {
            posWait(PosReceiptPrinterIo::printOrderByNumber(QStringLiteral("A/1?x"), session, false));
        } catch (const PosApiException &error) {
            serverFailure = error.statusCode() == 404;
        }
        QVERIFY(serverFailure);
        // init() does not reset the resolver, so it is cleared here to keep receipts from staying
        // enabled in later tests.
        PosChannelPrintPolicy::setResolver(nullptr);
    }

    void offlineDispatchRetries()
    {
        UsbPrinterConfig config = loopbackPrinterConfig(LoopbackPrinter::closedPort());
        QElapsedTimer clock;
        clock.start();
        QVERIFY(!posWait(errorOf(PosReceiptPrinterIo::dispatchOfflineBytes("x", config))).isEmpty());
        // A refused loopback connection fails almost at once, so a full second can pass only if
        // the dispatch waits and tries again before it gives up.
        QVERIFY(clock.elapsed() >= 1000);

        // A paper failure is not tried again.
        struct PaperChannel : StatusChannel
        {
            int calls = 0;
            QCoro::Task<QVariant> invokeMethod(QString, QVariant) override
            {
                ++calls;
                // The error code names a connection failure while the text speaks of paper, and
                // the dispatch must still stop after one call.
                throw HostChannelCallError(QStringLiteral("PRINTER_CONNECT"), QStringLiteral("PAPER out"));
                // Not reached, but a function is a coroutine only if its body has a co_ keyword.
                // Without it the error would be thrown by the call itself and not delivered
                // through the awaited task.
                co_return QVariant();
            }
        };
        auto paper = std::make_shared<PaperChannel>();
        WindowsPrinterQueue::setChannel(paper);
        UsbPrinterConfig usb;
        usb.name = QStringLiteral("Q");
        QCOMPARE(posWait(errorOf(PosReceiptPrinterIo::dispatchOfflineBytes("x", usb))), QStringLiteral("PAPER out"));
        QCOMPARE(paper->calls, 1);

        // Nor a job a print queue held: it is sent once, and taken back.
        struct HoldingChannel : StatusChannel
        {
            QStringList calls;
            QCoro::Task<QVariant> invokeMethod(QString method, QVariant) override
            {
                calls << method;
                // Plays a queue that accepts the job as number 4, reports it as held when asked
                // for its state, and confirms the withdrawal.
                if (method == u"printRaw")
                    co_return QVariant(4);
                if (method == u"withdrawJob")
                    co_return QVariant(QStringLiteral("canceled"));
                co_return QVariant(QVariantMap{{QStringLiteral("state"), QStringLiteral("held")}});
            }
        };
        auto holding = std::make_shared<HoldingChannel>();
        WindowsPrinterQueue::setChannel(holding);
        QVERIFY(posWait(errorOf(PosReceiptPrinterIo::dispatchOfflineBytes("x", usb))).contains(u"holds the job"));
        // The exact sequence is the proof: a retry would add a second "printRaw", and a missing
        // "withdrawJob" would leave a job that could still print later.
        QCOMPARE(holding->calls, (QStringList{"printRaw", "jobState", "withdrawJob"}));
    }
};

QTEST_GUILESS_MAIN(TestPrinterOperations)
#include "tst_printer_operations.moc"
