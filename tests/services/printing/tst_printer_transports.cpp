/*
 * Checks how a receipt printer is configured, stored and reached, over a TCP socket or through the
 * host's print queue. Socket tests talk to a LoopbackPrinter and read back the jobs it received;
 * queue tests give WindowsPrinterQueue a ScriptedQueueChannel whose answer function plays the host
 * and whose call list is compared afterwards. The channel, the follow timings and the preferences
 * outlive a single test, so init() resets the first and the last, and the test that changes the
 * timings restores them itself. Most failures are compared as text through errorOf(), where an
 * empty string means success.
 */
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <QCoroTimer>

#include <functional>

#include "services/pos_preference_values.h"
#include "services/printing/cups_print_queue_channel.h"
#include "services/printing/network_printer.h"
#include "services/printing/pos_receipt_printer_io.h"
#include "services/printing/usb_printer_config.h"
#include "services/printing/windows_printer_queue.h"
#include "support/loopback_printer.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"

using namespace std::chrono_literals;

namespace {

// The host end of the print-queue channel as a test scripts it.
class ScriptedQueueChannel : public HostMethodChannel
{
public:
    // Must be set before a call arrives, since calling an empty std::function throws. An answer
    // that is itself a coroutine lambda keeps its captures in this object, so it must not be
    // replaced while such a call is still running.
    std::function<QCoro::Task<QVariant>(QString, QVariantMap)> answer;
    // One "method:name" entry per call, in order of arrival; the part after the colon is empty
    // when the arguments carry no name.
    QStringList calls;

    QString name() const override { return WindowsPrinterQueue::channelName; }
    void setCallHandler(CallHandler) override {}
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant argument) override
    {
        const QVariantMap map = argument.toMap();
        // Logged before the answer is awaited, so a call that fails or is still running is in the
        // list too.
        calls.append(method + u':' + map.value(QStringLiteral("name")).toString());
        // An answer that throws, at once or from its own coroutine, leaves through the returned
        // task, so the caller meets the error at its co_await.
        const QVariant result = co_await answer(method, map);
        co_return result;
    }
};

// Lets a plain lambda answer without being a coroutine. The value is taken by copy and lives in
// the coroutine frame, so it stays valid for as long as the task is held.
QCoro::Task<QVariant> immediately(QVariant value)
{
    co_return value;
}

} // namespace

class TestPrinterTransports : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;

