/*
 * Sends payments, results and idle screens through the display driver and reads back the bytes
 * that reach the fake serial display. The driver's options replace port discovery, speech and the
 * speed of time, and they hand it the same frame builder the tests use for their expected bytes. A
 * call's result and the arrival of its frame are separate events, so received frames are mostly
 * polled. The voice service is shared by the whole process and its switch also governs the spoken
 * thanks, so it is reset around each test.
 */
#include <QtTest>

#include "services/customer_display/customer_voice_service.h"
#include "services/customer_display/dq11_driver.h"
#include "services/customer_display/dq11_frames.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "support/pty_display.h"

using std::chrono::milliseconds;

namespace {

// A Qt message handler is a plain function that can capture nothing, so the lines are collected
// here. The tests clear the list before they install the handler.
QStringList logged;
void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    logged << message;
}

} // namespace

// A DQ11 on a pseudo-terminal; the driver's clock runs ten times faster, so a
// second passes in 100 ms. Frames are recognised by comparing them with
// the frames the builders draw for the same inputs.
class TestDq11Driver : public QObject
{
    Q_OBJECT

    PreferenceSandbox sandbox;
    // The order of these three matters: members are destroyed in reverse, so the driver goes
    // before the frame builder it points to and the display its callbacks use.
    std::unique_ptr<FakeDq11> display;
    std::unique_ptr<Dq11Frames> frames;
    std::unique_ptr<Dq11Driver> driver;
    // False makes discovery report no port, as if the cable were pulled, while the pseudo-terminal
    // itself stays open.
    bool attached = true;
    QStringList spoken;

    // The bytes of the ready screen without a logo. The name has to be the one the driver ends up
    // using, which may be one it remembers from an earlier call.
    QByteArray ready(const std::optional<QString> &name)
    {
        return Dq11Frames::toRgb565(posWait(frames->readyImage(std::nullopt, name)));
    }

private slots:
    void init()
    {
        QVERIFY(sandbox.renew());
        CustomerVoiceService::instance().resetForTesting();
        display = std::make_unique<FakeDq11>();
        QVERIFY(display->isValid());
        frames = std::make_unique<Dq11Frames>();
        // With no candidates the drawing does not depend on a logo file being present on the
        // machine.
        frames->setCompanyLogoCandidatesForTesting({});
        attached = true;
        spoken.clear();
        Dq11DriverOptions options;
        options.timeScale = 0.1;
        // The driver gets a bare pointer, so the builder has to outlive it.
        options.frames = frames.get();
        options.discover = [this]() -> std::optional<QString> {
            return attached ? std::optional<QString>(display->port()) : std::nullopt;
        };
        options.speak = [this](QString sentence) -> QCoro::Task<void> {
            spoken << sentence;
            co_return;
        };
        driver = std::make_unique<Dq11Driver>(options);
    }

    void cleanup()
    {
        // The driver goes first because its discover callback reads the port from the display.
        driver.reset();
        display.reset();
        CustomerVoiceService::instance().resetForTesting();
    }

    void idleWritesOnceAndClearAlways()
    {
        posWait(driver->showDq11HomeIfIdle(std::nullopt, QStringLiteral("Cafe")));
        // A blank name does not replace "Cafe", and an idle screen that is already up is not sent
        // again, so the count stays at one until the clear.
        posWait(driver->showDq11HomeIfIdle(std::nullopt, QStringLiteral("  ")));
        QTRY_COMPARE(display->frames().size(), 1);
        QCOMPARE(display->frames().at(0), ready(QStringLiteral("Cafe")));
        // The clear takes no name; the driver draws with the one it remembers, and sends the frame
        // although it equals the last one.
        posWait(driver->clearDq11CustomerDisplay());
        QTRY_COMPARE(display->frames().size(), 2);
        QCOMPARE(display->frames().at(1), ready(QStringLiteral("Cafe")));
    }

