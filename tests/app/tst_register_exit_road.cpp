// The register chosen before "Exit POS?" is the register of the next start:
// the whole application in a window on the demo server, signed in, a
// register tapped on the picker, the window closed through the question and
// the run ended as the program ends it.
#include <QtTest>

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSettings>

#include <memory>

#include "app/brevano_pos_app.h"
#include "app/window_close_guard.h"
#include "demo_server/demo_branch.h"
#include "screens/customer_display/customer_display_pages.h"
#include "services/offline/pos_database.h"
#include "services/pos_storage.h"
#include "services/pos_terminal_storage.h"
#include "support/display_lan_rig.h"
#include "support/in_memory_secret_store.h"
#include "support/pos_wait.h"
#include "support/preference_sandbox.h"
#include "support/quick_items.h"
#include "theme/pos_qml_setup.h"
#include "widgets/pos_overlay_presenter.h"

namespace {

constexpr int longWait = 60000;

} // namespace

class TestRegisterExitRoad : public QObject
{
    Q_OBJECT

    InstalledLoopbackDisplays displays;
    PreferenceSandbox preferences;
    QTemporaryDir dir;
    std::unique_ptr<DemoBranch> demo;
    std::unique_ptr<PosDatabase> database;
    std::unique_ptr<BrevanoPosApp> root;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickView> view;
    bool exited = false;

    PosController &c() { return *root->posController(); }

    // As the program starts: the application object, then its window.
    void startRun()
    {
        exited = false;
        root = std::make_unique<BrevanoPosApp>();
        root->start();
        engine = std::make_unique<QQmlEngine>();
        installPosQml(*engine);
        root->publish(*engine);
        view = std::make_unique<QQuickView>(engine.get(), nullptr);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(1366, 768);
        view->setSource(QUrl(QStringLiteral("qrc:/app/PosAppShell.qml")));
        QVERIFY2(view->status() == QQuickView::Ready, qPrintable(view->errors().value(0).toString()));
        root->installCloseGuard(view.get());
        root->windowCloseGuard()->setExit([this](int) { exited = true; });
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }

    // As the program ends once its event loop returned.
    void endRun()
    {
        view.reset();
        engine.reset();
        if (root)
            root->dispose();
        BrevanoPosApp::drainDatabase(std::chrono::seconds(5));
        root.reset();
        // Whatever was still queued runs now, as it would while the process ends.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void tap(const char *name)
    {
        QQuickItem *item = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((item = findVisibleItem(view->contentItem(), QLatin1String(name))), longWait);
        QVERIFY(atRest(view->contentItem())); // an entrance
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, centre.toPoint());
    }

private slots:
    void initTestCase() { posUseMaterialStyle(); }

    void init()
    {
        QVERIFY(preferences.renew());
        SecretStore::setShared(std::make_shared<InMemorySecretStore>());
        database = std::make_unique<PosDatabase>(dir.filePath(QStringLiteral("pos.db")));
        PosDatabase::setInstance(database.get());
        demo = std::make_unique<DemoBranch>();
        QVERIFY(demo->listen(0));
        PosStorage::openPreferences()->setValue(PosStorage::serverUrlKey, demo->url());
    }

    void cleanup()
    {
        endRun();
        demo.reset();
        PosDatabase::setInstance(nullptr);
        database.reset();
        SecretStore::setShared(nullptr);
    }

    void theRegisterChosenBeforeExitIsKept()
    {
        startRun();
        QTRY_COMPARE_WITH_TIMEOUT(c().phase(), PosAppPhase::login, longWait);
        posWait(c().login(QStringLiteral("cashier@kovra-demo.test"), QStringLiteral("demo1234")));
        QVERIFY2(!c().errorMessage(), qPrintable(c().errorMessage().value_or(QString())));
        posWait(c().selectWorkMode(PosWorkMode::register_));
        QTRY_COMPARE_WITH_TIMEOUT(c().phase(), PosAppPhase::terminalPicker, longWait);
        const qint64 branchId = c().session()->branchId;
        // The second register ("Bar"): the first would also be a fallback.
        const PosTerminalInfo bar = c().bootstrap()->posTerminals.at(1);
        tap("terminalRow1");
        QTRY_COMPARE_WITH_TIMEOUT(c().phase(), PosAppPhase::ready, longWait);
        QCOMPARE(c().terminalCode(), std::optional<QString>(bar.code));

        QVERIFY(!view->close());
        tap("footerConfirm");
        QTRY_VERIFY_WITH_TIMEOUT(exited, longWait);
        endRun();
        QCOMPARE(PosTerminalStorage::readTerminalCode(branchId), std::optional<QString>(bar.code));

        startRun();
        QTRY_COMPARE_WITH_TIMEOUT(c().phase(), PosAppPhase::ready, longWait);
        QCOMPARE(c().terminalCode(), std::optional<QString>(bar.code));
    }