private slots:
    // Qt Test calls this before each test function and again before each data row. Renewed
    // preferences keep a printer stored by one row out of the next, and the null channel drops a
    // scripted one, whose lambda may refer to locals of a finished test. With no channel set the
    // queue uses the machine's own print system, which cupsWithoutSchedulerFailsClearly() relies
    // on.
    void init()
    {
        QVERIFY(preferences.renew());
        WindowsPrinterQueue::setChannel(nullptr);
    }

    // The stored word is matched without regard to case or surrounding blanks, and the built-in
    // name may be joined by "_" or "-". An unknown or empty word falls back to usb instead of
    // failing.
    void connectionNames_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("connection");
        QTest::newRow("ble with spaces") << "  BLE " << int(PosPrinterConnection::bluetooth);
        QTest::newRow("bt") << "bt" << int(PosPrinterConnection::bluetooth);
        QTest::newRow("WiFi") << "WiFi" << int(PosPrinterConnection::network);
        QTest::newRow("tcp") << "tcp" << int(PosPrinterConnection::network);
        QTest::newRow("Built_In") << "Built_In" << int(PosPrinterConnection::smartpos);
        QTest::newRow("built-in") << "built-in" << int(PosPrinterConnection::smartpos);
        QTest::newRow("other word") << "serial" << int(PosPrinterConnection::usb);
        QTest::newRow("empty") << "" << int(PosPrinterConnection::usb);
    }
    void connectionNames()
    {
        QFETCH(QString, stored);
        QFETCH(int, connection);
        QCOMPARE(int(pos_printer_connection::fromStorage(stored)), connection);
    }

    // The port may be a number or numeric text, falls back to 9100 when the text is no number, and
    // is clamped to 1..65535: 0 becomes 1 and 70000 becomes 65535. A source that is not stored
    // follows the connection: "cups" for usb, "network" for lan, "smartpos" for builtin.
    void configFromJson_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("host"); // "-" for none
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("endpoint");

        // On usb the colon in the address does not split host and port: the host stays unset, the
        // port stays 9100 and the address comes back whole as the endpoint.
        QTest::newRow("usb defaults") << R"({"name":"EPSON","address":"04b8:0202"})" << "-" << 9100 << "cups"
                                      << "04b8:0202";
        QTest::newRow("port as text") << R"({"connection":"usb","port":"9101"})" << "-" << 9101 << "cups" << "";
        QTest::newRow("port text no number") << R"({"port":"abc"})" << "-" << 9100 << "cups" << "";
        QTest::newRow("port 0") << R"({"port":0})" << "-" << 1 << "cups" << "";
        QTest::newRow("port 70000") << R"({"port":70000})" << "-" << 65535 << "cups" << "";
        QTest::newRow("port fraction") << R"({"port":9100.5})" << "-" << 9100 << "cups" << "";
        // With no host stored, a network address is split at the colon, so its tail gives port
        // 9101 in place of the default.
        QTest::newRow("network from address") << R"({"connection":"lan","address":"printer.local:9101"})"
                                              << "printer.local" << 9101 << "network" << "printer.local:9101";
        // The host is the part before the first colon. The tail "x" is no number, so 9200 from the
        // port field stands and the endpoint is rebuilt as "a:9200".
        QTest::newRow("three parts, last no number")
            << R"({"connection":"network","address":" a:b:x ","port":9200})" << "a" << 9200 << "network" << "a:9200";
        QTest::newRow("address without colon") << R"({"connection":"network","address":"10.0.0.5"})" << "10.0.0.5"
                                               << 9100 << "network" << "10.0.0.5:9100";
        // A stored host puts the address out of play, its port included: the 1 in "x:1" is ignored
        // and 9102 comes from the port field. A stored source is kept over the one the connection
        // would give.
        QTest::newRow("host wins over address")
            << R"({"connection":"network","host":" 10.0.0.9 ","address":"x:1","port":9102,"source":"manual"})"
            << "10.0.0.9" << 9102 << "manual" << "10.0.0.9:9102";
        QTest::newRow("smartpos source") << R"({"connection":"builtin","address":"smartpos"})" << "-" << 9100
                                         << "smartpos" << "smartpos";
    }
    void configFromJson()
    {
        QFETCH(QString, json);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, source);
        QFETCH(QString, endpoint);
        const UsbPrinterConfig config = UsbPrinterConfig::fromJson(QJsonDocument::fromJson(json.toUtf8()).object());
        QCOMPARE(config.host.value_or(QStringLiteral("-")), host);
        QCOMPARE(config.port, port);
        QCOMPARE(config.source, source);
        QCOMPARE(config.networkEndpoint(), endpoint);
        // What is written reads back the same.
        QCOMPARE(UsbPrinterConfig::fromJson(config.toJson()), config);
    }

    // Walks one preference key through its states: absent, written, unreadable and removed. An
    // absent or unreadable entry loads as nullopt and does not throw, so a damaged preference
    // amounts to no stored printer.
    void storageRoundTripAndUnreadableEntries()
    {
        QCOMPARE(UsbPrinterStorage::load(), std::nullopt);
        UsbPrinterConfig lan;
        lan.name = QStringLiteral("Front");
        lan.address = QStringLiteral("10.0.0.5:9100");
        lan.connection = PosPrinterConnection::network;
        lan.source = QStringLiteral("network");
        // A blank host counts as no host: it is left out of the JSON, and after loading the
        // endpoint comes from the address instead.
        lan.host = QStringLiteral("   ");
        UsbPrinterStorage::save(lan);
        const QJsonObject written =
            QJsonDocument::fromJson(pos_preferences::text(UsbPrinterStorage::key)->toUtf8()).object();
        QVERIFY(!written.contains(QStringLiteral("host")));
        QCOMPARE(written.value(QStringLiteral("connection")).toString(), QStringLiteral("network"));
        const std::optional<UsbPrinterConfig> loaded = UsbPrinterStorage::load();
        QVERIFY(loaded);
        QCOMPARE(loaded->networkEndpoint(), QStringLiteral("10.0.0.5:9100"));

        // Covers text that is no JSON, JSON that is no object, fields of the wrong kind and an
        // empty entry. One wrong field discards the whole entry, not just that field.
        for (const char *bad : {"not json", "[1,2]", R"({"name":5})", R"({"connection":true})", R"({"host":[]})", ""}) {
            pos_preferences::write(UsbPrinterStorage::key, QString::fromLatin1(bad));
            QCOMPARE(UsbPrinterStorage::load(), std::nullopt);
        }
        // Saving nullopt over a real entry removes the key: the text then reads as nullopt, not as
        // an empty string.
        UsbPrinterStorage::save(lan);
        UsbPrinterStorage::save(std::nullopt);
        QCOMPARE(pos_preferences::text(UsbPrinterStorage::key), std::nullopt);
    }

    // The name is trimmed, and a blank one falls back to a fixed label. No host is set, so nothing
    // in the entry points to a socket.
    void smartposEntry()
    {
        const UsbPrinterConfig named = UsbPrinterConfig::smartpos(QStringLiteral("  iMin  "));
        QCOMPARE(named.name, QStringLiteral("iMin"));
        QCOMPARE(UsbPrinterConfig::smartpos(QStringLiteral(" ")).name, QStringLiteral("Built-in printer"));
        QCOMPARE(named.address, QStringLiteral("smartpos"));
        QCOMPARE(named.source, QStringLiteral("smartpos"));
        QCOMPARE(named.host, std::nullopt);
    }

    // Bits 0 and 7 must be clear, or the byte is unknown whatever its paper bits say. The paper
    // bits come in pairs that must agree: 0x72 is 0x12 plus bits 5 and 6, so empty, while 0x32 has
    // bit 5 alone, so unknown. 0x1E adds bits 2 and 3 to 0x12, the near-end pair, which still
    // counts as present; 0x16 has just one of them.
    void rollPaperStatus_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("sensor");
        QTest::newRow("0x12 present") << 0x12 << int(PrinterPaperSensor::present);
        QTest::newRow("0x72 empty") << 0x72 << int(PrinterPaperSensor::empty);
        QTest::newRow("0x1E near end still present") << 0x1E << int(PrinterPaperSensor::present);
        QTest::newRow("0x32 one roll-end bit") << 0x32 << int(PrinterPaperSensor::unknown);
        QTest::newRow("0x16 one near-end bit") << 0x16 << int(PrinterPaperSensor::unknown);
        QTest::newRow("0x13 bit 0 set") << 0x13 << int(PrinterPaperSensor::unknown);
        QTest::newRow("0x92 bit 7 set") << 0x92 << int(PrinterPaperSensor::unknown);
        // 0x112 is 0x12 plus 256. Cut to a byte it would read as present, so the range has to be
        // checked before any narrowing.
        QTest::newRow("out of range") << 0x112 << int(PrinterPaperSensor::unknown);
    }
    void rollPaperStatus()
    {
        QFETCH(int, value);
        QFETCH(int, sensor);
        QCOMPARE(int(pos_paper_sensor::decodeRollPaperStatus(value)), sensor);
    }

    // The bytes repeat with period 251, which shares no factor with power-of-two buffer sizes. A
    // repeated or misplaced block therefore breaks the pattern: 4096 bytes shift it by 80 places,
    // since 4096 is 16 times 251 plus 80.
    void networkSendDeliversEveryByte()
    {
        LoopbackPrinter printer;
        QByteArray bytes;
        for (int i = 0; i < 200000; ++i)
            bytes.append(char(i % 251));
        posWait(NetworkPrinter::sendBytes(QStringLiteral("127.0.0.1"), printer.port(), bytes));
        // The send may finish while the receiving side still has data to read, so the job list is
        // polled with the event loop running and not read once.
        QTRY_COMPARE(printer.jobs().size(), 1);
        QCOMPARE(printer.jobs().first(), bytes);
    }

    // A refused connection has to stay distinct from a failure while writing: its text lacks the
    // "printer write failed" prefix that a stalled send gets in
    // networkPeerThatNeverReadsEndsTheSend(). probe() tells reachable from unreachable in the same
    // way, by an empty text or an error.
    void networkRefusedAndProbe()
    {
        const quint16 closed = LoopbackPrinter::closedPort();
        const QString sendError = posWait(errorOf(NetworkPrinter::sendBytes(QStringLiteral("127.0.0.1"), closed, "x")));
        QVERIFY2(sendError.contains(QStringLiteral("refused"), Qt::CaseInsensitive), qPrintable(sendError));
        QVERIFY(!sendError.startsWith(QStringLiteral("printer write failed")));
        QVERIFY(!posWait(errorOf(NetworkPrinter::probe(QStringLiteral("127.0.0.1"), closed))).isEmpty());

        LoopbackPrinter printer;
        QCOMPARE(posWait(errorOf(NetworkPrinter::probe(QStringLiteral("127.0.0.1"), printer.port()))), QString());
        // An empty error alone would not show that the probe reached the printer, so the
        // connection is counted at the other end.
        QTRY_COMPARE(printer.connections(), 1);
    }

    // 64 MiB is far more than socket buffers normally hold, so with a peer that does not read, the
    // write stalls until its time limit ends it. Lowering sendWrite to 400 ms keeps the test
    // short; the other limits stay at their defaults.
    void networkPeerThatNeverReadsEndsTheSend()
    {
        LoopbackPrinter printer(LoopbackPrinter::Mode::NeverRead);
        NetworkPrinterLimits limits;
        limits.sendWrite = 400ms;
        QElapsedTimer clock;
        clock.start();
        const QByteArray bytes(64 * 1024 * 1024, 'x');
        const QString error =
            posWait(errorOf(NetworkPrinter::sendBytes(QStringLiteral("127.0.0.1"), printer.port(), bytes, limits)));
        QVERIFY2(error.startsWith(QStringLiteral("printer write failed: ")), qPrintable(error));
        // Ended by the given write limit, not the default one.
        QVERIFY(clock.elapsed() < NetworkPrinterLimits{}.sendWrite.count() - 1000);
    }

    // The same decoding as in rollPaperStatus(), now over a socket. A printer that accepts the
    // connection but stays silent gives unknown, not a failure.
    void networkPaperSensor_data()
    {
        QTest::addColumn<int>("answer"); // -1: silence
        QTest::addColumn<int>("sensor");
        QTest::newRow("0x12") << 0x12 << int(PrinterPaperSensor::present);
        QTest::newRow("0x72") << 0x72 << int(PrinterPaperSensor::empty);
        QTest::newRow("0x1E") << 0x1E << int(PrinterPaperSensor::present);
        QTest::newRow("0x32") << 0x32 << int(PrinterPaperSensor::unknown);
        QTest::newRow("silence") << -1 << int(PrinterPaperSensor::unknown);
    }
    void networkPaperSensor()
    {
        QFETCH(int, answer);
        QFETCH(int, sensor);
        LoopbackPrinter printer;
        // For -1 no status is set, and the printer then sends no answer.
        if (answer >= 0)
            printer.setPaperStatus(char(answer));
        const PrinterPaperSensor read = posWait(NetworkPrinter::readPaperSensor(QStringLiteral("127.0.0.1"), printer.port()));
        QCOMPARE(int(read), sensor);
        // The request must have gone out in the silent row too, as one job of exactly these three
        // bytes.
        QTRY_COMPARE(printer.jobs().size(), 1);
        QCOMPARE(printer.jobs().first(), QByteArray("\x10\x04\x04", 3));
    }

    // A printer that cannot be reached raises an error; reading it as unknown would make a lost
    // connection look like a silent sensor.
    void networkPaperSensorRefusedFails()
    {
        const QString error = posWait(
            errorOf(NetworkPrinter::readPaperSensor(QStringLiteral("127.0.0.1"), LoopbackPrinter::closedPort())));
        QVERIFY(!error.isEmpty());
    }

    // A text answer is split at "|", so it needs the bar even when the message is empty, or
    // parts.at(1) would be out of range. A number is a job id, and 0 counts as no job, like a
    // missing answer. The two PRINTER_ codes pass the host's message on unchanged, PRINTER_CONNECT
    // showing the code itself when there is none; another code gets the "printer write failed"
    // prefix.
    void printQueueAnswers_data()
    {
        QTest::addColumn<QVariant>("answer"); // a job id, or "code|message" for a host failure
        QTest::addColumn<QString>("error");
        QTest::newRow("job 7") << QVariant(7) << "";
        QTest::newRow("job 0") << QVariant(0) << "printer write failed: Windows returned no print job.";
        QTest::newRow("no answer") << QVariant() << "printer write failed: Windows returned no print job.";
        QTest::newRow("connect code") << QVariant("PRINTER_CONNECT|Printer \"X\" is unplugged") << "Printer \"X\" is unplugged";
        QTest::newRow("connect code without message") << QVariant("PRINTER_CONNECT|") << "PRINTER_CONNECT";
        QTest::newRow("refused code") << QVariant("PRINTER_REFUSED|Printer queue \"X\" is paused")
                                      << "Printer queue \"X\" is paused";
        QTest::newRow("other code") << QVariant("SPOOL|Access denied") << "printer write failed: Access denied";
    }
    void printQueueAnswers()
    {
        QFETCH(QVariant, answer);
        QFETCH(QString, error);
        auto channel = std::make_shared<ScriptedQueueChannel>();
        // A plain function, not a coroutine: the throw happens while invokeMethod() calls it, and
        // the task of invokeMethod() carries the error on.
        channel->answer = [answer](QString method, QVariantMap) -> QCoro::Task<QVariant> {
            // Job 7 is followed once it is taken, so that row needs a state that ends the
            // following.
            if (method == u"jobState")
                return immediately(QVariantMap{{QStringLiteral("state"), QStringLiteral("completed")}});
            if (answer.typeId() == QMetaType::QString) {
                const QStringList parts = answer.toString().split(u'|');
                throw HostChannelCallError(parts.at(0), parts.at(1));
            }
            return immediately(answer);
        };
        WindowsPrinterQueue::setChannel(channel);
        QCOMPARE(posWait(errorOf(WindowsPrinterQueue::send(QStringLiteral("Kitchen"), "abc"))), error);
        QCOMPARE(channel->calls.first(), QStringLiteral("printRaw:Kitchen"));
    }

    // A job the queue took is followed until it printed. Held, stopped or
    // not done in time it failed: its copy is taken back, or left to a
    // keeper, named in the failure; dropped, it never printed.
    void printQueueJobsAreFollowed_data()
    {
        QTest::addColumn<QStringList>("states"); // jobState answers in turn; the last repeats
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QString>("withdrawn");  // withdrawJob's answer
        QTest::addColumn<QString>("outcome");    // "" printed, else "refusal copy"
        QTest::addColumn<QStringList>("calls");
        const QStringList followed{"printRaw", "jobState", "jobState"};
        QTest::newRow("printed") << QStringList{"pending", "completed"} << true << "" << "" << followed;
        // An empty text becomes a map without a state. The send then counts as printed after a
        // single question.
        QTest::newRow("host cannot tell") << QStringList{""} << true << "" << "" << QStringList{"printRaw", "jobState"};
        QTest::newRow("held, kept") << QStringList{"processing", "held"} << true << "" << "held 7" << followed;
        QTest::newRow("stopped, taken back")
            << QStringList{"stopped"} << false << "canceled" << "held -" << QStringList{"printRaw", "jobState", "withdrawJob"};
        // The withdrawal came too late: withdrawJob answers "completed", so the slip was printed
        // and the send succeeds although the job was seen held.
        QTest::newRow("held, printed before it was taken back")
            << QStringList{"held"} << false << "completed" << "" << QStringList{"printRaw", "jobState", "withdrawJob"};
        // The empty call list marks the row whose number of jobState calls depends on timing.
        QTest::newRow("not done in time, kept") << QStringList{"processing"} << true << "" << "held 7" << QStringList{};
        // An aborted job leaves no copy in the queue even with keep, so no id is named and nothing
        // is withdrawn.
        QTest::newRow("aborted") << QStringList{"aborted"} << true << "" << "refused -" << QStringList{"printRaw", "jobState"};
        // Kept, the copy is named; else it is taken back where the print system lets it.
        QTest::newRow("print system gone, kept") << QStringList{"!"} << true << "" << "unreachable 7"
                                                 << QStringList{"printRaw", "jobState"};
        const QStringList takenBack{"printRaw", "jobState", "withdrawJob"};
        QTest::newRow("print system gone, taken back") << QStringList{"!"} << false << "canceled" << "unreachable -"
                                                       << takenBack;
        QTest::newRow("print system gone, printed first") << QStringList{"!"} << false << "completed" << ""
                                                          << takenBack;
        QTest::newRow("print system gone, not taken back") << QStringList{"!"} << false << "!" << "unreachable -"
                                                           << takenBack;
    }
    // Sends job 7 through the given states and writes the result as two words: the refusal, then
    // the id of the copy left in the queue or "-". With "processing", "held" and keep, the second
    // answer ends the following and the text is "held 7".
    void printQueueJobsAreFollowed()
    {
        QFETCH(QStringList, states);
        QFETCH(bool, keep);
        QFETCH(QString, withdrawn);
        QFETCH(QString, outcome);
        QFETCH(QStringList, calls);
        WindowsPrinterQueue::setFollowTimings({5ms, 150ms});
        // The timings are static, and a failing QCOMPARE returns from the function at once. The
        // guard puts the defaults back on that way out too.
        const auto restore = qScopeGuard([] { WindowsPrinterQueue::setFollowTimings({}); });
        auto channel = std::make_shared<ScriptedQueueChannel>();
        auto asked = std::make_shared<int>(0);
        channel->answer = [states, withdrawn, asked](QString method, QVariantMap arguments) -> QCoro::Task<QVariant> {
            if (method == u"printRaw")
                return immediately(7);
            if (method == u"withdrawJob") {
                if (arguments.value(QStringLiteral("job")).toInt() != 7)
                    throw PosStateError(QStringLiteral("wrong job"));
                if (withdrawn == u"!")
                    throw HostChannelCallError(QStringLiteral("PRINTER_CONNECT"), QStringLiteral("no scheduler"));
                return immediately(withdrawn);
            }
            // The index stops at the last state: with two states the calls read entries 0, 1, 1
            // and so on, so the final state holds for as long as the job is followed.
            const QString state = states.at(std::min<qsizetype>((*asked)++, states.size() - 1));
            if (state == u"!")
                throw HostChannelCallError(QStringLiteral("PRINTER_CONNECT"), QStringLiteral("no scheduler"));
            return immediately(state.isEmpty() ? QVariantMap() : QVariantMap{{QStringLiteral("state"), state}});
        };
        WindowsPrinterQueue::setChannel(channel);
        std::optional<PrintQueueRefusedError> caught;
        // The coroutine reaches its captures through the closure object, so the lambda is kept in
        // a variable that outlives the task. The typed error is copied out because the refusal and
        // the held copy are needed, not just the text.
        auto sending = [&caught, keep]() -> QCoro::Task<void> {
            try {
                co_await WindowsPrinterQueue::send(QStringLiteral("Kitchen"), "abc",
                                                   keep ? PrintQueueCopy::keep : PrintQueueCopy::cancel);
            } catch (const PrintQueueRefusedError &error) {
                caught = error;
            }
        };
        posWait(sending());
        QString read;
        if (caught) {
            // Indexed by the enum's value, so the words must stand in the order of
            // PrintQueueRefusal and grow with it.
            static const char *const names[] = {"unreachable", "missing", "paused", "rejecting", "refused", "held"};
            const std::optional<PrintQueueJob> copy = caught->heldCopy();
            read = QString::fromLatin1(names[int(caught->refusal())]) + u' '
                + (copy ? QString::number(copy->id) : QStringLiteral("-"));
            if (copy)
                QCOMPARE(copy->queue, QStringLiteral("Kitchen"));
            if (caught->refusal() != PrintQueueRefusal::unreachable) // the channel's own words there
                QVERIFY(printQueueRefusalOfText(caught->message()) == caught->refusal()); // a stored failure says the same
        }
        QCOMPARE(read, outcome);
        if (calls.isEmpty()) {
            QVERIFY(*asked > 5); // followed until the limit
            return;
        }
        QStringList methods;
        for (const QString &call : std::as_const(channel->calls))
            methods << call.section(u':', 0, 0);
        QCOMPARE(methods, calls);
    }

    // The kind of refusal comes from the code and the details, not from the message, which is the
    // same in each row and not in English. PRINTER_REFUSED without details gives the general
    // "refused", and with PRINTER_CONNECT the details do not count: "paused" still gives
    // unreachable.
    void printQueueRefusalsCarryTheirState_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QVariant>("details");
        QTest::addColumn<int>("refusal");
        QTest::newRow("held") << "PRINTER_REFUSED" << QVariant("paused") << int(PrintQueueRefusal::paused);
        QTest::newRow("refusing") << "PRINTER_REFUSED" << QVariant("rejecting") << int(PrintQueueRefusal::rejecting);
        QTest::newRow("gone") << "PRINTER_REFUSED" << QVariant("missing") << int(PrintQueueRefusal::missing);
        QTest::newRow("job dropped") << "PRINTER_REFUSED" << QVariant() << int(PrintQueueRefusal::refused);
        QTest::newRow("no print system") << "PRINTER_CONNECT" << QVariant("paused")
                                         << int(PrintQueueRefusal::unreachable);
    }
    void printQueueRefusalsCarryTheirState()
    {
        QFETCH(QString, code);
        QFETCH(QVariant, details);
        QFETCH(int, refusal);
        auto channel = std::make_shared<ScriptedQueueChannel>();
        channel->answer = [code, details](QString, QVariantMap) -> QCoro::Task<QVariant> {
            throw HostChannelCallError(code, QStringLiteral("Drucker nicht bereit"), details);
        };
        WindowsPrinterQueue::setChannel(channel);
        std::optional<PrintQueueRefusal> read;
        auto sending = [&read]() -> QCoro::Task<void> {
            try {
                co_await WindowsPrinterQueue::send(QStringLiteral("Kitchen"), "abc");
            } catch (const PrintQueueRefusedError &error) {
                read = error.refusal();
            }
        };
        posWait(sending());
        // Checked first, so that a send that did not fail ends the test here and the empty
        // optional is not read.
        QCOMPARE(read.has_value(), true);
        QCOMPARE(int(*read), refusal);
    }

    // The first job takes 80 ms and the second 10 ms, so side by side the second would end first
    // and the log would show it. The first also fails, which must not keep the second from
    // starting.
    void printQueueJobsRunOneAtATimeInOrder()
    {
        auto channel = std::make_shared<ScriptedQueueChannel>();
        QStringList log;
        channel->answer = [&log](QString method, QVariantMap arguments) -> QCoro::Task<QVariant> {
            if (method == u"jobState")
                co_return QVariantMap{{QStringLiteral("state"), QStringLiteral("completed")}};
            const QString name = arguments.value(QStringLiteral("name")).toString();
            log.append(QStringLiteral("start ") + name);
            QTimer timer;
            timer.setSingleShot(true);
            timer.start(name == u"first" ? 80 : 10);
            co_await timer;
            log.append(QStringLiteral("end ") + name);
            if (name == u"first")
                throw HostChannelCallError(QStringLiteral("SPOOL"), QStringLiteral("jammed"));
            co_return QVariant(3);
        };
        WindowsPrinterQueue::setChannel(channel);
        // QCoro tasks start when they are created, so both sends are under way before either is
        // awaited. The second is awaited first, and the error text of the first waits in its task
        // until it is asked for.
        QCoro::Task<QString> first = errorOf(WindowsPrinterQueue::send(QStringLiteral("first"), "1"));
        QCoro::Task<QString> second = errorOf(WindowsPrinterQueue::send(QStringLiteral("second"), "2"));
        QCOMPARE(posWait(std::move(second)), QString());
        QCOMPARE(posWait(std::move(first)), QStringLiteral("printer write failed: jammed"));
        QCOMPARE(log, (QStringList{"start first", "end first", "start second", "end second"}));
    }

    // The host's answer is checked before it is used: offline given as 1 is rejected, not
    // converted. A present printer also needs physicalUsbChecked to be true, and a missing or
    // false value gives the restart message. An absent printer passes without that check.
    void printQueueStatus_data()
    {
        QTest::addColumn<QVariantMap>("answer");
        QTest::addColumn<QString>("result"); // "present offline paperOut" as 0/1, or the failure
        const auto map = [](QVariant present, QVariant offline, QVariant paperOut, QVariant checked) {
            QVariantMap m;
            for (const auto &[key, value] : {std::pair{"present", present}, std::pair{"offline", offline},
                                             std::pair{"paperOut", paperOut}, std::pair{"physicalUsbChecked", checked}}) {
                // An invalid QVariant means the host left the key out, which is a different case
                // from a key holding false.
                if (value.isValid())
                    m.insert(QString::fromLatin1(key), value);
            }
            return m;
        };
        const QString notVerified = QStringLiteral(
            "Printer connection is not verified. Fully close and restart the POS to load the USB connection check.");
        QTest::newRow("ready") << map(true, false, false, true) << "100";
        QTest::newRow("paper out") << map(true, false, true, true) << "101";
        QTest::newRow("absent, unchecked") << map(false, false, false, QVariant()) << "000";
        QTest::newRow("present, check missing") << map(true, false, false, QVariant()) << notVerified;
        QTest::newRow("present, check false") << map(true, true, false, false) << notVerified;
        QTest::newRow("offline not a bool") << map(true, 1, false, true) << "Windows did not return a valid printer status.";
        QTest::newRow("empty") << QVariantMap() << "Windows did not return a valid printer status.";
    }
    void printQueueStatus()
    {
        QFETCH(QVariantMap, answer);
        QFETCH(QString, result);
        auto channel = std::make_shared<ScriptedQueueChannel>();
        channel->answer = [answer](QString, QVariantMap) { return immediately(answer); };
        WindowsPrinterQueue::setChannel(channel);
        // One column serves both outcomes. A lookup that succeeds where a failure is expected
        // gives digits such as "100", which differ from the message, so the comparison inside the
        // try block fails without a branch of its own.
        try {
            const WindowsPrinterQueue::Status status = posWait(WindowsPrinterQueue::lookup(QStringLiteral("Q")));
            QCOMPARE(QStringLiteral("%1%2%3").arg(int(status.present)).arg(int(status.offline)).arg(int(status.paperOut)),
                     result);
        } catch (const PosError &error) {
            QCOMPARE(error.message(), result);
        }
    }

    // The connection picks the route. A network host is trimmed before use, and a blank one with
    // no address fails as if no printer had been selected. An entry whose connection was not set
    // goes to the queue under the printer's name.
    void dispatchChoosesTheTransport()
    {
        LoopbackPrinter printer;
        UsbPrinterConfig lan;
        lan.name = QStringLiteral("Front");
        lan.connection = PosPrinterConnection::network;
        lan.host = QStringLiteral(" 127.0.0.1 ");
        lan.port = printer.port();
        posWait(PosReceiptPrinterIo::dispatchPrintBytes("\x1b@slip", lan));
        QTRY_COMPARE(printer.jobs(), QList<QByteArray>{QByteArray("\x1b@slip")});

        lan.host = QStringLiteral("  ");
        QCOMPARE(posWait(errorOf(PosReceiptPrinterIo::dispatchPrintBytes("x", lan))),
                 QStringLiteral("No receipt printer selected."));
        QCOMPARE(posWait(errorOf(PosReceiptPrinterIo::dispatchPrintBytes("x", UsbPrinterConfig::smartpos()))),
                 QStringLiteral("Built-in printer is only available on Android SmartPOS / iMin terminals."));

        auto channel = std::make_shared<ScriptedQueueChannel>();
        // The same 12 answers any method, so a jobState question gets a value that holds no state,
        // as in the row "host cannot tell".
        channel->answer = [](QString, QVariantMap) { return immediately(12); };
        WindowsPrinterQueue::setChannel(channel);
        UsbPrinterConfig usb;
        usb.name = QStringLiteral("EPSON TM-T20");
        posWait(PosReceiptPrinterIo::dispatchPrintBytes("x", usb));
        QCOMPARE(channel->calls.first(), QStringLiteral("printRaw:EPSON TM-T20"));
    }

    // The machine's own print system, with no scheduler behind the socket: a
    // clear connect failure, never a job number.
    void cupsWithoutSchedulerFailsClearly()
    {
        // The directory is new and empty, so nothing listens at a socket path inside it. CUPS
        // takes a server name that starts with a slash as the path of a local socket.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray socketPath = (dir.path() + QStringLiteral("/cups.sock")).toUtf8();
        const QByteArray previous = qgetenv("CUPS_SERVER");
        qputenv("CUPS_SERVER", socketPath);
        // Both results are collected before they are checked, because a failing check returns at
        // once and would leave CUPS_SERVER changed for the rest of the process.
        const QString sendError = posWait(errorOf(WindowsPrinterQueue::send(QStringLiteral("kovra_test"), "abc")));
        const QString lookupError = posWait(errorOf(WindowsPrinterQueue::lookup(QStringLiteral("kovra_test"))));
        // A null array means the variable was not set before, so it is removed again and not left
        // behind with an empty value.
        if (previous.isNull())
            qunsetenv("CUPS_SERVER");
        else
            qputenv("CUPS_SERVER", previous);
        QVERIFY2(sendError.startsWith(QStringLiteral("Could not connect to printer \"kovra_test\"")), qPrintable(sendError));
        QVERIFY(sendError.contains(QString::fromUtf8(socketPath)));
        QCOMPARE(lookupError, sendError);
    }
};

// Provides a QCoreApplication without a GUI; sockets, timers and coroutines need its event loop.
// The moc file is included below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPrinterTransports)
#include "tst_printer_transports.moc"
