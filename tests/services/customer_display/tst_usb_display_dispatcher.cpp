/*
 * Drives the real dispatcher and both real drivers, and checks what reaches two fake displays and
 * what status comes back. Before each test, fresh displays, drivers and a dispatcher are built;
 * the test then sets the attached flags, which the discovery callbacks read when a driver looks
 * for its port. Calls are coroutines run to completion with posWait, but DQR-222 writes and the
 * settling of active displays may finish later, so tests wait for those separately before
 * counting. Lookup counters tell whether a call probed for displays or relied on what an earlier
 * call had found.
 */
#include <QSignalSpy>
#include <QtTest>

#include "services/customer_display/customer_voice_service.h"
#include "services/customer_display/dq11_driver.h"
#include "services/customer_display/dq11_frames.h"
#include "services/customer_display/dqr222_driver.h"
#include "services/customer_display/usb_display_dispatcher.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "support/pty_display.h"
#include "support/serial_port_holder.h"
#include "widgets/pos_system_status.h"

// Lets the test data table carry this type: addColumn and QFETCH pass values through Qt's metatype
// system. It has to stand at global scope, ahead of the first use.
Q_DECLARE_METATYPE(UsbDisplayStatus)

namespace {

// A Qt message handler is a plain function that receives no user data, so it finds its target list
// through this pointer. It is null except while a run is being recorded.
QStringList *messageSink = nullptr;

void recordMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (messageSink)
        messageSink->append(message);
}

// A null port gives a status with no port at all, which is different from a port that is an empty
// string.
UsbDisplayStatus connectedOn(const char *port, const char *message)
{
    return {true, QString::fromLatin1(message), port ? std::optional<QString>(QString::fromLatin1(port)) : std::nullopt};
}

} // namespace

// Both drivers on pseudo-terminals, each discoverable or not as the test says.
class TestUsbDisplayDispatcher : public QObject
{
    Q_OBJECT

    PreferenceSandbox sandbox;
    std::unique_ptr<FakeDq11> dq11Display;
    std::unique_ptr<ScriptedDqr222> dqr222Display;
    // Must outlive the DQ11 driver, which is given a raw pointer to it through its options.
    // Members are destroyed in reverse order, so keep this declared above the driver.
    std::unique_ptr<Dq11Frames> frames;
    std::unique_ptr<Dq11Driver> dq11;
    std::unique_ptr<Dqr222Driver> dqr222;
    std::unique_ptr<UsbDisplayDispatcher> dispatcher;
    // Read at lookup time, not copied into the drivers, so a test can plug or unplug a display
    // halfway through by changing the flag.
    bool dq11Attached = false;
    bool dqr222Attached = false;
    // Counts lookups whether or not they found a port, as the increment comes before the flag is
    // tested.
    int dq11Lookups = 0;
    int dqr222Lookups = 0;

private slots:
    // QtTest calls this before each test function and again before each data row, so flags and
    // counters start from false and zero every time.
    void init()
    {
        QVERIFY(sandbox.renew());
        CustomerVoiceService::instance().resetForTesting();
        dq11Display = std::make_unique<FakeDq11>();
        dqr222Display = std::make_unique<ScriptedDqr222>();
        frames = std::make_unique<Dq11Frames>();
        frames->setCompanyLogoCandidatesForTesting({});
        dq11Attached = dqr222Attached = false;
        dq11Lookups = dqr222Lookups = 0;
        Dq11DriverOptions dq11Options;
        dq11Options.timeScale = 0.05;
        dq11Options.frames = frames.get();
        dq11Options.discover = [this]() -> std::optional<QString> {
            ++dq11Lookups;
            return dq11Attached ? std::optional<QString>(dq11Display->port()) : std::nullopt;
        };
        dq11Options.speak = [](QString) -> QCoro::Task<void> { co_return; };
        dq11 = std::make_unique<Dq11Driver>(dq11Options);
        Dqr222DriverOptions dqr222Options;
        dqr222Options.serial = Dqr222SerialTiming().scaled(0.05);
        dqr222Options.timeScale = 0.05;
        dqr222Options.discover = [this]() -> std::optional<QString> {
            ++dqr222Lookups;
            return dqr222Attached ? std::optional<QString>(dqr222Display->port()) : std::nullopt;
        };
        dqr222 = std::make_unique<Dqr222Driver>(dqr222Options);
        // Built last because it works on the two drivers made above.
        dispatcher = std::make_unique<UsbDisplayDispatcher>(*dq11, *dqr222);
        dispatcher->setStartupPauseForTesting(std::chrono::milliseconds(10));
    }

    // Runs after each test, failed ones included. The dispatcher goes before the drivers it was
    // built from; the displays and frames stay until the next init replaces them, so they outlive
    // the drivers.
    void cleanup()
    {
        dispatcher.reset();
        dqr222.reset();
        dq11.reset();
        CustomerVoiceService::instance().resetForTesting();
    }

