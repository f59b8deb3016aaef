/*
 * Runs the display driver against a scripted DQR-222 and checks the command texts that reach it:
 * bills, payment QR codes, results, the home screen and the status. Before a test, init() builds
 * the display first and then a driver that finds it through a callback; cleanup() takes them down
 * in the opposite order. Driver calls return tasks that posWait() runs to their end, while screens
 * that follow on a timer are polled with the QTRY macros. Tests usually remember how many commands
 * had arrived and then look at what came after that mark.
 */
#include <QJsonArray>
#include <QtTest>

#include "services/customer_display/customer_voice_service.h"
#include "services/customer_display/dqr222_driver.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "support/pty_display.h"
#include "utils/pos_errors.h"

namespace {

// Builds a cart with one line of quantity 1, so subtotal and total equal the price. Two calls with
// the same name and price give equal carts, which the duplicate checks rely on; changing either
// one makes a different cart.
QJsonObject cart(const QString &name, double price = 10.0)
{
    return QJsonObject{{"items", QJsonArray{QJsonObject{{"name", name}, {"quantity", 1}, {"price", price}}}},
                       {"subtotal", price}, {"total", price}};
}

// The payee in this link is the source of the "shop@bank" expected on the QR screen when a test
// passes no payee of its own.
const QString upi = QStringLiteral("upi://pay?pa=shop@bank&am=12.5");

} // namespace

// A DQR-222 on a pseudo-terminal behind the real serial layer; every pause
// runs at a twentieth.
class TestDqr222Driver : public QObject
{
    Q_OBJECT

    PreferenceSandbox sandbox;
    // Declared before the driver, so that even without cleanup() the driver would be destroyed
    // first. The driver's discover callback dereferences this pointer.
    std::unique_ptr<ScriptedDqr222> display;
    std::unique_ptr<Dqr222Driver> driver;
    // Read by the discover callback at the time of the call. Setting it to false makes the display
    // look unplugged while the pseudo-terminal itself stays open.
    bool attached = true;

    // Needs a live display, because the callback asks it for its port. It captures this, so the
    // driver must not outlive the test object.
    void makeDriver()
    {
        Dqr222DriverOptions options;
        // The serial layer and the driver have separate clocks, and both must be scaled alike. At
        // 0.05 a pause of 1 s takes 50 ms and a QR lifetime of 2 s takes 100 ms.
        options.serial = Dqr222SerialTiming().scaled(0.05);
        options.timeScale = 0.05;
        options.discover = [this]() -> std::optional<QString> {
            if (!attached)
                return std::nullopt;
            return display->port();
        };
        driver = std::make_unique<Dqr222Driver>(options);
    }

    // Takes a mark from commands().size(), so it depends on texts() and commands() having matching
    // indexes. A mark at the end gives an empty list.
    QStringList textsFrom(int index) const { return display->texts().mid(index); }

private slots:
    // Qt Test calls this before each test and before each data row, so nothing one row wrote to
    // the display is seen by the next.
    void init()
    {
        QVERIFY(sandbox.renew());
        CustomerVoiceService::instance().resetForTesting();
        display = std::make_unique<ScriptedDqr222>();
        QVERIFY(display->isValid());
        // A failed check leaves a test early, so the status test could end with this still false.
        attached = true;
        makeDriver();
    }

    void cleanup()
    {
        // The driver goes first because it uses the display's port and its callback reads the
        // display. One test has already destroyed the driver by now; resetting an empty pointer
        // does nothing.
        driver.reset();
        display.reset();
        CustomerVoiceService::instance().resetForTesting();
    }

    void cartChangesCollapseIntoTheNewest()
    {
        auto first = driver->showDqr222Cart(cart("Tea"));
        auto second = driver->showDqr222Cart(cart("Coffee"));
        auto third = driver->showDqr222Cart(cart("Juice"));
        // All three carts are handed over before the first wait, so the later ones arrive while
        // the first may still be on its way.
        posWait(std::move(first));
        posWait(std::move(second));
        posWait(std::move(third));
        QTRY_VERIFY(display->texts().last().contains(QLatin1String("Juice")));
        posWait(driver->waitForDisplayWrites());
        // Tea may already be going out when Juice arrives, which gives two bills; if not, Juice
        // alone gives one. Three would mean that the carts were written one by one.
        const int bills = display->count(QStringLiteral("billjson**"));
        QVERIFY2(bills >= 1 && bills <= 2, qPrintable(QString::number(bills)));
        // The bill is the last command, so the one before it has to be the stop; otherwise the
        // rotating slides could cover the bill.
        QVERIFY(display->texts().at(display->texts().size() - 2) == QStringLiteral("stoprotation"));

        // The same cart again writes nothing.
        const int before = display->commands().size();
        posWait(driver->showDqr222Cart(cart("Juice")));
        posWait(driver->waitForDisplayWrites());
        QCOMPARE(display->commands().size(), before);
    }

