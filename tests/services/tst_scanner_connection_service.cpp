/*
 * Checks how the scanner status is read from host channels, kept by a service and derived from a
 * Linux input device list. Scripted channels stand in for the host: each writes its calls to one
 * shared journal, so the tests can compare which channels were asked and in what order. init()
 * replaces the journal and both channels before each test and data row, so counts start from zero.
 * The polling test runs a short timer and then a very long one, to tell timer refreshes from those
 * caused by application state. The last test feeds a device list file to the real host class.
 */
#include <QtTest>

#include <QSignalSpy>
#include <QTemporaryDir>

#include <memory>

#include "services/scanner_connection_service.h"
#include "services/scanner_status_host.h"
#include "support/pos_wait.h"

namespace {

// A host channel that answers from a script and records each call in a
// journal shared with the other channels.
class ScriptedChannel : public HostMethodChannel
{
public:
    // map returns the reply field, null an empty variant and text a value that is no map; missing
    // and error throw the two host exceptions.
    enum class Answer { map, null, missing, error, text };

    ScriptedChannel(QString name, std::shared_ptr<QStringList> journal)
        : m_name(std::move(name)), journal(std::move(journal)) {}

    QString name() const override { return m_name; }
    // Calls run from the service to the host here, so a handler for the other direction is
    // dropped.
    void setCallHandler(CallHandler) override {}
    QCoro::Task<QVariant> invokeMethod(QString method, QVariant) override
    {
        // Logged before the answer is chosen, so a call that ends in an exception is in the
        // journal too.
        journal->append(m_name + u' ' + method);
        switch (answer) {
        case Answer::map:
            co_return QVariant(reply);
        case Answer::null:
            co_return QVariant();
        case Answer::missing:
            // Thrown inside a coroutine, this is kept in the task and comes out where the task is
            // awaited, not at the call.
            throw HostChannelMissingError(QStringLiteral("no handler"));
        case Answer::error:
            throw HostChannelCallError(QStringLiteral("boom"), QStringLiteral("host failed"));
        case Answer::text:
            co_return QVariant(QStringLiteral("odd"));
        }
        // Reached only if answer holds a number outside the enum.
        co_return QVariant();
    }

    Answer answer = Answer::missing;
    QVariantMap reply;

private:
    QString m_name;
    std::shared_ptr<QStringList> journal;
};

// Three entries parted by blank lines, in the layout of /proc/bus/input/devices. All three list
// kbd among their handlers, but the tests expect one scanner, the second entry, and no keyboard in
// the power button's entry, whose EV mask is 3 instead of 120013.
const char *const deviceList = R"(I: Bus=0019 Vendor=0000 Product=0001 Version=0000
N: Name="Power Button"
P: Phys=LNXPWRBN/button/input0
H: Handlers=kbd event0
B: PROP=0
B: EV=3
B: KEY=10000000000000 0

I: Bus=0003 Vendor=05e0 Product=1200 Version=0110
N: Name="Symbol Barcode Scanner"
P: Phys=usb-0000:00:14.0-2/input0
H: Handlers=sysrq kbd event5
B: EV=120013

I: Bus=0011 Vendor=0001 Product=0001 Version=ab41
N: Name="AT Translated Set 2 keyboard"
P: Phys=isa0060/serio0/input0
H: Handlers=sysrq kbd event3 leds
B: EV=120013
)";

} // namespace

class TestScannerConnectionService : public QObject
{
    Q_OBJECT

    std::shared_ptr<QStringList> journal;
    // The service under test holds the same objects through channels(), so changing answer or
    // reply here alters what its next refresh sees.
    std::shared_ptr<ScriptedChannel> first;
    std::shared_ptr<ScriptedChannel> second;

    // The order matters: the first entry is asked first.
    ScannerConnectionService::Channels channels() const { return {first, second}; }

private slots:
    void init()
    {
        journal = std::make_shared<QStringList>();
        first = std::make_shared<ScriptedChannel>(ScannerConnectionService::primaryChannel, journal);
        second = std::make_shared<ScriptedChannel>(ScannerConnectionService::secondaryChannel, journal);
    }

