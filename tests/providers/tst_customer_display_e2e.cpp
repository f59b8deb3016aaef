#include <QtTest>

#include "pos_controller_fixture.h"
#include "pos_controller_sale_helpers.h"
#include "services/customer_display/live_customer_display_broker.h"
#include "support/display_lan_rig.h"
#include "support/recording_usb_display_dispatcher.h"

using namespace ctl_fixture;
using namespace sale_fixture;

// The register controller feeding the real broker: a paired phone over TLS
// on loopback, and the USB side recorded at the dispatcher's door.
class TestCustomerDisplayEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void aSaleReachesEveryDisplay();
};

void TestCustomerDisplayEndToEnd::aSaleReachesEveryDisplay()
{
    Rig rig;
    DisplayLanRig lan;
    DisplayCallLog usbCalls;
    auto usb = std::make_shared<RecordingUsbDisplayDispatcher>(usbCalls);
    LiveCustomerDisplayBroker broker(lan.service.get(), usb);
    CustomerDisplayBroker::setInstance(&broker);

    signInWithMenu(rig);
    if (QTest::currentTestFailed())
        return;
    // Entering the ready phase started the display server and the USB start-up.
    QTRY_VERIFY(lan.service->isRunning());
    QVERIFY(usbCalls.calls.first().startsWith(QLatin1String("usb startup")));
    auto phone = lan.paired(1);
    QVERIFY(phone);

    PosController &ctl = *rig.controller;
    fillCart(ctl);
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

    CustomerDisplayBroker::instance().paymentExpired(QStringLiteral("T-7"));
    const auto expired = phone->waitFor(QStringLiteral("PAYMENT_EXPIRED"));
    QVERIFY(expired);
    QCOMPARE(expired->value(QStringLiteral("amount")).toDouble(), 50.0);
    QVERIFY(usbCalls.calls.contains(QStringLiteral("usb expired T-7")));

    CustomerDisplayBroker::instance().showCashPaymentSuccess(QStringLiteral("T-8"), 42.5);
    QVERIFY(usbCalls.calls.contains(QStringLiteral("usb success T-8 42.5")));
    QTRY_VERIFY(!broker.paymentOnScreen());

    ctl.clearCart();
    QTRY_VERIFY(usbCalls.calls.contains(QStringLiteral("usb cart 0")));
    const auto idle = phone->waitFor(QStringLiteral("CLEAR"));
    QVERIFY(idle);
    QCOMPARE(idle->value(QStringLiteral("reason")).toString(), QStringLiteral("idle"));
    CustomerDisplayBroker::setInstance(&rig.displays); // the rig's own, for its sign-out
}

QTEST_GUILESS_MAIN(TestCustomerDisplayEndToEnd)
#include "tst_customer_display_e2e.moc"