    // With a PIN set, a page for guests counts as locked: its setup needs the
    // PIN, closing the window from it asks for the PIN before the question,
    // and a run that ends under it starts on the lock screen.
    void aGuestPageCountsAsLocked()
    {
        startRun();
        QTRY_COMPARE_WITH_TIMEOUT(c().phase(), PosAppPhase::login, longWait);
        posWait(c().login(QStringLiteral("cashier@kovra-demo.test"), QStringLiteral("demo1234")));
        posWait(c().selectWorkMode(PosWorkMode::register_));
        QTRY_COMPARE_WITH_TIMEOUT(c().phase(), PosAppPhase::terminalPicker, longWait);
        posWait(c().selectTerminal(c().bootstrap()->posTerminals.first()));
        QTRY_COMPARE_WITH_TIMEOUT(c().phase(), PosAppPhase::ready, longWait);
        QVERIFY(c().hasPosPin());

        QCoro::Task<void> board = CustomerDisplayPage::open(&c());
        QQuickItem *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = findVisibleItem(view->contentItem(), QStringLiteral("customerDisplayPage"))),
                                 longWait);
        QVERIFY(PosStorage().getRegisterLocked()); // a run killed now starts locked

        // Display setup asks for the PIN; a wrong one keeps the sheet shut.
        QMetaObject::invokeMethod(page, "openSetup");
        const auto enterPin = [this](const QString &pin) {
            QQuickItem *field = nullptr;
            QTRY_VERIFY((field = findVisibleItem(view->contentItem(), QStringLiteral("setupPinField"))));
            field->setProperty("text", pin);
            tap("setupPinContinue");
        };
        enterPin(QStringLiteral("111111"));
        QQuickItem *refusal = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((refusal = findVisibleItem(view->contentItem(), QStringLiteral("setupPinError"))),
                                 longWait);
        QVERIFY(!refusal->property("text").toString().isEmpty());
        QVERIFY(!findVisibleItem(view->contentItem(), QStringLiteral("slugField")));
        enterPin(QStringLiteral("246802"));
        QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(view->contentItem(), QStringLiteral("slugField")), longWait);

        // The window's close: the board leaves, the lock screen shows, no question yet.
        QVERIFY(!view->close());
        posWait(std::move(board));
        QCOMPARE(c().phase(), PosAppPhase::locked);
        QTest::qWait(300); // a question may not come: only time passes
        QVERIFY(!findVisibleItem(view->contentItem(), QStringLiteral("footerConfirm")));
        QVERIFY(!exited);
        QVERIFY(posWait(c().unlockWithPin(QStringLiteral("246802"))));
        tap("footerConfirm");
        QTRY_VERIFY_WITH_TIMEOUT(exited, longWait);
        endRun();

        // Unlocked when it ended: the next run opens the register; one that
        // ends under the cart display opens locked.
        startRun();
        QTRY_COMPARE_WITH_TIMEOUT(c().phase(), PosAppPhase::ready, longWait);
        QCoro::Task<void> cart = CustomerCartDisplayPage::open(&c(), c().session()->branchId, c().terminalCode());
        QTRY_VERIFY_WITH_TIMEOUT(findVisibleItem(view->contentItem(), QStringLiteral("customerCartDisplayPage")),
                                 longWait);
        QCOMPARE(c().phase(), PosAppPhase::ready);
        QVERIFY(PosStorage().getRegisterLocked());
        endRun();
        startRun();
        QTRY_COMPARE_WITH_TIMEOUT(c().phase(), PosAppPhase::locked, longWait);
    }
};

QTEST_MAIN(TestRegisterExitRoad)
#include "tst_register_exit_road.moc"
