// The new-order banner: what it shows of an alert, its auto-close and the
// queue behind it over the real controller, and its QML, which must load
// without warnings and take taps as the register expects.
#include <QtTest>

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "demo_server/demo_branch.h"
#include "staff_alerts_fixture.h"
#include "support/qml_screen_harness.h"
#include "theme/pos_theme.h"
#include "widgets/new_order_alert_banner.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/staff_alert_qml_types.h"

using namespace alerts_fixture;

namespace {

const QDateTime noon(QDate(2024, 5, 1), QTime(12, 0));

WaiterAlert alertOf(WaiterAlertType type, const QString &number, const QString &source, const QString &orderType,
                    int ageSeconds)
{
    WaiterAlert a;
    a.id = QStringLiteral("a1");
    a.type = type;
    a.title = QStringLiteral("Own title");
    a.body = QStringLiteral("Own body");
    a.at = noon.addSecs(-ageSeconds);
    if (!number.isNull())
        a.orderNumber = number;
    if (!source.isNull())
        a.source = source;
    if (!orderType.isNull())
        a.orderType = orderType;
    return a;
}

} // namespace

class TestNewOrderBanner : public QObject, public QmlScreenHarness
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerStaffAlertQmlTypes();
        QVERIFY(startQml(this));
    }
    void cleanupTestCase() { stopQml(); }
    void init()
    {
        resetScreens();
        PosApi::resetProcessStateForTesting();
    }

    void facts_data()
    {
        QTest::addColumn<WaiterAlert>("alert");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("meta");
        QTest::addColumn<QString>("typeLabel");
        QTest::addColumn<QString>("accent");
        QTest::addColumn<QString>("image");
        const auto fresh = WaiterAlertType::newOrder;
        const auto partner = WaiterAlertType::marketplaceOrder;
        QTest::newRow("new order from online, 59 min")
            << alertOf(fresh, " A-7 ", "online", "DELIVERY", 59 * 60) << "New order A-7"
            << "Placed · 59m ago · Online" << "Delivery" << "#059669" << "";
        QTest::newRow("blank number keeps its title; pos adds nothing; 60 min shows the clock")
            << alertOf(fresh, "  ", "pos", "dine-in", 60 * 60) << "Own title" << "Placed · 11:00 AM" << "Dine in"
            << "#059669" << "";
        QTest::newRow("44 s is just now; other types lower-cased as they came")
            << alertOf(fresh, "B-2", QString(), "Take_Away", 44) << "New order B-2" << "Placed · Just now"
            << "take_away" << "#059669" << "";
        QTest::newRow("45 s is 0 minutes")
            << alertOf(fresh, "B-3", "", QString(), 45) << "New order B-3" << "Placed · 0m ago" << ""
            << "#059669" << "";
        QTest::newRow("60 s is one minute")
            << alertOf(fresh, "B-4", "", QString(), 60) << "New order B-4" << "Placed · 1m ago" << ""
            << "#059669" << "";
        QTest::newRow("marketplace swiggy with a blank: brand, picture, label not the raw source")
            << alertOf(partner, "S-1", "Swiggy ", "takeaway", -30) << "Own title" << "Placed · Just now · Swiggy"
            << "Takeaway" << "#fc8019" << "swiggy.png";
        QTest::newRow("marketplace without a source: green, partners label")
            << alertOf(partner, "S-2", QString(), QString(), 0) << "Own title"
            << "Placed · Just now · Delivery partners" << "" << "#059669" << "";
        QTest::newRow("marketplace of another platform: slate, no picture")
            << alertOf(partner, "U-1", "ubereats", QString(), 0) << "Own title" << "Placed · Just now · Ubereats"
            << "" << "#64748b" << "";
    }
    void facts()
    {
        QFETCH(WaiterAlert, alert);
        QFETCH(QString, title);
        QFETCH(QString, meta);
        QFETCH(QString, typeLabel);
        QFETCH(QString, accent);
        QFETCH(QString, image);
        const NewOrderAlertBannerFacts f = NewOrderAlertBannerFacts::of(alert, "USD", noon, false);
        QCOMPARE(f.title, title);
        QCOMPARE(f.metaLine, meta);
        QCOMPARE(f.typeLabel, typeLabel);
        QCOMPARE(f.accent.name(), accent);
        QCOMPARE(f.headerImageFile, image);
    }

    void totalAndToken()
    {
        WaiterAlert a = alertOf(WaiterAlertType::newOrder, "A-1", "web", QString(), 0);
        NewOrderAlertBannerFacts f = NewOrderAlertBannerFacts::of(a, "USD", noon, false);
        QVERIFY(!f.totalText); // an absent total hides the panel
        QVERIFY(f.token.isEmpty());
        a.total = 0;
        a.token = QStringLiteral("  12 ");
        a.externalId = QStringLiteral(" EXT-9 ");
        f = NewOrderAlertBannerFacts::of(a, "INR", noon, false);
        QCOMPARE(f.totalText, std::optional<QString>(QStringLiteral("₹0.00")));
        QCOMPARE(f.token, QStringLiteral("12"));
        QCOMPARE(f.externalId, QStringLiteral("EXT-9"));
    }

    // Three orders arrive at once: each dismissal files one in the inbox and
    // raises the next with the count going down; each closes by itself after
    // its own time, a marketplace one after the longer one.
    void queueDismissalAndAutoClose()
    {
        AlertsRig r;
        NewOrderAlertBannerState state;
        state.setClock([&r] { return r.now; });
        state.setControllerObject(r.ctl);
        QCOMPARE(state.autoCloseMs(), 0);
        QVERIFY(!state.shown());

        r.poll({newOrder(101, "web"), newOrder(102, "zomato"), newOrder(103, "web"), newOrder(104, "web")});
        // The marketplace order goes first and stays longer.
        QVERIFY(state.shown());
        QCOMPARE(state.alertId(), QStringLiteral("new-order-102"));
        QVERIFY(state.marketplace());
        QCOMPARE(state.extraCount(), 3);
        QVERIFY(state.autoCloseRunning());
        QCOMPARE(state.autoCloseMs(), 12000);

        state.dismiss();
        QCOMPARE(state.alertId(), QStringLiteral("new-order-104"));
        QCOMPARE(state.autoCloseMs(), 8000);
        QCOMPARE(state.extraCount(), 2);
        QCOMPARE(r.ctl->waiterAlerts().size(), 1);
        QCOMPARE(r.ctl->waiterAlerts().first().orderId, std::optional<qint64>(102));

        // The rest close by themselves, each with its own full time.
        state.setNewOrderCloseMs(30);
        QList<std::pair<QString, int>> seen; // id, count behind it
        connect(&state, &NewOrderAlertBannerState::changed, this, [&] {
            if (state.shown() && (seen.isEmpty() || seen.last().first != state.alertId())) {
                QCOMPARE(state.autoCloseMs(), 30);
                seen.append({state.alertId(), state.extraCount()});
            }
        });
        state.dismiss();
        QTRY_VERIFY_WITH_TIMEOUT(!state.shown(), 3000);
        QCOMPARE(seen, (QList<std::pair<QString, int>>{{"new-order-103", 1}, {"new-order-101", 0}}));
        QCOMPARE(r.ctl->waiterAlerts().size(), 4);
        QVERIFY(!state.autoCloseRunning());
    }

    // Under the lock screen, and over a guest page (the Cart display a guest
    // reads), the queue waits: no banner, no timer, nothing filed unseen;
    // after unlocking the banners come in turn.
    void lockHoldsTheQueue_data()
    {
        QTest::addColumn<bool>("guestPage");
        QTest::newRow("locked") << false;
        QTest::newRow("a guest page, then the lock it leaves") << true;
    }
    void lockHoldsTheQueue()
    {
        QFETCH(bool, guestPage);
        AlertsRig r;
        NewOrderAlertBannerState state;
        state.setClock([&r] { return r.now; });
        state.setControllerObject(r.ctl);
        if (guestPage)
            r.ctl->openGuestPage();
        else
            r.ctl->lockSession();
        QCOMPARE(r.ctl->isLocked(), !guestPage);
        r.poll({newOrder(101, "web"), newOrder(102, "web")});
        QVERIFY(!state.shown());
        QVERIFY(!state.autoCloseRunning());
        QTest::qWait(50); // no alert may be raised while locked: only time passes
        QCOMPARE(r.ctl->waiterAlerts().size(), 0);
        if (guestPage) {
            r.ctl->closeGuestPage();
            QVERIFY(r.ctl->isLocked());
            QVERIFY(!state.shown());
        }

        r.rig.server.setReply("POST", verifyPinPath, FakeReply::json(200, QJsonObject{{"valid", true}}));
        QVERIFY(posWait(r.ctl->unlockWithPin(QStringLiteral("2468"))));
        QVERIFY(state.shown());
        QCOMPARE(state.alertId(), QStringLiteral("new-order-102"));
        QVERIFY(state.autoCloseRunning());
        state.dismiss();
        QCOMPARE(state.alertId(), QStringLiteral("new-order-101"));
    }

    // The demo server's on-demand marketplace order reaches the register's
    // banner through the real poll, and its dismissal reaches the inbox.
    void demoOrderReachesBannerAndInbox()
    {
        DemoBranch demo;
        QVERIFY(demo.listen(0));
        Rig rig;
        rig.storeServer(demo.url());
        PosControllerTimings timings = fastTimings();
        timings.newOrderPoll = std::chrono::hours(1);
        PosController &c = rig.make(timings);
        posWait(c.initialize());
        posWait(rig.connectivity->checkConnectivity());
        posWait(c.login(QStringLiteral("cashier@kovra-demo.test"), QStringLiteral("demo1234")));
        if (c.phase() == PosAppPhase::modePicker)
            posWait(c.selectWorkMode(PosWorkMode::register_));
        if (c.phase() == PosAppPhase::terminalPicker)
            posWait(c.skipTerminalSelection());
        QTRY_COMPARE(c.phase(), PosAppPhase::ready);
        c.setAlertCuePlayer([](PosController::AlertCue) {});
        posWait(c.refreshNewOrderAlerts()); // the baseline
        NewOrderAlertBannerState state;
        state.setControllerObject(&c);
        QVERIFY(!state.shown());

        QNetworkAccessManager http;
        QNetworkRequest request(QUrl(demo.url() + QStringLiteral("/demo/new-order?source=zomato")));
        QNetworkReply *reply = http.post(request, QByteArray());
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        reply->deleteLater();

        posWait(c.refreshNewOrderAlerts());
        QVERIFY(state.shown());
        QVERIFY(state.marketplace());
        QCOMPARE(state.accent().name(), QStringLiteral("#e23744"));
        QVERIFY(state.metaLine().endsWith(QStringLiteral(" · Zomato")));
        state.dismiss();
        QVERIFY(!state.shown());
        QCOMPARE(c.waiterAlerts().size(), 1);
        QCOMPARE(c.waiterAlerts().first().type, WaiterAlertType::marketplaceOrder);
    }

    // The banner's view: no warnings in either theme; the dim layer takes
    // taps and dismisses, the card does not pass taps through, the button
    // dismisses, and a missing marketplace picture shows the truck.
    void viewLoadsAndTakesTaps()
    {
        AlertsRig r;
        r.poll({newOrder(101, "web", {{"token", "7"}}), newOrder(102, "swiggy")});
        const QByteArray qml = "import Kovra.Alerts\nItem { NewOrderAlertBannerHost { objectName: \"host\";"
                               " anchors.fill: parent; controller: bannerController } }";
        engine->rootContext()->setContextProperty("bannerController", r.ctl);
        for (bool dark : {false, true}) {
            expectCleanLoad(qml, QSize(1280, 800), dark);
            if (QTest::currentTestFailed())
                return;
            resetScreens();
        }
        QQuickItem *root = load(qml, QSize(1280, 800));
        QVERIFY(root);
        QTRY_VERIFY(find("newOrderAlertBanner"));
        QVERIFY(atRest());
        QCOMPARE(find("newOrderAlertMoreText")->property("text").toString(), QStringLiteral("+1 more"));
        QCOMPARE(r.ctl->registerBannerAlert()->type, WaiterAlertType::marketplaceOrder);
        QVERIFY(find("newOrderAlertPriority"));
        QTRY_VERIFY(find("newOrderAlertPlatformImage"));
        QVERIFY(!find("newOrderAlertImageFallback"));
        QVERIFY(find("newOrderAlertTokenIcon")); // no token: the outlined square

        // The same banner without its picture file shows the truck.
        auto *host = root->findChild<QQuickItem *>("host");
        auto *state = qvariant_cast<NewOrderAlertBannerState *>(host->property("bannerState"));
        QVERIFY(state);
        state->setImageFolder("qrc:/nowhere/");
        QTRY_VERIFY(find("newOrderAlertImageFallback"));
        QVERIFY(!find("newOrderAlertPlatformImage"));
        for (const QString &warning : capturedQmlWarnings()) // the missing file, and nothing else
            QVERIFY2(warning.contains("nowhere/swiggy.png"), qPrintable(warning));
        capturedWarnings.clear();
        const QString first = r.ctl->registerBannerAlert()->id;

        tap(find("newOrderAlertTitle")); // the card keeps its taps
        QCOMPARE(r.ctl->registerBannerAlert()->id, first);

        // A tap beside the card, on the dim layer, files it and raises the next.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(40, 700));
        QTRY_VERIFY(r.ctl->registerBannerAlert() && r.ctl->registerBannerAlert()->id != first);
        QTRY_VERIFY(find("newOrderAlertBanner"));
        QVERIFY(!find("newOrderAlertMore"));
        QVERIFY(!find("newOrderAlertPriority"));
        QCOMPARE(find("newOrderAlertToken")->property("text").toString(), QStringLiteral("7"));
        QCOMPARE(find("newOrderAlertTitle")->property("text").toString(), QStringLiteral("New order A-101"));

        tap(find("newOrderAlertDismiss"));
        QTRY_VERIFY(!r.ctl->registerBannerAlert());
        QTRY_VERIFY(!find("newOrderAlertDim"));
        QCOMPARE(r.ctl->waiterAlerts().size(), 2);
        QVERIFY(capturedQmlWarnings().isEmpty());
    }

    // A finger or mouse already down on the screen when an order comes: its
    // release under the banner opens nothing there, and the banner stays.
    void aPressUnderTheBannerActsOnNothing()
    {
        AlertsRig r;
        engine->rootContext()->setContextProperty("bannerController", r.ctl);
        QQuickItem *root = load("import QtQuick\nimport Kovra.Alerts\nItem {\n"
                                "  property int opened: 0\n"
                                "  MouseArea { anchors.fill: parent; onClicked: parent.opened++ }\n"
                                "  NewOrderAlertBannerHost { anchors.fill: parent; controller: bannerController } }",
                                QSize(1280, 800));
        QVERIFY(root);
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(40, 700));
        QCOMPARE(root->property("opened").toInt(), 1);
        QTest::mousePress(window, Qt::LeftButton, {}, QPoint(40, 700));
        r.poll({newOrder(101, "web")});
        QTRY_VERIFY(find("newOrderAlertBanner"));
        QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(40, 700));
        QCOMPARE(root->property("opened").toInt(), 1);
        QVERIFY(r.ctl->registerBannerAlert());
        // The next tap is the dim layer's.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(40, 700));
        QTRY_VERIFY(!r.ctl->registerBannerAlert());
        QCOMPARE(root->property("opened").toInt(), 1);
    }

    // Dismiss closes the banner only: the panel open beneath it (the
    // register's Orders) stays, as does what the dim layer covers.
    void dismissLeavesThePanelBeneath()
    {
        AlertsRig r;
        engine->rootContext()->setContextProperty("bannerController", r.ctl);
        QVERIFY(load("import QtQuick\nimport Kovra.Alerts\nItem {\n  PosOverlayHost { anchors.fill: parent }\n"
                     "  NewOrderAlertBannerHost { anchors.fill: parent; z: 1001; controller: bannerController } }",
                     QSize(1366, 768)));
        PosOverlayPresenter *overlays = PosOverlayPresenter::instance();
        overlays->showSidePanel(QUrl(QStringLiteral("qrc:/widgets/PosConfirmDialog.qml")),
                                QVariantMap{{"message", "Orders"}}, 520);
        QTRY_COMPARE(overlays->count(), 1);
        QVERIFY(atRest()); // the panel's entrance
        r.poll({newOrder(101, "web"), newOrder(102, "web")});
        QTRY_VERIFY(find("newOrderAlertDismiss"));
        QVERIFY(atRest()); // the banner's entrance
        const QString first = r.ctl->registerBannerAlert()->id;
        // One tap, one banner: the next one stays, then goes with its own tap.
        for (int tapNumber = 0; tapNumber < 2; ++tapNumber) {
            QQuickItem *dismiss = nullptr;
            QTRY_VERIFY((dismiss = find("newOrderAlertDismiss")));
            QTest::mouseClick(window, Qt::LeftButton, {},
                              dismiss->mapToScene(QPointF(dismiss->width() / 2, dismiss->height() / 2)).toPoint());
            if (tapNumber == 0) {
                QTRY_VERIFY(r.ctl->registerBannerAlert() && r.ctl->registerBannerAlert()->id != first);
                QVERIFY(atRest()); // one tap took one banner; the next stays
                QVERIFY(r.ctl->registerBannerAlert());
            }
        }
        QTRY_VERIFY(!r.ctl->registerBannerAlert());
        QTRY_VERIFY(!find("newOrderAlertBanner"));
        QVERIFY(atRest()); // the panel under it must not be closing
        QCOMPARE(overlays->count(), 1);
        QVERIFY(!overlays->data(overlays->index(0), PosOverlayPresenter::ClosingRole).toBool());
        overlays->dismiss(overlays->data(overlays->index(0), PosOverlayPresenter::SurfaceIdRole).toInt());
        QTRY_COMPARE(overlays->count(), 0);
    }
};

QTEST_MAIN(TestNewOrderBanner)
#include "tst_new_order_banner.moc"