    void combinedStatus_data()
    {
        QTest::addColumn<UsbDisplayStatus>("dq11");
        QTest::addColumn<UsbDisplayStatus>("dqr222");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("port");
        const UsbDisplayStatus none{false, "off", std::nullopt};
        // With both connected, the single messages "a" and "b" are dropped for a joint sentence,
        // and the ports are joined with a comma, DQ11 first.
        QTest::newRow("both") << connectedOn("COM3", "a") << connectedOn("COM5", "b") << true << "dq11+dqr222"
                              << "DQ11 (COM3) and DQR-222 (COM5) customer displays connected." << "COM3, COM5";
        // With two connected displays but no port names, the combined port is expected to be
        // present and empty, not absent.
        QTest::newRow("both, no ports") << connectedOn(nullptr, "a") << connectedOn(nullptr, "b") << true << "dq11+dqr222"
                                        << "DQ11 and DQR-222 customer displays connected." << "";
        // With one display connected, its own message and port pass through unchanged.
        QTest::newRow("DQ11 only") << connectedOn("COM3", "DQ11 QR display connected on COM3.") << none << true << "dq11"
                                   << "DQ11 QR display connected on COM3." << "COM3";
        QTest::newRow("DQR-222 only") << none << connectedOn("COM5", "DQR-222 customer display connected on COM5.") << true
                                      << "dqr222" << "DQR-222 customer display connected on COM5." << "COM5";
        // The message "off" of the inputs must not show through; a fixed sentence replaces it.
        QTest::newRow("neither") << none << none << false << "<none>"
                                 << "No DQR-222 or DQ11 customer display is connected." << "<none>";
    }

    void combinedStatus()
    {
        QFETCH(UsbDisplayStatus, dq11);
        QFETCH(UsbDisplayStatus, dqr222);
        QFETCH(bool, connected);
        QFETCH(QString, device);
        QFETCH(QString, message);
        QFETCH(QString, port);
        const CustomerDisplayStatus status = UsbDisplayDispatcher::combinedStatus(dq11, dqr222);
        QCOMPARE(status.connected, connected);
        QCOMPARE(status.device.value_or("<none>"), device);
        QCOMPARE(status.message, message);
        QCOMPARE(status.port.value_or("<none>"), port);
    }

    void withoutDisplaysNothingIsSent()
    {
        posWait(dispatcher->initializeWindowsCustomerDisplays(std::nullopt, QStringLiteral("Cafe")));
        QCOMPARE(dq11Lookups, 4); // four probes
        // An empty optional is the answer when no display took the QR.
        QCOMPARE(posWait(dispatcher->showSmartPosUpiQr("A-1", "upi://pay?pa=a@b", std::nullopt, std::nullopt, 60,
                                                        std::nullopt, 10)),
                 std::optional<QString>());
        posWait(dispatcher->showSmartPosPaymentSuccess("A-1", QDateTime::currentDateTime(), std::nullopt, std::nullopt, 10));
        posWait(dispatcher->clearSmartPosCustomerDisplay());
        const CustomerDisplayStatus status = posWait(dispatcher->getWindowsCustomerDisplayStatus());
        QCOMPARE(status.message, QStringLiteral("No DQR-222 or DQ11 customer display is connected."));
        QCOMPARE(dq11Display->frames().size(), 0);
        QCOMPARE(dqr222Display->commands().size(), 0);
    }

    void aQrTakenByTheDq11AloneSendsItsResultThereWithoutAProbe()
    {
        dq11Attached = true;
        QCOMPARE(posWait(dispatcher->showSmartPosUpiQr("B-1", "upi://pay?pa=a@b", std::nullopt, std::nullopt, 0,
                                                        std::nullopt, 10)),
                 std::optional<QString>("dq11"));
        QCOMPARE(dispatcher->activeDisplays(), QStringList{"dq11"});
        dqr222Attached = true; // plugged in now, but it did not take the QR
        // The QR call has already done lookups of its own, so the check compares against this
        // count and not against zero.
        const int lookups = dqr222Lookups;
        posWait(dispatcher->showSmartPosPaymentSuccess("B-1", QDateTime::currentDateTime(), std::nullopt, std::nullopt, 10));
        QCOMPARE(dqr222Lookups, lookups);
        QCOMPARE(dqr222Display->commands().size(), 0);
        // Polls while the event loop runs, because frames can still arrive after the success call
        // has returned.
        QTRY_COMPARE(dq11Display->frames().size(), 3); // QR, success and the ready screen after it

        // An expiry sends nothing to the DQ11.
        posWait(dispatcher->showSmartPosPaymentExpired("B-1", std::nullopt, std::nullopt));
        QTest::qWait(100); // nothing may be sent: only time passes
        QCOMPARE(dq11Display->frames().size(), 3);
    }