    void channelOrder_data()
    {
        QTest::addColumn<int>("firstAnswer");
        QTest::addColumn<int>("secondAnswer");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("message");
        using A = ScriptedChannel::Answer;
        // Same form as the journal entries: channel name, a space, the method.
        const QString one = ScannerConnectionService::primaryChannel + QStringLiteral(" getStatus");
        const QString two = ScannerConnectionService::secondaryChannel + QStringLiteral(" getStatus");
        QTest::newRow("first answers") << int(A::map) << int(A::map) << QStringList{one} << "Scanner connected.";
        // A channel without a handler passes the question on, and so does a null answer in the
        // next row.
        QTest::newRow("only the second implemented")
            << int(A::missing) << int(A::map) << QStringList{one, two} << "Scanner connected.";
        QTest::newRow("null then map") << int(A::null) << int(A::map) << QStringList{one, two}
                                       << "Scanner connected.";
        // A host error ends the search: the second channel would say connected, yet it must not be
        // asked.
        QTest::newRow("error stops") << int(A::error) << int(A::map) << QStringList{one}
                                     << "Unable to check scanner connection.";
        // When no channel has an answer the status is plain "not connected", which differs from
        // the failed check above.
        QTest::newRow("nobody answers") << int(A::missing) << int(A::null) << QStringList{one, two}
                                        << "Scanner is not connected.";
    }
    void channelOrder()
    {
        QFETCH(int, firstAnswer);
        QFETCH(int, secondAnswer);
        QFETCH(QStringList, calls);
        QFETCH(QString, message);
        // The table carries the enum as int, and the cast turns it back.
        first->answer = ScriptedChannel::Answer(firstAnswer);
        second->answer = ScriptedChannel::Answer(secondAnswer);
        // Both channels give the same reply, so the message cannot tell which one answered; the
        // journal does.
        first->reply = second->reply = QVariantMap{{"connected", true}, {"deviceCount", 1}};
        const ScannerConnectionStatus status = posWait(ScannerConnectionService::readScannerConnectionStatus(channels()));
        QCOMPARE(*journal, calls);
        QCOMPARE(status.message, message);
    }

    void answerFields_data()
    {
        QTest::addColumn<QVariantMap>("answer");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<int>("deviceCount");
        QTest::addColumn<bool>("keyboard");
        // Flags must be real booleans. The text "true" counts as false, although QVariant's own
        // toBool() would accept it.
        QTest::newRow("text true is not connected")
            << QVariantMap{{"connected", "true"}, {"hasHardwareKeyboard", "true"}} << false << 0 << false;
        // The count is more lenient than the flags: the text "2" is read as 2.
        QTest::newRow("count as text") << QVariantMap{{"connected", true}, {"deviceCount", "2"}} << true << 2 << false;
        // 2.9 becomes 2, cut off and not rounded up. A count without the connected flag does not
        // make the scanner connected.
        QTest::newRow("count truncated") << QVariantMap{{"deviceCount", 2.9}, {"hasHardwareKeyboard", true}} << false
                                         << 2 << true;
        QTest::newRow("count missing") << QVariantMap{{"connected", true}} << true << 0 << false;
        // Text that is no number gives 0 and does not throw.
        QTest::newRow("count unreadable") << QVariantMap{{"deviceCount", "two"}} << false << 0 << false;
    }
    void answerFields()
    {
        QFETCH(QVariantMap, answer);
        QFETCH(bool, connected);
        QFETCH(int, deviceCount);
        QFETCH(bool, keyboard);
        const ScannerConnectionStatus status = ScannerConnectionService::statusFromAnswer(answer);
        QCOMPARE(status.connected, connected);
        QCOMPARE(status.deviceCount, deviceCount);
        QCOMPARE(status.hasHardwareKeyboard, keyboard);
        // The message follows connected alone; the row with two devices and a keyboard still reads
        // as not connected.
        QCOMPARE(status.message, connected ? QStringLiteral("Scanner connected.") : QStringLiteral("Scanner is not connected."));
    }

    void refreshStoresAndNotifies()
    {
        first->answer = ScriptedChannel::Answer::map;
        first->reply = QVariantMap{{"connected", false}, {"deviceCount", 0}};
        ScannerConnectionService service(channels(), std::chrono::milliseconds(40));
        // Until the first refresh has finished, the message says that the check is under way.
        QCOMPARE(service.message(), QStringLiteral("Checking scanner connection…"));
        QSignalSpy changed(&service, &ScannerConnectionService::changed);
        posWait(service.refresh());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(service.detail(), QStringLiteral("Scanner is not connected."));

        // A failure that is not the host's error keeps the last record and tells nobody.
        first->answer = ScriptedChannel::Answer::text;
        // A text answer is neither a map nor a host error, so it is not turned into a status:
        // refresh() itself fails, and errorOf catches that for the check.
        QVERIFY(!posWait(errorOf(service.refresh())).isEmpty());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(service.detail(), QStringLiteral("Scanner is not connected."));

        // A scanned code tells the observers; whether a scanner is there is
        // still the host's word, so one unplugged after a scan reads as gone.
        first->answer = ScriptedChannel::Answer::map;
        first->reply = QVariantMap{{"connected", true}, {"deviceCount", 1}};
        posWait(service.refresh());
        QCOMPARE(service.detail(), QStringLiteral("Scanner connected."));
        service.markInput();
        // Three signals: one from the first refresh, none from the failed one, one from the
        // refresh that found the scanner and one from markInput().
        QCOMPARE(changed.size(), 3);
        first->reply = QVariantMap{{"connected", false}, {"deviceCount", 0}};
        posWait(service.refresh());
        QVERIFY(!service.connected());
        QCOMPARE(service.detail(), QStringLiteral("Scanner is not connected."));
    }