    // The register shows each change at once and again 300 ms later with its
    // server mirror; the start shows the home screen from two places.
    void aScreenAlreadyOnItsWayIsWrittenOnce()
    {
        // A cart without items leads to the home screen, the same screen the next call asks for.
        // Both are requested before either is waited for, so the rotation may start once.
        auto idle = driver->showDqr222Cart(QJsonObject{{"items", QJsonArray()}});
        auto home = driver->showDqr222HomeIfIdle(std::nullopt, std::nullopt);
        posWait(std::move(idle));
        posWait(std::move(home));
        posWait(driver->waitForDisplayWrites());
        QCOMPARE(display->count(QStringLiteral("startrotation")), 1);

        // Here the repeated cart comes before the first write has been waited for, so comparing
        // with finished writes alone would not be enough to catch it.
        auto first = driver->showDqr222Cart(cart("Tea"));
        auto again = driver->showDqr222Cart(cart("Tea"));
        posWait(std::move(first));
        posWait(std::move(again));
        posWait(driver->waitForDisplayWrites());
        QCOMPARE(display->count(QStringLiteral("billjson**")), 1);
    }

    void aCartDuringThePaymentWaitsUntilItExpires()
    {
        posWait(driver->showDqr222Cart(cart("Tea")));
        // No payee is passed and the amount is 12.5; the command must carry the payee from the
        // link and the amount with two decimals, "12.50".
        QVERIFY(posWait(driver->showDqr222PaymentQr("A-1", upi, 2, std::nullopt, 12.5)));
        const int afterQr = display->commands().size();
        // Counts back from the newest command, so the bill written earlier for Tea does not
        // matter. The rotation is stopped both before and after the QR screen.
        QCOMPARE(textsFrom(afterQr - 3),
                 QStringList({"stoprotation", "DisplayQRCodeScreen**" + upi + "**12.50**shop@bank", "stoprotation"}));

        // The task ends although the cart has not been written: holding a cart back does not block
        // the caller.
        posWait(driver->showDqr222Cart(cart("Cake")));
        QCOMPARE(display->commands().size(), afterQr); // held back while the QR is up

        // The QR's 2 s run out (100 ms here): the fail screen, then the newest cart.
        QTRY_VERIFY_WITH_TIMEOUT(display->texts().last().contains(QLatin1String("Cake")), 10000);
        // Indexes count from the first command after the QR. The fail screen comes third, behind
        // the stop and the sound command, and its text is pinned only up to the order id.
        const QStringList after = textsFrom(afterQr);
        QCOMPARE(after.at(0), QStringLiteral("stoprotation"));
        QCOMPARE(after.at(1), QStringLiteral("audioon"));
        QVERIFY(after.at(2).startsWith(QLatin1String("DisplayFailQRCodeScreen**KOVRA**A-1**")));
        QVERIFY(!driver->paymentActive());
    }

    void identicalQrRequestsMakeOneWrite()
    {
        // Both callers must get true, though the second request causes no write of its own.
        auto first = driver->showDqr222PaymentQr("B-2", upi, 60, QStringLiteral("shop@bank"), 40);
        auto second = driver->showDqr222PaymentQr("B-2", upi, 60, QStringLiteral("shop@bank"), 40);
        QVERIFY(posWait(std::move(first)));
        QVERIFY(posWait(std::move(second)));
        QCOMPARE(display->count(QStringLiteral("DisplayQRCodeScreen**")), 1);
    }

    void responseChecks_data()
    {
        QTest::addColumn<QByteArray>("qrAnswer");
        QTest::addColumn<bool>("shown");
        // The double blank and the tab show that the spacing inside the answer does not matter.
        QTest::newRow("acknowledged") << QByteArray("QR  Code\tGeneration\r\n") << true;
        QTest::newRow("sound file") << QByteArray("playing DISPLAYQR.MP3\r\n") << true;
        QTest::newRow("failed") << QByteArray("QR Code Generation failed\r\n") << false;
        // Together with the row before, this pins the failure word to a whole word: "failed"
        // refuses the QR, while "failedX" leaves the acknowledgement in force.
        QTest::newRow("failedX is no word") << QByteArray("QR Code Generation failedX\r\n") << true;
        QTest::newRow("Invalid") << QByteArray("QR Code Generation: Invalid amount\r\n") << false;
        // Silence counts as a refusal, so a QR is not reported as shown without an answer.
        QTest::newRow("silent") << QByteArray() << false;
    }