    void aKnownDqr222PortAnswersAtOnce()
    {
        dq11Attached = true;
        dqr222Attached = true;
        // This status call finds both ports, which is what lets the QR below be answered by the
        // DQR-222 without waiting for the DQ11.
        const CustomerDisplayStatus status = posWait(dispatcher->getWindowsCustomerDisplayStatus());
        QCOMPARE(status.device, std::optional<QString>("dq11+dqr222"));
        QCOMPARE(status.port, dq11Display->port() + ", " + dqr222Display->port());
        // Lets writes set off by the status call finish before the QR is sent.
        posWait(dqr222->waitForDisplayWrites());

        // Must be attached before the QR is shown, or a signal sent during that call would be
        // missed.
        QSignalSpy settled(dispatcher.get(), &UsbDisplayDispatcher::activeDisplaysSettled);
        QCOMPARE(posWait(dispatcher->showSmartPosUpiQr("C-1", "upi://pay?pa=a@b", std::nullopt, std::nullopt, 60,
                                                        std::nullopt, 10)),
                 std::optional<QString>("dqr222"));
        // The QR's answer named only the DQR-222; the full list of displays is complete once this
        // signal has come.
        QTRY_COMPARE(settled.count(), 1);
        QCOMPARE(dispatcher->activeDisplays(), QStringList({"dq11", "dqr222"}));
        QCOMPARE(dqr222Display->count("DisplayQRCodeScreen**"), 1);

        posWait(dispatcher->clearSmartPosCustomerDisplay());
        QVERIFY(dispatcher->activeDisplays().isEmpty());
    }

    // The port is found but held by another program, so every write fails: the
    // display reads not connected, saying where and why, and still gets the
    // writes; once one gets through it reads connected again.
    void aDisplayWhoseWritesFailReadsNotConnectedUntilOneSucceeds_data()
    {
        QTest::addColumn<bool>("isDq11");
        QTest::newRow("DQ11") << true;
        QTest::newRow("DQR-222") << false;
    }
    void aDisplayWhoseWritesFailReadsNotConnectedUntilOneSucceeds()
    {
        QFETCH(bool, isDq11);
        (isDq11 ? dq11Attached : dqr222Attached) = true;
        const QString port = isDq11 ? dq11Display->port() : dqr222Display->port();
        const QString name = isDq11 ? "DQ11 QR display" : "DQR-222 customer display";
        // Waits twice: for the dispatcher's call, then for DQR-222 writes that may still be queued
        // behind it.
        auto showIdle = [this] {
            posWait(dispatcher->showSmartPosIdleCustomerDisplay(std::nullopt, QStringLiteral("Cafe")));
            posWait(dqr222->waitForDisplayWrites());
        };
        auto holder = std::make_unique<SerialPortHolder>(port);
        QVERIFY(holder->isHolding());
        showIdle();
        CustomerDisplayStatus status = posWait(dispatcher->getWindowsCustomerDisplayStatus());
        posWait(dqr222->waitForDisplayWrites()); // the home screen the status retried
        QVERIFY(!status.connected);
        // The port is still reported although connected is false, so the user can see which port
        // is blocked.
        QCOMPARE(status.port, port);
        QCOMPARE(status.message, name + " on " + port + " is not answering: Could not open " + port
                                     + ": another program is using this port. Close that program, then try again.");
        // System Status names the port and the cause, as the log does.
        QCOMPARE(posQrDisplayDetail(0, status), status.message);
        QCOMPARE(dq11Display->frames().size() + dqr222Display->commands().size(), 0);

        // Frees the port. The same dispatcher and drivers carry on, so recovery must come from the
        // next write alone.
        holder.reset();
        showIdle();
        // The DQ11 frame is polled for, while the DQR-222 can be checked at once because showIdle
        // has waited for its writes.
        if (isDq11)
            QTRY_COMPARE(dq11Display->frames().size(), 1);
        else
            QVERIFY(dqr222Display->texts().contains(QStringLiteral("startrotation")));
        status = posWait(dispatcher->getWindowsCustomerDisplayStatus());
        QVERIFY(status.connected);
        QCOMPARE(status.message, name + " connected on " + port + ".");
    }

