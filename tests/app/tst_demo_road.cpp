// The README's walk-through against the demo server, through the whole
// application object: every request the app makes on the way, and while the
// register then stands ready, has a scripted answer.
#include <QtTest>

#include <memory>

#include "screens/lock_screen_state.h"
#include "support/demo_app_rig.h"
#include "support/preference_sandbox.h"
#include "theme/pos_qml_setup.h"

class TestDemoRoad : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;

private slots:
    void initTestCase() { posUseMaterialStyle(); }

    void readmeRoadIsFullyScripted_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("picksBranch");
        QTest::addColumn<QString>("pin");
        QTest::newRow("manager, two branches") << QStringLiteral("manager@kovra-demo.test") << true
                                               << QStringLiteral("123456");
        QTest::newRow("cashier, one branch") << QStringLiteral("cashier@kovra-demo.test") << false
                                             << QStringLiteral("246802");
    }
    void readmeRoadIsFullyScripted()
    {
        QFETCH(QString, email);
        QFETCH(bool, picksBranch);
        QFETCH(QString, pin);
        QVERIFY(preferences.renew());
        DemoAppRig app;
        QVERIFY(app.start());
        PosController &c = app.controller();
        // A new device opens on the sign-in screen with the built-in address.
        app.saveDemoServer();
        QCOMPARE(c.phase(), PosAppPhase::login);

        posWait(app.login.signIn(email, QStringLiteral("demo1234")));
        QVERIFY2(!c.errorMessage(), qPrintable(c.errorMessage().value_or(QString())));
        QCOMPARE(c.phase(), PosAppPhase::modePicker);
        posWait(c.selectWorkMode(PosWorkMode::register_));
        if (picksBranch) {
            QTRY_COMPARE(c.phase(), PosAppPhase::contextPicker);
            posWait(c.selectBranch(1));
        }
        QTRY_COMPARE(c.phase(), PosAppPhase::terminalPicker);
        QVERIFY(c.bootstrap());
        const QList<PosTerminalInfo> terminals = c.bootstrap()->posTerminals;
        const auto counter = std::find_if(terminals.begin(), terminals.end(),
                                          [](const PosTerminalInfo &t) { return t.name == u"Front counter"; });
        QVERIFY(counter != terminals.end());
        posWait(c.selectTerminal(*counter));
        QTRY_COMPARE(c.phase(), PosAppPhase::ready);
        // What the register asks for by itself once it stands ready.
        QTest::qWait(2500);

        // The lock screen's pad takes the PIN the demo prints.
        QCOMPARE(pin.size(), LockScreenState::pinLength);
        posWait(app.root->connectivity()->checkConnectivity());
        c.lockSession();
        QTRY_COMPARE(c.phase(), PosAppPhase::locked);
        const bool unlocked = posWait(c.unlockWithPin(pin));
        QVERIFY2(unlocked, qPrintable(c.errorMessage().value_or(QStringLiteral("no message"))));
        QTRY_COMPARE(c.phase(), PosAppPhase::ready);

        // scripts/demo run again: a new demo server on the kept sessions and a
        // new app, which opens signed in.
        app.root.reset();
        const quint16 port = app.demo.port();
        app.demo.close();
        DemoBranch again;
        again.restoreSessions(app.demo.sessions());
        QVERIFY(again.listen(port));
        app.root = std::make_unique<BrevanoPosApp>();
        app.root->start();
        QTRY_COMPARE(app.controller().phase(), PosAppPhase::ready);
        QTest::qWait(1500);
        app.root.reset();
        BrevanoPosApp::drainDatabase(std::chrono::seconds(5));
        PosDatabase::setInstance(nullptr);
        SecretStore::setShared(nullptr);

        const QStringList unscripted = app.demo.unscriptedRequests() + again.unscriptedRequests();
        QVERIFY2(unscripted.isEmpty(), qPrintable(unscripted.join(u'\n')));
    }
};

QTEST_MAIN(TestDemoRoad)
#include "tst_demo_road.moc"
