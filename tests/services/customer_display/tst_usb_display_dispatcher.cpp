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

Q_DECLARE_METATYPE(UsbDisplayStatus)

namespace {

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
    std::unique_ptr<Dq11Frames> frames;
    std::unique_ptr<Dq11Driver> dq11;
    std::unique_ptr<Dqr222Driver> dqr222;
    std::unique_ptr<UsbDisplayDispatcher> dispatcher;
    bool dq11Attached = false;
    bool dqr222Attached = false;
    int dq11Lookups = 0;
    int dqr222Lookups = 0;

private slots:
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
        dispatcher = std::make_unique<UsbDisplayDispatcher>(*dq11, *dqr222);
        dispatcher->setStartupPauseForTesting(std::chrono::milliseconds(10));
    }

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
        QTest::newRow("both") << connectedOn("COM3", "a") << connectedOn("COM5", "b") << true << "dq11+dqr222"
                              << "DQ11 (COM3) and DQR-222 (COM5) customer displays connected." << "COM3, COM5";
        QTest::newRow("both, no ports") << connectedOn(nullptr, "a") << connectedOn(nullptr, "b") << true << "dq11+dqr222"
                                        << "DQ11 and DQR-222 customer displays connected." << "";
        QTest::newRow("DQ11 only") << connectedOn("COM3", "DQ11 QR display connected on COM3.") << none << true << "dq11"
                                   << "DQ11 QR display connected on COM3." << "COM3";
        QTest::newRow("DQR-222 only") << none << connectedOn("COM5", "DQR-222 customer display connected on COM5.") << true
                                      << "dqr222" << "DQR-222 customer display connected on COM5." << "COM5";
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
        const int lookups = dqr222Lookups;
        posWait(dispatcher->showSmartPosPaymentSuccess("B-1", QDateTime::currentDateTime(), std::nullopt, std::nullopt, 10));
        QCOMPARE(dqr222Lookups, lookups);
        QCOMPARE(dqr222Display->commands().size(), 0);
        QTRY_COMPARE(dq11Display->frames().size(), 3); // QR, success and the ready screen after it

        // An expiry sends nothing to the DQ11.
        posWait(dispatcher->showSmartPosPaymentExpired("B-1", std::nullopt, std::nullopt));
        QTest::qWait(100);
        QCOMPARE(dq11Display->frames().size(), 3);
    }

    void aKnownDqr222PortAnswersAtOnce()
    {
        dq11Attached = true;
        dqr222Attached = true;
        const CustomerDisplayStatus status = posWait(dispatcher->getWindowsCustomerDisplayStatus());
        QCOMPARE(status.device, std::optional<QString>("dq11+dqr222"));
        QCOMPARE(status.port, dq11Display->port() + ", " + dqr222Display->port());
        posWait(dqr222->waitForDisplayWrites());

        QSignalSpy settled(dispatcher.get(), &UsbDisplayDispatcher::activeDisplaysSettled);
        QCOMPARE(posWait(dispatcher->showSmartPosUpiQr("C-1", "upi://pay?pa=a@b", std::nullopt, std::nullopt, 60,
                                                        std::nullopt, 10)),
                 std::optional<QString>("dqr222"));
        QTRY_COMPARE(settled.count(), 1);
        QCOMPARE(dispatcher->activeDisplays(), QStringList({"dq11", "dqr222"}));
        QCOMPARE(dqr222Display->count("DisplayQRCodeScreen**"), 1);

        posWait(dispatcher->clearSmartPosCustomerDisplay());
        QVERIFY(dispatcher->activeDisplays().isEmpty());
    }
};

QTEST_MAIN(TestUsbDisplayDispatcher)
#include "tst_usb_display_dispatcher.moc"
