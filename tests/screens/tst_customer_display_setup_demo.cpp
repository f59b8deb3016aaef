// The README's walk to "QR display pairing" against the demo server, through
// the whole application object.
#include <QtTest>

#include "screens/customer_display/customer_display_setup_page_state.h"
#include "support/demo_app_rig.h"
#include "support/preference_sandbox.h"
#include "theme/pos_qml_setup.h"

class TestCustomerDisplaySetupDemo : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;

private slots:
    void initTestCase() { posUseMaterialStyle(); }

    void pairingPageShowsItsQrAndAddress()
    {
        QVERIFY(preferences.renew());
        DemoAppRig app;
        QVERIFY(app.start());
        app.enterRegister();
        if (QTest::currentTestFailed())
            return;

        // The register's broker started the display server on entering ready.
        QTRY_VERIFY(app.displays.service.isRunning());
        CustomerDisplaySetupPageState page(&CustomerDisplayLanService::instance());
        page.start();
        QTRY_COMPARE(page.scanArea(), QStringLiteral("qr"));
        QCOMPARE(page.connectionTitle(), QStringLiteral("Ready to Pair"));
        QCOMPARE(page.ipAddressText(), QStringLiteral("127.0.0.1"));
        QCOMPARE(page.devicesHeader(), QStringLiteral("Connected Devices (0)"));

        const QStringList unscripted = app.stopAndListUnscripted();
        QVERIFY2(unscripted.isEmpty(), qPrintable(unscripted.join(u'\n')));
    }
};

QTEST_MAIN(TestCustomerDisplaySetupDemo)
#include "tst_customer_display_setup_demo.moc"
