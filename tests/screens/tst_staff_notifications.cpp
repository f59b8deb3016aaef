// The staff notifications panel: the split at local midnight, the card
// texts, the inbox actions over the real controller, and its QML, loaded
// without warnings and clicked and swiped through.
#include <QPointer>
#include <QtTest>

#include "l10n/app_localizations.h"
#include "services/pos_waiter_alerts_storage.h"
#include "staff_alerts_fixture.h"
#include "support/qml_screen_harness.h"
#include "theme/pos_theme.h"
#include "utils/staff_age_text.h"
#include "widgets/staff_alert_qml_types.h"
#include "widgets/staff_notifications_panel.h"

using namespace alerts_fixture;

namespace {

// A fixed moment stands in for now, so the age texts and the day split don't depend on when the
// test runs. It is in local time, as the midnight split needs.
const QDateTime noon(QDate(2024, 5, 1), QTime(12, 0));

// The id doubles as the title, which lets a failed comparison of ids name the case in words.
WaiterAlert inboxAlert(const QString &id, const QDateTime &at, WaiterAlertType type = WaiterAlertType::newOrder)
{
    WaiterAlert a;
    a.id = id;
    a.type = type;
    a.title = id;
    a.at = at;
    return a;
}

// Reduces a group to its ids in list order, so one comparison checks both membership and order.
QStringList ids(const QList<WaiterAlert> &alerts)
{
    QStringList list;
    for (const WaiterAlert &a : alerts)
        list << a.id;
    return list;
}

} // namespace

