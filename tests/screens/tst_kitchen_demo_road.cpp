// scripts/demo's kitchen: the manager picks Kitchen in the mode picker and
// the router shows the kitchen shell with the live board of the demo branch,
// every request of the way answered by the demo server.
#include <QtTest>

#include <memory>

#include "app/brevano_pos_app.h"
#include "demo_server/demo_branch.h"
#include "providers/kitchen_controller.h"
#include "screens/login_form_state.h"
#include "services/offline/pos_database.h"
#include "support/in_memory_secret_store.h"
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
        PosApi::resetProcessStateForTesting();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        SecretStore::setShared(std::make_shared<InMemorySecretStore>());
        PosDatabase database(dir.filePath(QStringLiteral("pos.db")));
        PosDatabase::setInstance(&database);
        DemoBranch demo;
        QVERIFY(demo.listen(0));

        auto root = std::make_unique<BrevanoPosApp>();
        root->start();
        root->publish(*engine);
        PosController &c = *root->posController();
        QTRY_VERIFY(c.phase() == PosAppPhase::login || c.phase() == PosAppPhase::error);
        LoginFormState login;
        login.setController(&c);
        posWait(login.saveServer(login.normalizedAddress(demo.url())));
        posWait(login.signIn(QStringLiteral("manager@kovra-demo.test"), QStringLiteral("demo1234")));
        QCOMPARE(c.phase(), PosAppPhase::modePicker);
        QVERIFY(c.canUseKitchen());
        posWait(c.selectWorkMode(PosWorkMode::kitchen));
        if (c.phase() == PosAppPhase::contextPicker)
            posWait(c.selectBranch(1));
        QTRY_COMPARE(c.phase(), PosAppPhase::ready);

        QVERIFY(load("import \"qrc:/app\"\nPosRootRouterView {}", QSize(1366, 768)));
        QTRY_VERIFY(find(QStringLiteral("kitchenShell")));
        KitchenController *kitchen = root->kitchenController();
        QTRY_VERIFY(kitchen->isRunning());
        QVERIFY2(!kitchen->error(), qPrintable(kitchen->error().value_or(QString())));
        QTRY_VERIFY(find(QStringLiteral("laneColumn_ready")));
        QVERIFY(!find(QStringLiteral("boardError")));
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));

        resetScreens();
        root.reset();
        BrevanoPosApp::drainDatabase(std::chrono::seconds(5));
        PosDatabase::setInstance(nullptr);
        SecretStore::setShared(nullptr);
        QVERIFY2(demo.unscriptedRequests().isEmpty(), qPrintable(demo.unscriptedRequests().join(u'\n')));
    }
};

QTEST_MAIN(TestKitchenDemoRoad)
#include "tst_kitchen_demo_road.moc"