    void theQrCountsDownThenTheExpiredScreenCountsToReady()
    {
        // At a tenth of the time the 5 s of QR take 500 ms and the 30 s of grace 3 s, so the 20 s
        // limits below only leave room for slow writes.
        QVERIFY(posWait(driver->showDq11PaymentQr("A-1", "upi://pay?pa=a@b", std::nullopt, QStringLiteral("Cafe"), 5, 12.5)));
        // Five seconds of QR, redrawn every second, then 30 s of grace.
        QTRY_VERIFY_WITH_TIMEOUT(!driver->paymentActive(), 20000);
        // The last frame follows the end of the payment through a queued send.
        QTRY_VERIFY_WITH_TIMEOUT(display->frames().last() == ready(QStringLiteral("Cafe")), 20000);

        // Maps the bytes of each expired screen to its number, so that a received frame can be
        // turned back into the count it shows.
        QHash<QByteArray, int> expired;
        for (int n = 1; n <= 30; ++n)
            expired.insert(Dq11Frames::toRgb565(posWait(frames->expiredImage(n, std::nullopt, QStringLiteral("Cafe")))), n);
        QList<int> counted;
        int qrFrames = 0;
        // QR frames are not compared with expected bytes: whatever arrives before the first
        // expired frame counts as one. The ready frame at the end falls through both branches,
        // because by then counted is no longer empty.
        for (const QByteArray &frame : display->frames()) {
            if (expired.contains(frame))
                counted << expired.value(frame);
            else if (counted.isEmpty())
                ++qrFrames;
        }
        QVERIFY2(qrFrames >= 2, qPrintable(QString::number(qrFrames))); // the first and at least one redraw
        QVERIFY(!counted.isEmpty());
        QCOMPARE(counted.first(), 30);
        // The numbers must fall strictly but may have holes: 30, 28, 27 passes, while 30, 30, 29
        // does not.
        for (int i = 1; i < counted.size(); ++i)
            QVERIFY(counted[i] < counted[i - 1]);
        // A slow write skips numbers rather than moving the deadline.
        QVERIFY2(counted.size() >= 3, qPrintable(QString::number(counted.size())));
    }

    void aQrWithoutTimeOutStays()
    {
        // A time-out of 0 means no countdown at all, so neither a redraw nor the expired screen
        // may follow the first frame.
        QVERIFY(posWait(driver->showDq11PaymentQr("A-2", "x", std::nullopt, std::nullopt, 0, 1)));
        QTest::qWait(300); // three seconds of the driver's clock: nothing more may be drawn
        QCOMPARE(display->frames().size(), 1);
        QVERIFY(driver->paymentActive());
    }

    void successAndCancelReturnToReady()
    {
        const QDateTime paidAt(QDate(2026, 3, 9), QTime(16, 5));
        QElapsedTimer clock;
        clock.start();
        // The task is kept and not awaited yet, because it finishes only when the payment is over,
        // and the success screen has to be checked while it is still up.
        auto success = driver->showDq11PaymentSuccess("B-1", paidAt, std::nullopt, QStringLiteral("Cafe"), 12.5);
        QTRY_COMPARE(display->frames().size(), 1);
        QCOMPARE(display->frames().at(0), Dq11Frames::toRgb565(frames->successImage("B-1", paidAt, QStringLiteral("Cafe"), 12.5)));
        QVERIFY(driver->paymentActive());
        QTRY_COMPARE(display->frames().size(), 2);
        QVERIFY(clock.elapsed() >= 400); // four seconds of the driver's clock
        posWait(std::move(success));
        QVERIFY(!driver->paymentActive());
        QCOMPARE(display->frames().at(1), ready(QStringLiteral("Cafe")));
        QCOMPARE(spoken, QStringList{QStringLiteral("Thank you, Boss! You paid 12 rupees and 50 paise. Enjoy your meal!")});

        clock.restart();
        // No name is passed, yet "Cafe" is expected on the cancelled screen and the ready screen
        // after it: the driver keeps the last name it was given. This call returns while the
        // cancelled screen is still showing, so the ready frame is polled for separately.
        posWait(driver->showDq11PaymentCancelled("B-2", std::nullopt, std::nullopt));
        QTRY_COMPARE(display->frames().size(), 3);
        QCOMPARE(display->frames().at(2), Dq11Frames::toRgb565(frames->cancelledImage("B-2", QStringLiteral("Cafe"))));
        QTRY_COMPARE(display->frames().size(), 4);
        QVERIFY(clock.elapsed() >= 300); // three seconds of the driver's clock
        QCOMPARE(display->frames().at(3), ready(QStringLiteral("Cafe")));
    }

