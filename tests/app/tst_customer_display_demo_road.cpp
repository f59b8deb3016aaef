// The README's customer display step against the demo: the app finds the
// DQR-222 the demo plays on a pseudo-terminal through "KOVRA_DQR222_PORT", and
// More -> "Customer display" shows it connected with its port. Every request
// the app makes on the way has a scripted answer.
#include <QtTest>

#include "screens/register/more/pos_register_actions.h"
#include "support/demo_app_rig.h"
#include "support/preference_sandbox.h"
#include "support/pty_display.h"
#include "theme/pos_qml_setup.h"
#include "utils/formatting.h"

class TestCustomerDisplayDemoRoad : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;

private slots:
    void initTestCase() { posUseMaterialStyle(); }

    void theDialogShowsTheDemoDisplayConnected()
    {
        QVERIFY(preferences.renew());
        ScriptedDqr222 display;
        QVERIFY(display.isValid());
        qputenv("KOVRA_DQR222_PORT", display.port().toLocal8Bit());

        DemoAppRig app;
        QVERIFY(app.start());
        PosController &c = app.controller();
        app.saveDemoServer();
        // The display settings are the manager's.
        posWait(app.login.signIn(QStringLiteral("manager@kovra-demo.test"), QStringLiteral("demo1234")));
        QCOMPARE(c.phase(), PosAppPhase::modePicker);
        posWait(c.selectWorkMode(PosWorkMode::register_));
        QTRY_COMPARE(c.phase(), PosAppPhase::contextPicker);
        posWait(c.selectBranch(1));
        QTRY_COMPARE(c.phase(), PosAppPhase::terminalPicker);
        posWait(c.selectTerminal(c.bootstrap()->posTerminals.first()));
        QTRY_COMPARE(c.phase(), PosAppPhase::ready);

        QList<QVariantMap> opened;
        PosRegisterOpeners openers = PosRegisterOpeners::standard(PosRegisterSettingsObjects{});
        openers.open = [&opened](QString name, QVariantMap args) -> QCoro::Task<void> {
            if (name == u"customer_display_status")
                opened << args;
            co_return;
        };
        PosRegisterActions actions;
        actions.setOpeners(openers);
        actions.setController(&c);
        actions.settingsPanelAction(QStringLiteral("customer_display"));
        QTRY_COMPARE_WITH_TIMEOUT(opened.size(), 1, 10000);
        const QVariantMap dialog = opened.first();
        QCOMPARE(dialog.value("connected").toBool(), true);
        QCOMPARE(dialog.value("statusText").toString(), QStringLiteral("Connected"));
        // The port kept whole where the dialog wraps its message.
        QCOMPARE(dialog.value("message").toString(),
                 keepPathsWhole("DQR-222 customer display connected on " + display.port() + "."));
        QCOMPARE(dialog.value("port").toString(), display.port());
        QCOMPARE(dialog.value("device").toString(), QStringLiteral("DQR222"));

        // The status check put the display on its ready screen.
        QTRY_VERIFY_WITH_TIMEOUT(display.texts().contains(QStringLiteral("startrotation")), 20000);
        QVERIFY(display.texts().contains(QStringLiteral("play**welcome.mp3")));

        app.root.reset();
        BrevanoPosApp::drainDatabase(std::chrono::seconds(5));
        PosDatabase::setInstance(nullptr);
        SecretStore::setShared(nullptr);
        qunsetenv("KOVRA_DQR222_PORT");
        const QStringList unscripted = app.demo.unscriptedRequests();
        QVERIFY2(unscripted.isEmpty(), qPrintable(unscripted.join(u'\n')));
    }
};

QTEST_MAIN(TestCustomerDisplayDemoRoad)
#include "tst_customer_display_demo_road.moc"
