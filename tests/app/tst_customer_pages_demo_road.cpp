// The README's walk to the token display, the cart display and DQR images
// against the demo: the register's cart comes back on the mirror through the
// demo's display-sync endpoint, a placed order shows on the board, and the
// media page reads the demo's pseudo-terminal DQR-222. Every request the app
// makes on the way has a scripted answer.
#include <QtTest>

#include "demo_server/demo_customer_display.h"
#include "screens/customer_display/cart_mirror_page_state.h"
#include "screens/customer_display/customer_display_pages.h"
#include "screens/customer_display/dqr222_advertisement_page_state.h"
#include "screens/customer_display/order_board_page_state.h"
#include "screens/register/more/pos_register_actions.h"
#include "services/customer_display/customer_voice_service.h"
#include "support/demo_app_rig.h"
#include "support/preference_sandbox.h"
#include "theme/pos_qml_setup.h"

namespace {

// Polls at once until the mirror shows `lines` lines (the register pushes 300 ms after a change).
bool mirrorShows(CartMirrorPageState &mirror, qsizetype lines)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 10000) {
        posWait(mirror.controller().pollNow());
        if (mirror.lines().size() == lines)
            return true;
        QTest::qWait(100); // between polls, until the lines come or the tries are up
    }
    return false;
}

} // namespace

class TestCustomerPagesDemoRoad : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;

private slots:
    void initTestCase() { posUseMaterialStyle(); }

    void theThreePagesFromTheMoreMenu()
    {
        QVERIFY(preferences.renew());
        QTemporaryDir logs;
        DemoCustomerDisplay display(logs.filePath(QStringLiteral("dqr222.log")));
        QVERIFY(display.isValid());
        qputenv("KOVRA_DQR222_PORT", display.port().toLocal8Bit());

        DemoAppRig app;
        QVERIFY(app.start());
        PosController &c = app.controller();
        app.saveDemoServer();
        // The display pages are the manager's.
        posWait(app.login.signIn(QStringLiteral("manager@kovra-demo.test"), QStringLiteral("demo1234")));
        posWait(c.selectWorkMode(PosWorkMode::register_));
        QTRY_COMPARE(c.phase(), PosAppPhase::contextPicker);
        posWait(c.selectBranch(1));
        QTRY_COMPARE(c.phase(), PosAppPhase::terminalPicker);
        posWait(c.selectTerminal(c.bootstrap()->posTerminals.first()));
        QTRY_COMPARE(c.phase(), PosAppPhase::ready);

        QHash<QString, QVariantMap> opened;
        PosRegisterOpeners openers = PosRegisterOpeners::standard(PosRegisterSettingsObjects{});
        openers.open = [&opened](QString name, QVariantMap args) -> QCoro::Task<void> {
            opened.insert(name, args);
            co_return;
        };
        PosRegisterActions actions;
        actions.setOpeners(openers);
        actions.setController(&c);
        for (const QString &key : {QStringLiteral("token_display"), QStringLiteral("cart_display"),
                                  QStringLiteral("dqr_images")})
            posWait(actions.handleMoreAction(key));
        QCOMPARE(opened.size(), 3);
        auto controllerOf = [&](const QString &page) {
            return qobject_cast<PosController *>(opened.value(page).value(QStringLiteral("controller")).value<QObject *>());
        };

        // Cart display: what the register has in its cart, read back from the server.
        const QVariantMap cartArgs = opened.value(QStringLiteral("cart_display_page"));
        CartMirrorPageState mirror(customerDisplayInputs(controllerOf(QStringLiteral("cart_display_page"))),
                                   &CustomerVoiceService::instance(), cartArgs.value("branchId").toLongLong(),
                                   cartArgs.value("terminalCode").toString());
        mirror.start();
        QTRY_VERIFY_WITH_TIMEOUT(!mirror.loading(), 10000);
        QVERIFY2(mirror.errorMessage().isEmpty(), qPrintable(mirror.errorMessage()));
        CartLine line;
        line.item = c.bootstrap()->categories.first().items.first();
        line.quantity = 2;
        c.addToCart(line);
        QVERIFY(mirrorShows(mirror, 1));
        const QVariantMap mirrored = mirror.lines().first().toMap();
        QCOMPARE(mirrored.value("name").toString(), line.item.name);
        QCOMPARE(mirrored.value("quantity").toInt(), 2);
        // The same totals as the register's.
        QVERIFY(c.cartTotalsPreview().computation.total > 0);
        QCOMPARE(mirror.grandTotal(), c.cartTotalsPreview().computation.total);

        // Board: the sale's token is being prepared.
        const PlacedPosOrder sale = posWait(c.submitOrder(true, QStringLiteral("cash"), 1000.0));
        QVERIFY(sale.id > 0);
        OrderBoardPageState board(customerDisplayInputs(controllerOf(QStringLiteral("token_display_page"))),
                                  &CustomerVoiceService::instance());
        board.start();
        QTRY_VERIFY_WITH_TIMEOUT(!board.controller().state().isLoading, 10000);
        QVERIFY2(board.errorMessage().isEmpty(), qPrintable(board.errorMessage()));
        QCOMPARE(board.preparing().size(), 1);
        board.close();

        // The paid sale emptied the cart: the mirror shows no items.
        QVERIFY(mirrorShows(mirror, 0));
        QCOMPARE(mirror.closingLine(), QStringLiteral("Your order will appear here once items are added."));
        mirror.close();

        // DQR images: the demo display's two slides and its welcome sound.
        Dqr222AdvertisementPageState media;
        posWait(media.refreshNow());
        QVERIFY2(!media.statusIsError(), qPrintable(media.statusMessage()));
        QCOMPARE(media.slidesSubtitle(), QStringLiteral("2 slides in the idle rotation"));
        QCOMPARE(media.audioSubtitle(), QStringLiteral("1 sound stored on the display"));
        media.close();

        app.root.reset();
        BrevanoPosApp::drainDatabase(std::chrono::seconds(5));
        PosDatabase::setInstance(nullptr);
        SecretStore::setShared(nullptr);
        qunsetenv("KOVRA_DQR222_PORT");
        const QStringList unscripted = app.demo.unscriptedRequests();
        QVERIFY2(unscripted.isEmpty(), qPrintable(unscripted.join(u'\n')));
    }
};

QTEST_MAIN(TestCustomerPagesDemoRoad)
#include "tst_customer_pages_demo_road.moc"