    void voiceOffSpeaksNothing()
    {
        // The switch of the voice service silences the driver's own speech too, but not its
        // screens: success and ready still make two frames.
        posWait(CustomerVoiceService::instance().setEnabled(false));
        posWait(driver->showDq11PaymentSuccess("C-1", QDateTime::currentDateTime(), std::nullopt, std::nullopt, 12));
        QTRY_COMPARE(display->frames().size(), 2);
        QVERIFY(spoken.isEmpty());
        QCOMPARE(Dq11Driver::paymentSentence(12), QStringLiteral("Thank you, Boss! You paid 12 rupees. Enjoy your meal!"));
        // A negative amount is spoken as 0, and a whole amount leaves out the paise.
        QCOMPARE(Dq11Driver::paymentSentence(-4), QStringLiteral("Thank you, Boss! You paid 0 rupees. Enjoy your meal!"));
    }

    void withoutASpeechEngineTheAnnouncementIsLogged()
    {
        Dq11DriverOptions options;
        options.timeScale = 0.1;
        options.frames = frames.get();
        // Only discovery is replaced here. With speak left unset the driver uses its own speech,
        // which is the path under test.
        options.discover = [this]() -> std::optional<QString> { return display->port(); };
        Dq11Driver plain(options); // QtTextToSpeech: this machine has no speech engine
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
        posWait(plain.showDq11PaymentSuccess("C-2", QDateTime::currentDateTime(), std::nullopt, std::nullopt, 12.5));
        // The old handler goes back before the check, because a failing QVERIFY2 returns at once
        // and would leave the recorder installed for the tests that follow.
        qInstallMessageHandler(previous);
        QVERIFY2(logged.filter(QStringLiteral("Payment announcement failed: ")).size() == 1, qPrintable(logged.join(u'\n')));
    }

    void aFrameOfAnOldGenerationIsDropped()
    {
        // All three are started before any is awaited. The first frame goes out, the second is
        // overtaken by the third while it waits its turn, and so two frames arrive in all, the
        // last one being D-3.
        auto first = driver->showDq11PaymentQr("D-1", "first", std::nullopt, std::nullopt, 0, 1);
        auto second = driver->showDq11PaymentQr("D-2", "second", std::nullopt, std::nullopt, 0, 2);
        auto third = driver->showDq11PaymentQr("D-3", "third", std::nullopt, std::nullopt, 0, 3);
        posWait(std::move(first));
        // False tells the caller that its QR never reached the display.
        QVERIFY(!posWait(std::move(second)));
        QVERIFY(posWait(std::move(third)));
        QTRY_COMPARE(display->frames().size(), 2);
        // Without an expiry there is no remaining time to draw, so any moment reproduces the
        // driver's frame byte for byte.
        const QDateTime anyTime = QDateTime::currentDateTime();
        QCOMPARE(display->frames().at(1),
                 Dq11Frames::toRgb565(frames->paymentImage(std::nullopt, anyTime, "D-3", "third", std::nullopt, 3)));
    }

    void wrongFramesAndMissingDisplaysWriteNothing()
    {
        // A full frame is 320 x 480 pixels of two bytes each, which makes 307200.
        const QString error = posWait(errorOf(driver->writeFrame(display->port(), QByteArray(100, '\0'))));
        QCOMPARE(error, QStringLiteral("Invalid DQ11 frame size 100; expected 307200."));
        // The frame has the right size here, so it is the port that is refused: the path begins
        // with /dev/ but climbs out of it.
        const QString port = posWait(errorOf(driver->writeFrame("/dev/../etc/passwd", QByteArray(307200, '\0'))));
        QCOMPARE(port, QStringLiteral("Invalid COM port"));

        attached = false;
        QVERIFY(!posWait(driver->showDq11PaymentQr("E-1", "x", std::nullopt, std::nullopt, 30, 1)));
        // A payment that found no display must not stay active, or the driver would go on treating
        // the screen as taken.
        QVERIFY(!driver->paymentActive());
        const UsbDisplayStatus status = posWait(driver->getDq11DisplayStatus());
        QCOMPARE(status.message, QStringLiteral("DQ11 QR display is disconnected. Connect its USB cable."));
        QTest::qWait(50); // nothing may be written: only time passes
        QCOMPARE(display->pendingBytes(), 0);
        QCOMPARE(display->frames().size(), 0);

        // The same driver finds the port again, because discovery is asked anew and a failed
        // search is not remembered.
        attached = true;
        const UsbDisplayStatus back = posWait(driver->getDq11DisplayStatus());
        QVERIFY(back.connected);
        QCOMPARE(back.message, "DQ11 QR display connected on " + display->port() + ".");
    }

