/*
 * Runs a sale through the register controller and checks what arrives at a paired phone and on the
 * USB side. Cart changes reach the installed broker through the controller, while the tests make
 * the payment calls on the broker themselves. One test records the calls at the USB dispatcher;
 * the other lets them run through the drivers and reads back the commands the scripted display
 * received. The broker is process-wide, so each test installs its own after constructing the Rig,
 * which sets one too, and hands the rig's back at the end.
 */
#include <QtTest>

#include "pos_controller_fixture.h"
#include "pos_controller_sale_helpers.h"
#include "services/customer_display/customer_display_usb_dispatcher.h"
#include "services/customer_display/customer_voice_service.h"
#include "services/customer_display/dq11_driver.h"
#include "services/customer_display/dq11_frames.h"
#include "services/customer_display/dqr222_commands.h"
#include "services/customer_display/dqr222_driver.h"
#include "services/customer_display/live_customer_display_broker.h"
#include "services/customer_display/usb_display_dispatcher.h"
#include "support/display_lan_rig.h"
#include "support/preference_sandbox.h"
#include "support/pty_display.h"
#include "support/recording_usb_display_dispatcher.h"

using namespace ctl_fixture;
using namespace sale_fixture;

namespace {

// The serial side as the app builds it (adapter, USB dispatcher, both drivers),
// with a DQR-222 on a pseudo-terminal and no DQ11 attached; pauses at a twentieth.
struct PtyUsbDisplays
{
    // Declaration order matters here: the drivers use the display and the frames, and the
    // dispatcher uses the drivers, so each is destroyed before what it relies on.
    ScriptedDqr222 dqr222Display;
    Dq11Frames frames;
    std::unique_ptr<Dq11Driver> dq11;
    std::unique_ptr<Dqr222Driver> dqr222;
    std::unique_ptr<UsbDisplayDispatcher> dispatcher;
    // The broker shares this pointer, but the adapter is built on the dispatcher above, so the
    // broker has to be destroyed before this struct.
    std::shared_ptr<SerialUsbDisplayDispatcher> adapter;

    // The options keep the address of `frames` and a lambda holding `this`, so the object has to
    // stay where it was built.
    PtyUsbDisplays()
    {
        frames.setCompanyLogoCandidatesForTesting({});
        Dq11DriverOptions dq11Options;
        dq11Options.timeScale = 0.05;
        dq11Options.frames = &frames;
        // Finding no port is how the DQ11 counts as not attached.
        dq11Options.discover = []() -> std::optional<QString> { return std::nullopt; };
        dq11Options.speak = [](QString) -> QCoro::Task<void> { co_return; };
        dq11 = std::make_unique<Dq11Driver>(dq11Options);
        Dqr222DriverOptions dqr222Options;
        // Serial timing and driver pauses are separate options, so both are scaled. At 0.05 a
        // pause of one second takes 50 ms.
        dqr222Options.serial = Dqr222SerialTiming().scaled(0.05);
        dqr222Options.timeScale = 0.05;
        dqr222Options.discover = [this]() -> std::optional<QString> { return dqr222Display.port(); };
        dqr222 = std::make_unique<Dqr222Driver>(dqr222Options);
        dispatcher = std::make_unique<UsbDisplayDispatcher>(*dq11, *dqr222);
        dispatcher->setStartupPauseForTesting(std::chrono::milliseconds(10));
        adapter = std::make_shared<SerialUsbDisplayDispatcher>(*dispatcher);
    }

    // The commands that reached the display since `from`, starting with `prefix`.
    QStringList sent(const QString &prefix, int from = 0) const
    {
        // `from` indexes the display's full list of texts, not the filtered result. A test saves
        // texts().size() as a mark and passes it later: with 12 texts so far the scan starts at
        // index 12, the next one to arrive.
        QStringList found;
        const QStringList texts = dqr222Display.texts();
        for (int i = from; i < texts.size(); ++i) {
            if (texts.at(i).startsWith(prefix))
                found.append(texts.at(i));
        }
        return found;
    }
};

} // namespace

// The register controller feeding the real broker: a paired phone over TLS
// on loopback, and the USB side either recorded at the dispatcher's door or
// the real serial stack down to a DQR-222 on a pseudo-terminal.
class TestCustomerDisplayEndToEnd : public QObject
{
    Q_OBJECT

    PreferenceSandbox sandbox;

private slots:
    void init()
    {
        QVERIFY(sandbox.renew());
        // The voice service is a singleton that outlives a test, so it is reset before each one
        // and again in cleanup().
        CustomerVoiceService::instance().resetForTesting();
    }
    void cleanup() { CustomerVoiceService::instance().resetForTesting(); }

    void aSaleReachesEveryDisplay();
    void aSaleReachesADqr222OnASerialPort();
};