    // The QR's answer comes after a clear: its displays are no longer the ones
    // a cancel or success must go to.
    void aLateAnswerOfAClearedQrChangesNothing_data()
    {
        QTest::addColumn<bool>("portKnown");
        QTest::newRow("fast path") << true;
        QTest::newRow("waiting for both") << false;
    }
    void aLateAnswerOfAClearedQrChangesNothing()
    {
        QFETCH(bool, portKnown);
        dq11Attached = true;
        dqr222Attached = true;
        // Asking for the status first makes the DQR-222 port known, which selects the fast path;
        // without it the QR waits for both displays.
        if (portKnown) {
            posWait(dispatcher->getWindowsCustomerDisplayStatus());
            posWait(dqr222->waitForDisplayWrites());
        }
        QSignalSpy settled(dispatcher.get(), &UsbDisplayDispatcher::activeDisplaysSettled);
        // A QCoro task starts running when called, so holding it without waiting leaves the QR in
        // progress while the clear goes out.
        QCoro::Task<std::optional<QString>> qr = dispatcher->showSmartPosUpiQr(
            "D-1", "upi://pay?pa=a@b", std::nullopt, std::nullopt, 60, std::nullopt, 10);
        posWait(dispatcher->clearSmartPosCustomerDisplay());
        posWait(std::move(qr));
        posWait(dqr222->waitForDisplayWrites());
        QTest::qWait(100); // the fast path's settling runs on its own
        QCOMPARE(settled.count(), 0);
        QCOMPARE(dispatcher->activeDisplays(), QStringList());

        // The cancel that follows probes for the displays.
        const int lookups = dq11Lookups;
        posWait(dispatcher->cancelSmartPosCustomerDisplay("D-1", std::nullopt, std::nullopt));
        // With no active displays remembered, the cancel has to look again, unlike the payment
        // success in the DQ11-only test.
        QVERIFY(dq11Lookups > lookups);
    }

    // A newer QR keeps the displays that took it, whenever the older one answers.
    void aNewerQrKeepsItsDisplays()
    {
        dq11Attached = true;
        // Left unfinished on purpose: the attached display is swapped before the second QR, and
        // this answer is collected only after that one.
        QCoro::Task<std::optional<QString>> first = dispatcher->showSmartPosUpiQr(
            "E-1", "upi://pay?pa=a@b", std::nullopt, std::nullopt, 60, std::nullopt, 10);
        dq11Attached = false;
        dqr222Attached = true;
        QCOMPARE(posWait(dispatcher->showSmartPosUpiQr("E-2", "upi://pay?pa=c@d", std::nullopt, std::nullopt, 60,
                                                        std::nullopt, 10)),
                 std::optional<QString>("dqr222"));
        posWait(std::move(first));
        // Had the older QR's answer been stored, "dq11" would appear here.
        QCOMPARE(dispatcher->activeDisplays(), QStringList{"dqr222"});
    }

    // A sale's serial traffic writes its traces only when asked for.
    void tracesStayOutOfTheConsoleUnlessAskedFor()
    {
        // Rules from the environment take precedence over setFilterRules, so neither the quiet nor
        // the traced run would prove anything.
        if (qEnvironmentVariableIsSet("QT_LOGGING_RULES") || qEnvironmentVariableIsSet("QT_LOGGING_CONF"))
            QSKIP("logging rules come from the environment");
        dq11Attached = true;
        dqr222Attached = true;
        // Records a whole sale: status, QR, success. The display writes are awaited before the old
        // handler returns, so late traces are caught, and the sink is cleared before the local
        // list goes out of scope.
        auto run = [this](const QString &order) {
            QStringList logged;
            messageSink = &logged;
            const QtMessageHandler previous = qInstallMessageHandler(recordMessage);
            posWait(dispatcher->getWindowsCustomerDisplayStatus());
            posWait(dispatcher->showSmartPosUpiQr(order, "upi://pay?pa=a@b", std::nullopt, std::nullopt, 60,
                                                  std::nullopt, 10));
            posWait(dispatcher->showSmartPosPaymentSuccess(order, QDateTime::currentDateTime(), std::nullopt,
                                                           std::nullopt, 10));
            posWait(dqr222->waitForDisplayWrites());
            qInstallMessageHandler(previous);
            messageSink = nullptr;
            return logged;
        };
        const QStringList quiet = run("T-1");
        // Fails on any message in the quiet run, not just on traces, and prints what was logged.
        QVERIFY2(quiet.isEmpty(), qPrintable(quiet.join(u'\n')));

        QLoggingCategory::setFilterRules(QStringLiteral("KOVRA.CustomerDisplay.trace.debug=true"));
        const QStringList traced = run("T-2");
        // Drops the rule set above, so tracing does not stay on for whatever runs next in this
        // process.
        QLoggingCategory::setFilterRules(QString());
        QVERIFY(!traced.filter(QStringLiteral("[DQR222][TIMING]")).isEmpty());
        QVERIFY(!traced.filter(QStringLiteral("[UPI_QR][DISPLAY]")).isEmpty());
    }
};

// Supplies main and runs the private slots as tests. The moc include after it is needed because
// the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestUsbDisplayDispatcher)
#include "tst_usb_display_dispatcher.moc"