    void responseChecks()
    {
        QFETCH(QByteArray, qrAnswer);
        QFETCH(bool, shown);
        // Replaces the answer to the QR command alone. The other commands keep their normal
        // answers, so the result depends on the row's text and nothing else.
        display->responder = [qrAnswer](const QString &command) {
            return command.startsWith(QLatin1String("DisplayQRCodeScreen")) ? qrAnswer : ScriptedDqr222::defaultAnswer(command);
        };
        QCOMPARE(posWait(driver->showDqr222PaymentQr("C-3", upi, 60, std::nullopt, 1)), shown);
        // A refused QR must not leave a payment active, because an active payment holds back later
        // carts.
        QCOMPARE(driver->paymentActive(), shown);
    }

    void anUnacknowledgedBillSwitchesToCartPictures_data()
    {
        QTest::addColumn<QByteArray>("billAnswer");
        QTest::newRow("nothing") << QByteArray();
        // This answer has text, even a proper reply about the rotation, but none of it
        // acknowledges the bill. Receiving something is therefore not enough.
        QTest::newRow("boot noise") << QByteArray("ESP32 Chip model rev 3\r\n\r\nRotation mode stopped.\r\n");
    }

    void anUnacknowledgedBillSwitchesToCartPictures()
    {
        QFETCH(QByteArray, billAnswer);
        display->responder = [billAnswer](const QString &command) {
            return command.startsWith(QLatin1String("billjson")) ? billAnswer : ScriptedDqr222::defaultAnswer(command);
        };
        posWait(driver->showDqr222Cart(cart("Tea")));
        // The switch can come after the cart's task has ended, so it is polled, and so is the
        // picture that follows.
        QTRY_VERIFY(driver->jpegCartFallback());
        QTRY_COMPARE(display->count(QStringLiteral("startsendingfile cart.jpeg ")), 1);
        const auto commands = display->commands();
        // FF D8 opens a JPEG, which shows that the file sent with the last command is an encoded
        // picture and not the bill's text.
        QVERIFY(commands.last().file.startsWith("\xFF\xD8"));

        // For the rest of the run: the next cart goes straight to a picture.
        display->clear();
        posWait(driver->showDqr222Cart(cart("Cake")));
        QTRY_COMPARE(display->count(QStringLiteral("startsendingfile")), 1);
        QCOMPARE(display->count(QStringLiteral("billjson")), 0);
    }

    void successReturnsToReadyAtOnceWithoutThePaidCart()
    {
        posWait(driver->showDqr222Cart(cart("Tea")));
        QVERIFY(posWait(driver->showDqr222PaymentQr("D-4", upi, 60, std::nullopt, 10)));
        const int mark = display->commands().size();
        // The date reaches the screen as day-month-year, 09-03-2026; the time 16:05 does not
        // appear in the command.
        posWait(driver->showDqr222PaymentSuccess("D-4", QDateTime(QDate(2026, 3, 9), QTime(16, 5))));
        QTRY_VERIFY(display->texts().last() == QStringLiteral("startrotation"));
        // The first four commands are the success screen and the other six the ready screen.
        // Comparing the whole list also proves that no bill for the paid Tea cart comes between or
        // after them.
        QCOMPARE(textsFrom(mark), QStringList({"stoprotation", "audioon", "setvolume**18",
                                               "DisplaySuccessQRCodeScreen**KOVRA**D-4**09-03-2026", "stoprotation",
                                               "audioon", "setvolume**18", "play**welcome.mp3", "settimer**5",
                                               "startrotation"}));
        QVERIFY(!driver->paymentActive());
    }

    void cancelReturnsAfterASecondAndSuppressesTheSameCart()
    {
        posWait(driver->showDqr222Cart(cart("Tea")));
        QVERIFY(posWait(driver->showDqr222PaymentQr("E-5", upi, 60, std::nullopt, 10)));
        const int mark = display->commands().size();
        posWait(driver->showDqr222PaymentCancelled("E-5"));
        QTRY_VERIFY(display->texts().last() == QStringLiteral("startrotation"));
        const QStringList after = textsFrom(mark);
        // The cancel screen is third after the mark. The command at mark + 3 still belongs to it,
        // and mark + 4 begins the returning screen, which is why the pause is measured between
        // those two.
        QVERIFY(after.at(2).startsWith(QLatin1String("DisplayCancelQRCodeScreen**KOVRA**E-5**")));
        QVERIFY(!after.join(u'|').contains(QLatin1String("billjson")));
        // The returning screen waited its second (50 ms here) after the cancel.
        const auto commands = display->commands();
        QVERIFY(commands.at(mark + 4).atMs - commands.at(mark + 3).atMs >= 50);

        // Sending the cancelled cart again must add nothing to this count. The same item at 11
        // instead of 10 is a different cart and is shown, which ends the suppression.
        const int settled = display->commands().size();
        posWait(driver->showDqr222Cart(cart("Tea")));
        posWait(driver->waitForDisplayWrites());
        QCOMPARE(display->commands().size(), settled);
        posWait(driver->showDqr222Cart(cart("Tea", 11)));
        QTRY_VERIFY(display->texts().last().contains(QLatin1String("\"pricePerUnit\":11.0")));
    }