// The tests climb from plain functions to the real view. The split and the card texts take the
// time as an argument, the inbox actions go through the panel state to the rig's controller, and
// the last two load QML and tap it. One QML engine serves the whole class, while screens and
// process-wide API state are reset before each run.
class TestStaffNotifications : public QObject, public QmlScreenHarness
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerStaffAlertQmlTypes();
        QVERIFY(startQml(this));
    }
    void cleanupTestCase() { stopQml(); }
    // Qt Test calls this before every data row as well as every plain test, so no row inherits a
    // screen or API state from the one before.
    void init()
    {
        resetScreens();
        PosApi::resetProcessStateForTesting();
    }

    void splitAtLocalMidnight()
    {
        const QDate today = noon.date();
        // The cases sit on the edges of the rule. Yesterday 23:59 is only 12 hours and 1 minute
        // before noon and still counts as earlier, so the calendar day decides and not a span of
        // 24 hours.
        const QList<WaiterAlert> inbox{
            inboxAlert("future", noon.addSecs(3600)),
            inboxAlert("yesterday 23:59", QDateTime(today.addDays(-1), QTime(23, 59))),
            inboxAlert("today 00:00", QDateTime(today, QTime(0, 0))),
            inboxAlert("last week", QDateTime(today.addDays(-8), QTime(9, 0))),
            inboxAlert("no time", QDateTime()),
        };
        const StaffNotificationGroups groups = StaffNotificationGroups::split(inbox, noon);
        // A future alert and one without a time both belong to today, and each group keeps the
        // order of the inbox.
        QCOMPARE(ids(groups.today), (QStringList{"future", "today 00:00", "no time"}));
        QCOMPARE(ids(groups.earlier), (QStringList{"yesterday 23:59", "last week"}));
    }

    void cardTexts_data()
    {
        QTest::addColumn<WaiterAlert>("alert");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("priority");
        // Three hours before noon gives "3h ago". With the source left unset, the marketplace card
        // gets its general red.
        WaiterAlert partner = inboxAlert("m", noon.addSecs(-3 * 3600), WaiterAlertType::marketplaceOrder);
        QTest::newRow("marketplace without source: red, priority, 3 hours") << partner << "3h ago" << "#e23744"
                                                                            << "local_shipping" << true;
        // The leading space and the capital letter are deliberate input: the source must still be
        // matched to its own colour. The first row already holds its own copy, so changing the
        // alert here doesn't affect it.
        partner.source = QStringLiteral(" Swiggy");
        // Eight days before 1 May is 23 April, which is old enough to be shown as a date instead
        // of a count of days.
        partner.at = noon.addDays(-8);
        QTest::newRow("swiggy, 8 days: month and day") << partner << "Apr 23" << "#fc8019" << "local_shipping"
                                                       << true;
        // 44 seconds is still under the first minute and reads as "Just now".
        QTest::newRow("kitchen ready, just now")
            << inboxAlert("k", noon.addSecs(-44), WaiterAlertType::kitchenReady) << "Just now" << "#059669"
            << "restaurant" << false;
        // 6 * 24 + 23 is 167 hours, one hour short of seven days. The text says 6d, so days are
        // cut down and not rounded.
        QTest::newRow("bill request, 6 days")
            << inboxAlert("b", noon.addSecs(-(6 * 24 + 23) * 3600), WaiterAlertType::billRequested) << "6d ago"
            << "#d97706" << "receipt_long" << false;
        // 59 minutes is the last full minute before the text would turn to hours.
        QTest::newRow("new order, 59 minutes") << inboxAlert("n", noon.addSecs(-59 * 60)) << "59m ago"
                                               << "#2563eb" << "notifications_active" << false;
    }
    void cardTexts()
    {
        QFETCH(WaiterAlert, alert);
        QFETCH(QString, time);
        QFETCH(QString, color);
        QFETCH(QString, icon);
        QFETCH(bool, priority);
        const QVariantMap card = StaffNotificationsPanelState::cardOf(alert, noon, false);
        QCOMPARE(card.value("timeText").toString(), time);
        QCOMPARE(card.value("color").value<QColor>().name(), color);
        QCOMPARE(card.value("icon").toString(), icon);
        QCOMPARE(card.value("priority").toBool(), priority);
    }

    // The inbox through the banner: unread line, Mark all read, dismissal
    // of one alert and Clear, each the controller's own and persisted.
    void inboxActions()
    {
        // The rig is declared before the panel state so that the controller outlives the state
        // that refers to it.
        AlertsRig r;
        StaffNotificationsPanelState state;
        // The state reads the rig's time at each call, so alerts polled at that time fall under
        // today whatever the real date is.
        state.setClock([&r] { return r.now; });
        state.setControllerObject(r.ctl);
        QVERIFY(state.empty());
        QCOMPARE(state.statusText(), QStringLiteral("No unread notifications"));
        QCOMPARE(state.emptySubtitle(), QStringLiteral("Kitchen ready alerts and bill requests will show up here."));
        // A subtitle that is set replaces the default one checked just above.
        state.setEmptySubtitle(AppLocalizations::instance()->registerNotificationsEmptySubtitle());
        QCOMPARE(state.emptySubtitle(), QStringLiteral("New guest orders and captain bill requests show up here."));

        r.poll({newOrder(101, "web"), newOrder(102, "zomato", {{"table_name", "T4"}})});
        // Several alerts can wait for the banner one after another, so it is dismissed until none
        // is left. This closes the banner only: both alerts remain in the inbox and unread, as the
        // counts below show.
        while (r.ctl->registerBannerAlert())
            r.ctl->dismissRegisterBannerAlert();
        QCOMPARE(state.today().size(), 2);
        QVERIFY(state.earlier().isEmpty());
        QCOMPARE(state.unreadCount(), 2);
        QCOMPARE(state.statusText(), QStringLiteral("2 unread"));
        const QVariantMap first = state.today().first().toMap();
        QCOMPARE(first.value("id").toString(), QStringLiteral("new-order-102")); // marketplace first
        QVERIFY(first.value("priority").toBool());

        state.markAllRead();
        QCOMPARE(state.unreadCount(), 0);
        QCOMPARE(state.statusText(), QStringLiteral("No unread notifications"));
        QVERIFY(state.today().first().toMap().value("isRead").toBool());

        state.dismiss(QStringLiteral("new-order-102"));
        // The dismissed alert leaves the state's list, and the next check reads storage directly
        // to see that it left there too.
        QCOMPARE(state.today().size(), 1);
        QCOMPARE(PosWaiterAlertsStorage::read(9).size(), 1);

        // Clear deletes every alert: only after the question is answered yes.
        QStringList asked;
        bool answer = false;
        // The callback answers on the spot and captures the answer by reference, so changing the
        // variable later changes the reply to the next question.
        state.setConfirm([&](const PosConfirmRequest &request, std::function<void(bool)> done) {
            asked << request.title;
            QVERIFY(request.destructive);
            done(answer);
        });
        state.clear();
        QCOMPARE(asked, QStringList{QStringLiteral("Clear all notifications?")});
        // The answer was no, so the one remaining alert must still be there.
        QCOMPARE(state.today().size(), 1);
        answer = true;
        state.clear();
        QVERIFY(state.empty());
        QVERIFY(PosWaiterAlertsStorage::read(9).isEmpty());
        state.clear(); // nothing left to ask about
        // Two questions for three calls: the last call met an empty inbox and returned without
        // asking.
        QCOMPARE(asked.size(), 2);
    }

    // The view: empty and full in both themes without warnings, then the
    // card's close button, a swipe each way, Mark all read and Clear.
    void viewLoadsAndIsClickedThrough()
    {
        AlertsRig r;
        // Set before any load because the QML text below binds its controller to this name.
        engine->rootContext()->setContextProperty("inboxController", r.ctl);
        const QByteArray qml = "import Kovra.Alerts\nStaffNotificationsPanel { embedded: true;"
                               " controller: inboxController; emptySubtitle: \"Register subtitle\" }";
        // Each load is followed by a reset, so the next one starts with no screen left over and
        // lookups can't find an item of the previous theme.
        for (bool dark : {false, true}) {
            expectCleanLoad(qml, QSize(440, 700), dark);
            resetScreens();
        }
        load(qml, QSize(440, 700));
        QTRY_VERIFY(find("notificationsEmpty"));
        QVERIFY(!find("notificationsActions"));
        QVERIFY(!find("notificationsClose")); // embedded: no close button
        resetScreens();

        r.now = QDateTime::currentDateTime(); // the view ages against the wall clock
        r.poll({newOrder(101, "web"), newOrder(102, "web"), newOrder(103, "web")});
        while (r.ctl->registerBannerAlert())
            r.ctl->dismissRegisterBannerAlert();
        for (bool dark : {false, true}) {
            expectCleanLoad(qml, QSize(440, 700), dark);
            resetScreens();
        }
        load(qml, QSize(440, 700));
        QTRY_VERIFY(find("notificationCard"));
        QVERIFY(find("notificationsTodayLabel"));
        QVERIFY(!find("notificationsEarlierLabel"));
        QCOMPARE(find("notificationsStatus")->property("text").toString(), QStringLiteral("3 unread"));

        // A new alert and the clock's refresh update the cards in place: the
        // card under a finger is not rebuilt.
        QPointer<QQuickItem> kept = find("notificationCard");
        // The first card is held through a guarded pointer, which Qt sets to null when the item is
        // destroyed. Two model changes follow, one adding and one removing an alert.
        r.poll({newOrder(104, "web")});
        while (r.ctl->registerBannerAlert())
            r.ctl->dismissRegisterBannerAlert();
        QCOMPARE(r.ctl->waiterAlerts().size(), 4);
        QTRY_COMPARE(find("notificationsStatus")->property("text").toString(), QStringLiteral("4 unread"));
        // Still set means the same item survived the update; a rebuilt list would have destroyed
        // it and left null here.
        QVERIFY(kept);
        r.ctl->dismissWaiterAlert(QStringLiteral("new-order-104"));
        QTRY_COMPARE(find("notificationsStatus")->property("text").toString(), QStringLiteral("3 unread"));
        QVERIFY(kept);

        QQuickItem *card = find("notificationCard");
        // The start points lie inside the card, 20 pixels from its left edge and 60 from its
        // right, and are mapped to the scene because mouse events are sent to the window.
        const QPointF left = card->mapToScene(QPointF(20, card->height() / 2));
        const QPointF right = card->mapToScene(QPointF(card->width() - 60, card->height() / 2));
        // Moves in 12 small steps with a 16 ms pause before each, so the view sees a drag and not
        // a jump. For a distance of 320 the step is about 27 pixels, and step 3 is at 80.
        const auto swipe = [this](QPointF from, qreal dx) {
            QTest::mousePress(window, Qt::LeftButton, {}, from.toPoint());
            for (int i = 1; i <= 12; ++i) {
                QTest::mouseMove(window, (from + QPointF(dx * i / 12, 0)).toPoint(), 16);
            }
            QTest::mouseRelease(window, Qt::LeftButton, {}, (from + QPointF(dx, 0)).toPoint(), 16);
        };
        swipe(left, 320); // left to right: nothing
        // The wait must come before the count. A card that was wrongly sliding out could still be
        // counted as present right after the release.
        QVERIFY(atRest()); // the card is back in its place, not on its way out
        QCOMPARE(r.ctl->waiterAlerts().size(), 3);
        swipe(right, -320); // right to left: removed
        QTRY_COMPARE(r.ctl->waiterAlerts().size(), 2);

        // Looked up afresh, because the card found earlier may be the one the swipe removed.
        tap(find("notificationClose"));
        QTRY_COMPARE(r.ctl->waiterAlerts().size(), 1);

        tap(find("notificationsMarkAllRead"));
        // The controller's count changes within the tap and is compared at once, while the view's
        // button is polled until it disappears.
        QCOMPARE(r.ctl->waiterUnreadAlertCount(), 0);
        QTRY_VERIFY(!find("notificationsMarkAllRead"));
        QVERIFY(find("notificationsClear"));
        QVERIFY(!find("notificationUnreadDot"));

        // The view owns its own panel state. It is fetched through the item's property so that the
        // confirmation can be answered here instead of by a dialog.
        auto *panelState = qobject_cast<StaffNotificationsPanelState *>(
            find("staffNotificationsPanel")->property("panelState").value<QObject *>());
        QVERIFY(panelState);
        int questions = 0;
        // The counter is raised before it is compared: the first question gives 1 > 1, so no, and
        // the second gives 2 > 1, so yes.
        panelState->setConfirm([&questions](const PosConfirmRequest &, std::function<void(bool)> done) {
            done(++questions > 1); // no, then yes
        });
        tap(find("notificationsClear"));
        QCOMPARE(questions, 1);
        QCOMPARE(r.ctl->waiterAlerts().size(), 1); // "no" keeps the one left
        tap(find("notificationsClear"));
        QVERIFY(r.ctl->waiterAlerts().isEmpty());
        QTRY_VERIFY(find("notificationsEmpty"));
        QVERIFY(capturedQmlWarnings().isEmpty());
    }

    // Opened as an overlay, a side panel on a wide window and a sheet
    // otherwise, it has a close button that closes it.
    void overlayCloses_data()
    {
        // The two sizes stand for the two layouts: 1280 wide gives the side panel, 800 wide the
        // sheet.
        QTest::addColumn<QSize>("window");
        QTest::newRow("side panel") << QSize(1280, 800);
        QTest::newRow("sheet") << QSize(800, 900);
    }
    void overlayCloses()
    {
        QFETCH(QSize, window);
        AlertsRig r;
        // The panel is opened without being handed a controller, so the one in the QML context is
        // set before the overlay host is loaded.
        engine->rootContext()->setContextProperty("PosController", r.ctl);
        load("Item { PosOverlayHost {} }", window);
        bool closed = false;
        StaffNotificationsPanelState::open(QStringLiteral("Register subtitle"), [&closed] { closed = true; });
        QTRY_VERIFY(find("notificationsClose"));
        QVERIFY(find("notificationsEmpty"));
        // The tap position is taken from the button's place on screen, so it has to wait until the
        // sliding has ended.
        QVERIFY(atRest()); // the panel slides in
        tap(find("notificationsClose"));
        QTRY_VERIFY(closed);
        QVERIFY(capturedQmlWarnings().isEmpty());
        // The engine lives on after this test but the rig ends with it, so the context must not
        // keep a pointer to its controller.
        engine->rootContext()->setContextProperty("PosController", nullptr);
    }
};

// The view tests need a window, hence a full GUI application.
QTEST_MAIN(TestStaffNotifications)
#include "tst_staff_notifications.moc"
