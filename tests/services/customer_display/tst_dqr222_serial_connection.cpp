/*
 * Runs the serial connection against a scripted display on a pseudo-terminal and judges it by what
 * arrived there and when. The tests start a request as a coroutine, wait for it with posWait() and
 * read the commands the display recorded. They cover the pauses between commands, the picture
 * transfer, refusals before anything is sent, and the rule of one request at a time. After a
 * failure the port must be closed and the connection no longer busy. Most pauses are shortened,
 * and a test that measures one of them sets it after the scaling.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "services/customer_display/dqr222_serial_connection.h"
#include "support/pos_wait.h"
#include "support/pty_display.h"
#include "utils/pos_errors.h"

using std::chrono::milliseconds;

namespace {

// The link's pauses at a twentieth, so the order and the spacing show quickly.
Dqr222SerialTiming fastTiming()
{
    // A factor of 0.05 turns a pause of 1000 ms into 50 ms. The checks read the scaled values back
    // from the timing instead of repeating numbers.
    return Dqr222SerialTiming().scaled(0.05);
}

// The index must be at least 1, since the command before it is read too.
qint64 gapBefore(const QList<ScriptedDqr222::Command> &commands, int index)
{
    return commands.at(index).atMs - commands.at(index - 1).atMs;
}

} // namespace

class TestDqr222SerialConnection : public QObject
{
    Q_OBJECT

private slots:
    void keepsThePortOpenAndPausesAfterEachCommand()
    {
        ScriptedDqr222 display;
        QVERIFY(display.isValid());
        Dqr222SerialTiming timing = fastTiming();
        // Set after the scaling, so it stays at the full 1500 ms. That is what lets the second
        // request show that a warm port skips it.
        timing.settle = milliseconds(1500);
        Dqr222SerialConnection connection(timing);

        QElapsedTimer clock;
        clock.start();
        // Taken from the display's own clock, because the arrival times are compared with it.
        const qint64 start = display.elapsed();
        const QString first = posWait(connection.writeCommands(
            display.port(), {QStringLiteral("stoprotation"), QStringLiteral("billjson**{}"), QStringLiteral("settimer**5")}));
        QVERIFY2(first.contains(QLatin1String("Bill received")), qPrintable(first));
        QCOMPARE(connection.port(), display.port());
        auto commands = display.commands();
        QCOMPARE(commands.size(), 3);
        // The bound leaves 10 ms of slack under the 1500 ms settle time.
        QVERIFY(commands.at(0).atMs - start >= 1490); // a freshly opened display settles first
        // The pause depends on the command just sent, not on the next one: the short pause follows
        // "stoprotation", the longer screen pause follows the bill.
        QVERIFY(gapBefore(commands, 1) >= timing.shortCommand.count());
        QVERIFY(gapBefore(commands, 2) >= timing.screenCommand.count());

        // Warm: no settling, and a short request waits for its acknowledgement.
        display.clear();
        const qint64 second = display.elapsed();
        clock.restart();
        const QString answer = posWait(connection.writeCommands(display.port(), {QStringLiteral("stoprotation")}));
        QCOMPARE(answer, QStringLiteral("Rotation mode stopped.\r\n"));
        QCOMPARE(display.count(QStringLiteral("stoprotation")), 1);
        QVERIFY(display.commands().at(0).atMs - second < 1500);
        // The request returns only after the pause and the tail have both passed, so their sum is
        // the lower bound.
        QVERIFY(clock.elapsed() >= timing.shortCommand.count() + timing.tail.count());
    }

    void sendsTheCartPictureAsAFileTransfer()
    {
        ScriptedDqr222 display;
        Dqr222SerialConnection connection(fastTiming());
        // The pattern repeats every 256 bytes and runs through every byte value, zero and line
        // breaks included, so a transfer that treated the picture as text would change it.
        QByteArray jpeg(2500, '\0');
        for (int i = 0; i < jpeg.size(); ++i)
            jpeg[i] = char(i * 7);
        const QString command = QStringLiteral("__cartjpeg**") + QString::fromLatin1(jpeg.toBase64());
        posWait(connection.writeCommands(display.port(), {QStringLiteral("stoprotation"), command}));
        const auto commands = display.commands();
        QCOMPARE(commands.size(), 2);
        // The size is that of the decoded picture. The 2500 bytes are 3336 characters in base64,
        // and that text must not reach the display as a command.
        QCOMPARE(commands.at(1).text, QStringLiteral("startsendingfile cart.jpeg 2500"));
        QCOMPARE(commands.at(1).file, jpeg);
    }

    void refusesWhatItMustNotSend()
    {
        ScriptedDqr222 display;
        QTemporaryDir dir;
        // An ordinary file with the name of a serial port: the name alone must not be enough.
        const QString regularFile = dir.filePath(QStringLiteral("ttyUSB0"));
        QFile file(regularFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        Dqr222SerialConnection connection(fastTiming());
        for (const QString &port : {QStringLiteral("/dev/../etc/passwd"), regularFile, QStringLiteral("/dev/ttyUSB99"),
                                    QStringLiteral("COM3"), QString()}) {
            const QString error = posWait(errorOf(connection.writeCommands(port, {QStringLiteral("stoprotation")})));
            QCOMPARE(error, QStringLiteral("Invalid serial port or command."));
        }
        // The port is good this time, so the refusal comes from the line break alone.
        const QString multiLine = posWait(errorOf(connection.writeCommands(display.port(), {QStringLiteral("a\nb")})));
        QCOMPARE(multiLine, QStringLiteral("Invalid serial port or command."));
        // The refusal comes before the port is opened, so no port is held and the display has
        // received nothing.
        QVERIFY(!connection.port());
        QCOMPARE(display.commands().size(), 0);
    }

    void oneRequestAtATimeAndAnotherPortClosesTheFirst()
    {
        ScriptedDqr222 first;
        ScriptedDqr222 second;
        Dqr222SerialConnection connection(fastTiming());
        // The coroutine starts running at the call and is left unfinished here, which is what
        // makes the next request find the connection busy.
        QCoro::Task<QString> running = connection.writeCommands(first.port(), {QStringLiteral("stoprotation")});
        const QString busy = posWait(errorOf(connection.writeCommands(first.port(), {QStringLiteral("audioon")})));
        QCOMPARE(busy, QStringLiteral("Serial request already in progress."));
        // The first request has to end before the other port is tried, or that request would be
        // refused as busy too.
        posWait(std::move(running));

        posWait(connection.writeCommands(second.port(), {QStringLiteral("audioon")}));
        QCOMPARE(connection.port(), second.port());
        QCOMPARE(first.texts(), QStringList{QStringLiteral("stoprotation")});
        QCOMPARE(second.texts(), QStringList{QStringLiteral("audioon")});
    }

    void everyFailureClosesThePortAndTheNextRequestReopensIt()
    {
        ScriptedDqr222 display;
        Dqr222SerialTiming timing = fastTiming();
        // Settling takes 400 ms and the limit is 200 ms, so the limit passes before the first
        // command may be written.
        timing.settle = milliseconds(400);
        timing.requestLimit = milliseconds(200);
        Dqr222SerialConnection connection(timing);
        // The limit passes while the display settles.
        try {
            posWait(connection.writeCommands(display.port(), {QStringLiteral("stoprotation")}));
            QFAIL("the request outlived its limit");
        } catch (const PosTimeoutError &) {
        }
        QVERIFY(!connection.port());
        QVERIFY(!connection.busy());
        // The 200 ms limit plus these 300 ms go past the 400 ms settle time, when a write left
        // behind would show up.
        QTest::qWait(300); // the abandoned request must not write late
        QCOMPARE(display.commands().size(), 0);

        // Now the limit lies far beyond the settle time, so the same request can complete.
        timing.requestLimit = milliseconds(20000);
        Dqr222SerialConnection fresh(timing);
        const qint64 start = display.elapsed();
        posWait(fresh.writeCommands(display.port(), {QStringLiteral("stoprotation")}));
        QVERIFY(display.commands().at(0).atMs - start >= 390); // reopened and settled again

        // The display goes away: the write fails and the port is let go.
        display.pty().unplug();
        // Only a non-empty text is asked for here, while the connection's own refusals are
        // compared word for word.
        const QString error = posWait(errorOf(fresh.writeCommands(display.port(), {QStringLiteral("stoprotation")})));
        QVERIFY(!error.isEmpty());
        QVERIFY(!fresh.port());
    }

    void closeReleasesARequestInFlight()
    {
        ScriptedDqr222 display;
        Dqr222SerialConnection connection(fastTiming());
        QCoro::Task<QString> running = connection.writeCommands(display.port(), {QStringLiteral("stoprotation")});
        // Closing ends the waiting request with an error, so its caller is woken up instead of
        // being left hanging.
        connection.close();
        QCOMPARE(posWait(errorOf(std::move(running))), QStringLiteral("Display serial connection released."));
        QVERIFY(!connection.busy());
    }

    // The one test with the link's real pauses.
    void aWarmShortCommandTakesItsPauseAndTail()
    {
        ScriptedDqr222 display;
        Dqr222SerialTiming timing;
        // Without settling, the first request merely opens the port, and the second is timed on a
        // warm one.
        timing.settle = milliseconds(0);
        Dqr222SerialConnection connection(timing);
        posWait(connection.writeCommands(display.port(), {QStringLiteral("audioon")}));
        QElapsedTimer clock;
        clock.start();
        posWait(connection.writeCommands(display.port(), {QStringLiteral("stoprotation")}));
        QVERIFY2(clock.elapsed() >= 700, qPrintable(QString::number(clock.elapsed())));
    }
};

QTEST_GUILESS_MAIN(TestDqr222SerialConnection)
#include "tst_dqr222_serial_connection.moc"