    void aFailedResultOnlyForTheOrderOnScreen()
    {
        QVERIFY(posWait(driver->showDqr222PaymentQr("F-6", upi, 60, std::nullopt, 10)));
        const int mark = display->commands().size();
        // A late result for some other order must not replace the QR on screen, so no command may
        // follow.
        posWait(driver->showDqr222PaymentFailed("other"));
        posWait(driver->waitForDisplayWrites());
        QCOMPARE(display->commands().size(), mark);
        posWait(driver->showDqr222PaymentFailed("F-6"));
        QTRY_VERIFY(display->count(QStringLiteral("DisplayFailQRCodeScreen**KOVRA**F-6")) == 1);
    }

    void soundOffStripsTheSoundCommands()
    {
        // Must be done before the home screen is asked for. The full list is compared there, so
        // the welcome sound has to be missing as well as the volume commands.
        posWait(CustomerVoiceService::instance().setEnabled(false));
        posWait(driver->showDqr222HomeIfIdle());
        QCOMPARE(display->texts(), QStringList({"settimer**5", "startrotation"}));
        display->clear();
        posWait(driver->showDqr222PaymentSuccess("G-7", QDateTime::currentDateTime()));
        // The list was just cleared, and last() must not be called on an empty list, so emptiness
        // is tested first.
        QTRY_VERIFY(!display->texts().isEmpty() && display->texts().last() == QStringLiteral("startrotation"));
        QVERIFY(!display->texts().contains(QStringLiteral("audioon")));
        QVERIFY(!display->texts().contains(QStringLiteral("setvolume**18")));
    }

    void statusFollowsThePort()
    {
        UsbDisplayStatus status = posWait(driver->getDqr222DisplayStatus());
        QVERIFY(status.connected);
        QCOMPARE(status.port, display->port());
        QCOMPARE(status.message, "DQR-222 customer display connected on " + display->port() + ".");
        QCOMPARE(driver->knownPort(), display->port());
        // The status brings the ready screen, with its welcome sound.
        QTRY_VERIFY(display->texts().contains(QStringLiteral("startrotation")));
        QVERIFY(display->texts().contains(QStringLiteral("play**welcome.mp3")));
        // Lets the ready screen finish before the display disappears, so that its writes do not
        // mix with the next status.
        posWait(driver->waitForDisplayWrites());

        attached = false;
        status = posWait(driver->getDqr222DisplayStatus());
        QVERIFY(!status.connected);
        QCOMPARE(status.message, QStringLiteral("DQR-222 customer display is disconnected."));
        QVERIFY(!driver->knownPort());

        // Back again: the welcome sound plays again.
        attached = true;
        display->clear();
        posWait(driver->getDqr222DisplayStatus());
        QTRY_VERIFY(display->texts().contains(QStringLiteral("play**welcome.mp3")));
    }

    void aDestroyedDriverRunsNothingItQueued()
    {
        // The first write is under way when the driver goes (a port change,
        // the app's exit); what waits behind it must not reach into the driver.
        const int g = driver->displayGeneration();
        // Three pieces of work are queued behind one another and none is waited for until the
        // driver is gone. The display stays alive, so it can still show what was sent.
        auto first = driver->queueCommandWrite(display->port(), {QStringLiteral("stoprotation")}, g);
        auto second = driver->queueCommandWrite(display->port(), {QStringLiteral("startrotation")}, g);
        bool ran = false;
        std::function<QCoro::Task<void>()> operation = [&ran]() -> QCoro::Task<void> {
            ran = true;
            co_return;
        };
        auto third = driver->queueDqr222Operation(std::move(operation));
        driver.reset();

        try {
            posWait(std::move(first));
        } catch (const std::exception &) {
            // the link closed under it
        }
        // Stands outside any try block: the second write has to end quietly, without an exception
        // and without sending. The third, a queued operation, has to fail with PosStateError.
        posWait(std::move(second));
        try {
            posWait(std::move(third));
            QFAIL("work queued behind a destroyed driver ran");
        } catch (const PosStateError &) {
        }
        QVERIFY(!ran);
        QTest::qWait(100); // nothing may be sent: only time passes
        QVERIFY(!display->texts().contains(QStringLiteral("startrotation")));
    }
};

// The .moc include that follows is needed because a Q_OBJECT class is defined in this .cpp and not
// in a header.
QTEST_MAIN(TestDqr222Driver)
#include "tst_dqr222_driver.moc"
