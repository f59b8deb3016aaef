// scripts/demo's kitchen: the manager picks Kitchen in the mode picker and
// the router shows the kitchen shell with the live board of the demo branch,
// every request of the way answered by the demo server.
#include <QtTest>

#include <memory>

#include "providers/kitchen_controller.h"
#include "support/demo_app_rig.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "support/qml_screen_harness.h"

class TestKitchenDemoRoad : public QObject, public QmlScreenHarness
{
    Q_OBJECT

    PreferenceSandbox preferences;

private slots:
    void initTestCase() { QVERIFY(startQml(this)); }
    void cleanupTestCase() { stopQml(); }

    void kitchenModeShowsTheLiveBoard()
    {
        QVERIFY(preferences.renew());
        DemoAppRig app;
        QVERIFY(app.start());
        app.root->publish(*engine);
        PosController &c = app.controller();
        app.saveDemoServer();
        posWait(app.login.signIn(QStringLiteral("manager@kovra-demo.test"), QStringLiteral("demo1234")));
        QCOMPARE(c.phase(), PosAppPhase::modePicker);
        QVERIFY(c.canUseKitchen());
        posWait(c.selectWorkMode(PosWorkMode::kitchen));
        if (c.phase() == PosAppPhase::contextPicker)
            posWait(c.selectBranch(1));
        QTRY_COMPARE(c.phase(), PosAppPhase::ready);

        QVERIFY(load("import \"qrc:/app\"\nPosRootRouterView {}", QSize(1366, 768)));
        QTRY_VERIFY(find(QStringLiteral("kitchenShell")));
        KitchenController *kitchen = app.root->kitchenController();
        QTRY_VERIFY(kitchen->isRunning());
        QVERIFY2(!kitchen->error(), qPrintable(kitchen->error().value_or(QString())));
        QTRY_VERIFY(find(QStringLiteral("laneColumn_ready")));
        QVERIFY(!find(QStringLiteral("boardError")));
        // The header names the branch and says the board is live...
        QCOMPARE(find(QStringLiteral("kitchenBranch"))->property("text").toString(), QStringLiteral("Main Street"));
        QTRY_COMPARE(find(QStringLiteral("kitchenLiveText"))->property("text").toString(), QStringLiteral("Live"));
        // ...and no longer once the server is gone.
        app.demo.close();
        posWait(kitchen->refresh());
        QTRY_COMPARE(find(QStringLiteral("kitchenLiveText"))->property("text").toString(), QStringLiteral("Offline"));
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));

        resetScreens();
        app.root.reset();
        BrevanoPosApp::drainDatabase(std::chrono::seconds(5));
        PosDatabase::setInstance(nullptr);
        SecretStore::setShared(nullptr);
        QVERIFY2(app.demo.unscriptedRequests().isEmpty(), qPrintable(app.demo.unscriptedRequests().join(u'\n')));
    }
};

QTEST_MAIN(TestKitchenDemoRoad)
#include "tst_kitchen_demo_road.moc"