void TestCustomerDisplayEndToEnd::aSaleReachesEveryDisplay()
{
    // Locals are destroyed in reverse order, so the broker goes before the USB double, the LAN rig
    // and the Rig declared above it.
    Rig rig;
    DisplayLanRig lan;
    DisplayCallLog usbCalls;
    auto usb = std::make_shared<RecordingUsbDisplayDispatcher>(usbCalls);
    LiveCustomerDisplayBroker broker(lan.service.get(), usb);
    CustomerDisplayBroker::setInstance(&broker);

    signInWithMenu(rig);
    // A failed check inside signInWithMenu leaves only that helper, so the test has to stop here
    // itself before it uses the controller.
    if (QTest::currentTestFailed())
        return;
    // Entering the ready phase started the display server and the USB start-up.
    QTRY_VERIFY(lan.service->isRunning());
    QVERIFY(usbCalls.calls.first().startsWith(QLatin1String("usb startup")));
    // Pairing needs the display server running, hence the wait above.
    auto phone = lan.paired(1);
    QVERIFY(phone);

    PosController &ctl = *rig.controller;
    fillCart(ctl);
    // The cart feed may arrive after addToCart returns, so the test waits for it before reading
    // the last cart.
    QTRY_VERIFY(!usb->carts.isEmpty());
    const QJsonArray items = usb->carts.last().value(QStringLiteral("items")).toArray();
    QCOMPARE(items.size(), ctl.cart().size());
    QVERIFY(usb->carts.last().contains(QStringLiteral("total")));

    // As the payment QR sheet calls it.
    CustomerDisplayBroker::instance().showPaymentQr(QStringLiteral("T-7"), QStringLiteral("Spice Route"),
                                                    QStringLiteral("upi://pay?pa=spice@upi&am=50"), 300,
                                                    QStringLiteral("spice@upi"), 50);
    const auto qr = phone->waitFor(QStringLiteral("SHOW_QR"));
    QVERIFY(qr);
    QCOMPARE(qr->value(QStringLiteral("qrData")).toString(), QStringLiteral("upi://pay?pa=spice@upi&am=50"));
    QCOMPARE(qr->value(QStringLiteral("paymentSessionId")).toString(), QStringLiteral("T-7"));
    QVERIFY(usbCalls.calls.contains(QStringLiteral("usb qr T-7 upi://pay?pa=spice@upi&am=50 300 spice@upi 50")));

    // Only the order id is passed in. The amount of 50 checked on the phone below comes from the
    // QR shown earlier for T-7, which the display side has to remember.
    CustomerDisplayBroker::instance().paymentExpired(QStringLiteral("T-7"));
    const auto expired = phone->waitFor(QStringLiteral("PAYMENT_EXPIRED"));
    QVERIFY(expired);
    QCOMPARE(expired->value(QStringLiteral("amount")).toDouble(), 50.0);
    QVERIFY(usbCalls.calls.contains(QStringLiteral("usb expired T-7")));

    CustomerDisplayBroker::instance().showCashPaymentSuccess(QStringLiteral("T-8"), 42.5);
    // Checked without waiting, so the broker has to reach the dispatcher before
    // showCashPaymentSuccess returns.
    QVERIFY(usbCalls.calls.contains(QStringLiteral("usb success T-8 42.5")));
    QTRY_VERIFY(!broker.paymentOnScreen());

    // The cart is emptied only after the payment has left the screen. The serial test below takes
    // the opposite order.
    ctl.clearCart();
    QTRY_VERIFY(usbCalls.calls.contains(QStringLiteral("usb cart 0")));
    const auto idle = phone->waitFor(QStringLiteral("CLEAR"));
    QVERIFY(idle);
    QCOMPARE(idle->value(QStringLiteral("reason")).toString(), QStringLiteral("idle"));
    CustomerDisplayBroker::setInstance(&rig.displays); // the rig's own, for its sign-out
}