    void aPayloadNoQrHoldsIsReportedNotShown()
    {
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
        // The largest QR code holds 7089 characters, and that only for digits, so 8000 letters
        // cannot be encoded at any size.
        const bool shown = posWait(driver->showDq11PaymentQr("F-1", QString(8000, QLatin1Char('x')), std::nullopt,
                                                             std::nullopt, 30, 1));
        qInstallMessageHandler(previous);
        QVERIFY(!shown);
        QVERIFY(!driver->paymentActive());
        QVERIFY2(logged.filter(QStringLiteral("Display failed on ") + display->port()
                               + QStringLiteral(": The payment QR could not be encoded."))
                         .size()
                     == 1,
                 qPrintable(logged.join(u'\n')));
        QTest::qWait(50); // nothing may be written: only time passes
        QCOMPARE(display->pendingBytes(), 0);
        QCOMPARE(display->frames().size(), 0);
    }

    void theSuccessFindsThePortItsCountdownHolds()
    {
        // The real discovery over a listed DQ11: only the list of ports is the test's.
        Dq11DriverOptions options;
        options.timeScale = 0.1;
        options.frames = frames.get();
        // With discover left unset, the driver's own search has to pick the port from this single
        // record.
        options.listPorts = [this] {
            SerialPortRecord record;
            record.port = display->port();
            record.vendorId = 0x0483;
            record.productId = 0x5740;
            return QList<SerialPortRecord>{record};
        };
        options.speak = [this](QString sentence) -> QCoro::Task<void> {
            spoken << sentence;
            co_return;
        };
        Dq11Driver real(options);
        // The 60 s last about six seconds of real time with a redraw about every 100 ms, so there
        // is time to catch one on its way.
        QVERIFY(posWait(real.showDq11PaymentQr("G-1", "upi://pay?pa=a@b", std::nullopt, QStringLiteral("Cafe"), 60, 12.5)));

        // Half a countdown frame through: its writer holds the port.
        QElapsedTimer waited;
        waited.start();
        // One complete frame must have arrived, so the bytes now pending belong to a redraw and
        // not to the first QR. Fewer than half a frame means that much is still to be written, so
        // the port is surely in use.
        const auto midFrame = [this] {
            return display->frames().size() >= 1 && display->pendingBytes() > 0
                && display->pendingBytes() < Dq11Driver::frameLength / 2;
        };
        while (!midFrame() && waited.elapsed() < 10000)
            QTest::qWait(1); // polled until a frame is half through or the time is up
        // The loop also ends when the time is up, so the condition is tested once more before it
        // is relied on.
        QVERIFY(midFrame());
        const QDateTime paidAt(QDate(2026, 3, 9), QTime(16, 5));
        auto success = real.showDq11PaymentSuccess("G-1", paidAt, std::nullopt, QStringLiteral("Cafe"), 12.5);

        const QByteArray successFrame =
            Dq11Frames::toRgb565(frames->successImage("G-1", paidAt, QStringLiteral("Cafe"), 12.5));
        // The number of countdown frames before the success varies with the machine, so the frame
        // is looked for anywhere and not at a fixed index.
        QTRY_VERIFY_WITH_TIMEOUT(display->frames().contains(successFrame), 5000);
        QTRY_COMPARE(spoken, QStringList{QStringLiteral("Thank you, Boss! You paid 12 rupees and 50 paise. Enjoy your meal!")});
        posWait(std::move(success));
        // Nothing of the countdown may be drawn after the success, so the ready screen has to be
        // the last frame.
        QCOMPARE(display->frames().last(), ready(QStringLiteral("Cafe")));
    }
};

// The frames contain text, and drawing text needs a GUI application for its fonts.
QTEST_MAIN(TestDq11Driver)
#include "tst_dq11_driver.moc"