    void startPollsOnceAndForegroundRefreshes()
    {
        first->answer = ScriptedChannel::Answer::map;
        first->reply = QVariantMap{{"connected", true}};
        ScannerConnectionService service(channels(), std::chrono::milliseconds(40));
        posWait(service.start());
        // start() includes the first refresh, so one call is already logged when its task ends.
        QCOMPARE(journal->size(), 1);
        QVERIFY(service.isPolling());
        posWait(service.start()); // no second timer, no second refresh
        QCOMPARE(journal->size(), 1);
        // One call came from start(), so three mean that the 40 ms timer fired at least twice.
        QTRY_VERIFY_WITH_TIMEOUT(journal->size() >= 3, 2000);
        service.dispose();
        QVERIFY(!service.isPolling());
        // The disposed service writes to the same journal, so a late poll from it would also upset
        // the counts below.
        const qsizetype afterDispose = journal->size();

        // With an hour between polls the timer cannot add a call during the test; what is logged
        // comes from the state changes.
        ScannerConnectionService foreground(channels(), std::chrono::hours(1));
        foreground.onApplicationStateChanged(Qt::ApplicationInactive);
        foreground.onApplicationStateChanged(Qt::ApplicationActive);
        QTest::qWait(20); // nothing may be logged: only time passes
        QCOMPARE(journal->size(), afterDispose); // another window in front is not the background
        // Coming back from Hidden refreshes, coming back from Inactive does not.
        foreground.onApplicationStateChanged(Qt::ApplicationHidden);
        foreground.onApplicationStateChanged(Qt::ApplicationActive);
        // The refresh is started but not handed back as a task, so the test waits for its journal
        // entry.
        QTRY_COMPARE(journal->size(), afterDispose + 1);
        QCOMPARE(foreground.detail(), QStringLiteral("Scanner connected."));
    }

    void procDeviceList()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("devices"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(deviceList);
        file.close();
        // The path is a parameter, so the host reads the test's file instead of the machine's own
        // devices.
        ProcInputScannerHost host(ScannerConnectionService::primaryChannel, path);
        const QVariant answer = posWait(host.invokeMethod(QStringLiteral("getStatus")));
        QCOMPARE(answer.toMap(), (QVariantMap{{"connected", true}, {"deviceCount", 1}, {"hasHardwareKeyboard", true}}));

        // Only the power button: no keyboard, no scanner.
        const QVariantMap none = ProcInputScannerHost::statusOf(QString::fromLatin1(deviceList).section(QStringLiteral("\n\n"), 0, 0));
        // The power button has a kbd handler and still counts as neither, so that handler alone is
        // not enough.
        QCOMPARE(none, (QVariantMap{{"connected", false}, {"deviceCount", 0}, {"hasHardwareKeyboard", false}}));
        // Named with "Bar Code" apart, as some makers write it.
        const QVariantMap spaced = ProcInputScannerHost::statusOf(
            QStringLiteral("N: Name=\"Metrologic Bar Code Reader\"\nH: Handlers=kbd event7\nB: EV=120013\n"));
        QCOMPARE(spaced.value("connected").toBool(), true);

        // An unreadable list is the host's error; an unknown method has no handler.
        ScannerConnectionService::Channels hostChannels{std::make_shared<ProcInputScannerHost>(
            ScannerConnectionService::primaryChannel, dir.filePath(QStringLiteral("none")))};
        QCOMPARE(posWait(ScannerConnectionService::readScannerConnectionStatus(hostChannels)).message,
                 QStringLiteral("Unable to check scanner connection."));
        bool noHandler = false;
        // posWait passes the task's exception on. Another exception type would not be caught here
        // and would fail the test.
        try {
            posWait(host.invokeMethod(QStringLiteral("listen")));
        } catch (const HostChannelMissingError &) {
            noHandler = true;
        }
        QVERIFY(noHandler);
    }
};

QTEST_MAIN(TestScannerConnectionService)
#include "tst_scanner_connection_service.moc"