void TestCustomerDisplayEndToEnd::aSaleReachesADqr222OnASerialPort()
{
    Rig rig;
    DisplayLanRig lan;
    PtyUsbDisplays usb;
    // Without a working pseudo-terminal, discovery would have no usable port to offer.
    QVERIFY(usb.dqr222Display.isValid());
    LiveCustomerDisplayBroker broker(lan.service.get(), usb.adapter);
    CustomerDisplayBroker::setInstance(&broker);

    signInWithMenu(rig);
    if (QTest::currentTestFailed())
        return;
    QTRY_VERIFY(lan.service->isRunning());
    auto phone = lan.paired(1);
    QVERIFY(phone);

    // The cart reaches the display as a bill with its lines and total.
    PosController &ctl = *rig.controller;
    fillCart(ctl);
    // fillCart adds the Lassi second, so a bill that names it was sent after both lines were in
    // the cart. An earlier bill may hold the Biryani alone. The limit is 20 seconds, above QTest's
    // default of five, because the bill has to pass through the serial exchange.
    QTRY_VERIFY_WITH_TIMEOUT(!usb.sent(dqr222_commands::billPrefix).isEmpty()
                                 && usb.sent(dqr222_commands::billPrefix).last().contains(QLatin1String("Lassi")),
                             20000);
    const QString billText = usb.sent(dqr222_commands::billPrefix).last();
    // The JSON follows the prefix directly. Text that does not parse gives an empty object, which
    // then fails the item count below.
    const QJsonObject bill =
        QJsonDocument::fromJson(billText.mid(dqr222_commands::billPrefix.size()).toUtf8()).object();
    QCOMPARE(bill.value(QStringLiteral("items")).toArray().size(), ctl.cart().size());
    QCOMPARE(bill.value(QStringLiteral("totals")).toObject().value(QStringLiteral("totalAmount")).toDouble(),
             ctl.cartTotal());
    QCOMPARE(bill.value(QStringLiteral("storeInfo")).toObject().value(QStringLiteral("storeName")).toString(),
             QStringLiteral("Spice Route"));

    // As the payment QR sheet calls it: the phone and the display both show the QR.
    int mark = int(usb.dqr222Display.texts().size());
    CustomerDisplayBroker::instance().showPaymentQr(QStringLiteral("T-7"), QStringLiteral("Spice Route"),
                                                    QStringLiteral("upi://pay?pa=spice@upi&am=50"), 300,
                                                    QStringLiteral("spice@upi"), 50);
    const auto qr = phone->waitFor(QStringLiteral("SHOW_QR"));
    QVERIFY(qr);
    QCOMPARE(qr->value(QStringLiteral("qrData")).toString(), QStringLiteral("upi://pay?pa=spice@upi&am=50"));
    // Comparing the whole list also requires that exactly one payment command was sent since the
    // mark. Its fields are the QR data, the amount and the payee; the 300 and the store name
    // passed above are not in it.
    QTRY_COMPARE_WITH_TIMEOUT(usb.sent(dqr222_commands::paymentPrefix, mark),
                              QStringList{QStringLiteral("DisplayQRCodeScreen**upi://pay?pa=spice@upi&am=50**50**spice@upi")},
                              20000);

    // Expiry: the phone's expired screen and the display's fail screen for this order.
    mark = int(usb.dqr222Display.texts().size());
    CustomerDisplayBroker::instance().paymentExpired(QStringLiteral("T-7"));
    const auto expired = phone->waitFor(QStringLiteral("PAYMENT_EXPIRED"));
    QVERIFY(expired);
    QCOMPARE(expired->value(QStringLiteral("amount")).toDouble(), 50.0);
    // The closing ** ends the order id, so a command for T-70 would not match T-7.
    QTRY_VERIFY_WITH_TIMEOUT(!usb.sent(dqr222_commands::failScreen + QStringLiteral("**KOVRA**T-7**"), mark).isEmpty(),
                             20000);
    // An expired payment must not also have shown as paid; the mark leaves out anything sent
    // before the expiry.
    QVERIFY(usb.sent(dqr222_commands::successScreen, mark).isEmpty());

    // A cash sale as the register settles it: the cart empties, then the cash
    // is reported. The success screen comes first, the idle slides after it.
    mark = int(usb.dqr222Display.texts().size());
    // Emptying the cart is what leads to the idle slides, and the payment is reported straight
    // after it, so this checks that the success screen still wins.
    ctl.clearCart();
    CustomerDisplayBroker::instance().showCashPaymentSuccess(QStringLiteral("T-8"), 42.5);
    const QString success = dqr222_commands::successScreen + QStringLiteral("**KOVRA**T-8**");
    QTRY_VERIFY_WITH_TIMEOUT(!usb.sent(success, mark).isEmpty(), 20000);
    QTRY_VERIFY(!broker.paymentOnScreen());
    QTRY_VERIFY_WITH_TIMEOUT(!usb.sent(QStringLiteral("startrotation"), mark).isEmpty(), 20000);
    const QStringList after = usb.dqr222Display.texts().mid(mark);
    // The wait above has already seen the success command, so the search finds it and the
    // difference is its index in `after`.
    const qsizetype successAt = std::find_if(after.begin(), after.end(),
                                             [&](const QString &t) { return t.startsWith(success); }) - after.begin();
    // indexOf gives the first rotation command, so a single one ahead of the success screen fails
    // the test: success at 0 and rotation at 3 pass, the reverse does not.
    QCOMPARE(after.indexOf(QStringLiteral("startrotation")) > successAt, true);
    QVERIFY(usb.sent(dqr222_commands::failScreen, mark).isEmpty());

    // Shut down while the display still answers.
    CustomerDisplayBroker::setInstance(&rig.displays);
    // Waits for pending writes while the pseudo-terminal still exists, since `usb` is destroyed
    // when the test returns. The rig's broker is put back first so that later controller calls go
    // there and add no new writes.
    posWait(usb.dqr222->waitForDisplayWrites());
}

// Runs under a QCoreApplication, so no window system is needed. The .moc include below is required
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCustomerDisplayEndToEnd)
#include "tst_customer_display_e2e.moc"
