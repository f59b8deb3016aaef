/*
 * Drives a PosController against a fake server and checks what becomes of polled orders, bill
 * requests and payment drafts: a banner, a sound cue, a kitchen ticket or an inbox entry. A test
 * builds an AlertRig, edits the ServerState it shares with the server handlers, signs in and then
 * runs poll cycles by hand. Handlers read that state when a request arrives, so an edit between
 * two cycles is what the next cycle sees. The baseline id matters when the baseline is fetched,
 * normally in the first new-order cycle, so tests set it before that. Results are read from the
 * controller, the recorded requests and print jobs, and the stored inbox.
 */
#include "pos_controller_fixture.h"

#include <QSignalSpy>

#include "services/pos_waiter_alerts_storage.h"
#include "services/pos_work_mode_storage.h"
#include "services/printing/kitchen_round_watch.h"

using namespace ctl_fixture;
using AlertCue = PosController::AlertCue;

namespace {

const QByteArray newOrdersPath = "/api/v1/pos/new-orders";
const QByteArray floorOrdersPath = "/api/v1/pos/floor-orders";
const QByteArray draftOrdersPath = "/api/v1/admin/orders";

// The defaults describe an order that raises both a banner and a kitchen ticket, so a test only
// states what differs. The total is text on purpose: the alert must still carry it as the number
// 250.5.
QJsonObject order(qint64 id, const QString &source = QStringLiteral("web"), const QJsonObject &extra = {})
{
    QJsonObject o{
        {"id", id},
        {"order_number", QStringLiteral("A-%1").arg(id)},
        {"source", source},
        {"status", "pending"},
        {"payment_status", "paid"},
        {"type", "delivery"},
        {"total", "250.50"},
    };
    // insert() replaces an existing key, so extra can override a default such as status as well as
    // add a field such as token.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        o.insert(it.key(), it.value());
    return o;
}

// The table id is derived from the order id, so order 8 sits at table 108 and a mix-up of the two
// ids shows in a comparison.
QJsonObject floorOrder(qint64 id, bool billRequested, const QString &tableName = QString())
{
    QJsonObject o{{"id", id}, {"order_number", QStringLiteral("F-%1").arg(id)}, {"table_id", id + 100},
                  {"bill_requested", billRequested}};
    // A null name leaves the key out, while "" sends an empty name. The two cases are different
    // replies, and the bill request test relies on the empty one.
    if (!tableName.isNull())
        o.insert("table_name", tableName);
    return o;
}

QList<qint64> orderIds(const QList<WaiterAlert> &alerts)
{
    QList<qint64> ids;
    // An alert without an order id becomes -1 instead of being dropped, so the list keeps the
    // length and order of the alerts.
    for (const WaiterAlert &alert : alerts)
        ids.append(alert.orderId.value_or(-1));
    return ids;
}

// What the server answers; tests change it between cycles.
struct ServerState
{
    // Left empty, the baseline reply carries no last_order_id at all, which is not the same as an
    // id of 0.
    std::optional<qint64> baselineId;
    QJsonArray orders;
    QJsonArray floor;
    QJsonArray drafts;
};

// A signed-in register whose pollers only run when a test runs a cycle,
// with a settable clock and a record of the cues.
class AlertRig
{
public:
    Rig rig;
    // Shared with the handlers, which hold their own reference, so it lives as long as the last of
    // them.
    std::shared_ptr<ServerState> state = std::make_shared<ServerState>();
    // Stands still until a test moves it, so alert times and the ten-minute rule can be compared
    // exactly.
    QDateTime now = QDateTime(QDate(2024, 5, 1), QTime(12, 0));
    QList<AlertCue> cues;
    PosController *ctl = nullptr;

    AlertRig()
    {
        serve();
        build();
    }

    void build()
    {
        // One hour is far longer than a test runs, so no timer fires and the requests seen come
        // from the cycles the test starts itself.
        PosControllerTimings timings = fastTimings();
        timings.revisionPoll = std::chrono::hours(1);
        timings.newOrderPoll = std::chrono::hours(1);
        timings.registerAlertPoll = std::chrono::hours(1);
        timings.waiterPoll = std::chrono::hours(1);
        // The pointer is replaced on every build. After restart() an older copy of it, or a signal
        // spy on the old controller, no longer refers to the running one.
        ctl = &rig.make(timings);
        // Both callbacks belong to the controller, so each new one needs them again. They capture
        // this, so the rig must stay at its address while the controller can call them.
        ctl->setAlertClock([this] { return now; });
        ctl->setAlertCuePlayer([this](AlertCue cue) { cues.append(cue); });
    }

    // A new controller over the same device, as after a restart.
    void restart()
    {
        // The old controller is disposed and destroyed before the next is made, so two never work
        // on the same device at once. The server state, clock, recorded cues and print jobs carry
        // over, which lets a test compare before and after.
        rig.controller->dispose();
        rig.controller.reset();
        build();
    }

    // Sets one handler per polled path. Each captures the shared state by value rather than the
    // rig, and builds its reply from the lists as they are at that moment.
    void serve()
    {
        const auto s = state;
        rig.server.setHandler("GET", newOrdersPath, [s](const RecordedRequest &request) {
            // The same path serves two questions: with baseline=1 it gives only the newest id,
            // otherwise the orders. since_id is ignored and the full list returned, so keeping
            // known orders out is left to the controller's own cursor.
            if (request.queryValue("baseline") == u"1") {
                QJsonObject data;
                if (s->baselineId)
                    data.insert("last_order_id", *s->baselineId);
                return FakeReply::json(200, wrapped(data));
            }
            return FakeReply::json(200, wrapped(QJsonObject{{"orders", s->orders}}));
        });
        rig.server.setHandler("GET", floorOrdersPath, [s](const RecordedRequest &) {
            return FakeReply::json(200, wrapped(QJsonObject{{"orders", s->floor}}));
        });
        // Unlike the other two replies, the drafts sit directly under "data" and do not pass
        // through wrapped().
        rig.server.setHandler("GET", draftOrdersPath, [s](const RecordedRequest &) {
            return FakeReply::json(200, QJsonObject{{"data", s->drafts}});
        });
    }

    // Enters ready while the server cannot be reached, so that the rounds
    // run on entering ready skip and each test runs its own.
    void startSignedIn()
    {
        // After a restart the connection may still be online from the previous session, so it is
        // taken down first.
        if (rig.connectivity->status() == ConnectionStatus::online)
            rig.goOffline();
        // With the health check dropped as well, a probe made during sign-in cannot bring the
        // register online early.
        rig.server.setReply("GET", healthPath, FakeReply::droppedConnection());
        rig.startSignedIn();
    }

    // Leaves the register online with its first new-order cycle still to come, so the next cycle()
    // is the one that takes the baseline.
    void signIn()
    {
        startSignedIn();
        rig.goOnline();
        // The recount started on entering ready notifies when it ends; let it end first.
        QTRY_VERIFY_WITH_TIMEOUT(!ctl->isRecountingHeldOrders(), 5000);
    }

    // Blocks until the whole cycle has ended, so a test can check the results on the next line.
    // The cycle covers the new orders, the payment drafts and the looks at sales still to be paid.
    void cycle() { posWait(ctl->refreshNewOrderAlerts()); }
    // A silent cycle that finds nothing new sends no change notification; one that changes
    // something still does.
    void billCycle(bool silent = false) { posWait(ctl->refreshRegisterBillAlerts(silent)); }

    QList<RecordedRequest> newOrderRequests() const { return rig.server.requestsTo("GET", newOrdersPath); }
    // Keeps the order in which tickets were offered and any repeats, since tests check both.
    QList<qint64> kotIds() const
    {
        QList<qint64> ids;
        for (const RecordedKot &kot : rig.printJobs.kots)
            ids.append(kot.orderId);
        return ids;
    }
    // Reads what was persisted, not the controller's copy, so it still answers after a sign-out
    // has emptied the controller.
    QList<WaiterAlert> stored() const { return PosWaiterAlertsStorage::read(9); }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the table for the
// slot of the same name. Each test makes its own AlertRig, so controller state, cues and recorded
// requests do not leak from one to the next.
class TestPosControllerAlerts : public QObject
{
    Q_OBJECT

private slots:
    // Traces one batch through the whole path: baseline 100, then the reply 99, 101, 102. Order 99
    // is at or below the baseline and is dropped, 102 leads as the newest and takes the banner,
    // and 101 waits in the queue.
    void firstCycleTakesBaselineThenOnlyNewOrdersAlert()
    {
        AlertRig r;
        r.signIn();
        QCOMPARE(r.newOrderRequests().size(), 0); // not online while entering ready
        r.state->baselineId = 100;
        r.state->orders = QJsonArray{order(99), order(101), order(102, "web", {{"token", 7}})};
        r.rig.printJobs.failWith = QStringLiteral("no printer"); // must not disturb the cues

        r.cycle();
        const QList<RecordedRequest> first = r.newOrderRequests();
        // One cycle makes both requests: it takes the baseline and goes straight on to poll from
        // it, so orders above it need not wait for the next cycle.
        QCOMPARE(first.size(), 2);
        QCOMPARE(first.at(0).queryValue("baseline"), QStringLiteral("1"));
        QCOMPARE(first.at(1).queryValue("since_id"), QStringLiteral("100"));

        QVERIFY(r.ctl->registerBannerAlert());
        const WaiterAlert banner = *r.ctl->registerBannerAlert();
        QCOMPARE(banner.id, QStringLiteral("new-order-102"));
        QCOMPARE(banner.type, WaiterAlertType::newOrder);
        QCOMPARE(banner.title, QStringLiteral("New order"));
        QCOMPARE(banner.body, QStringLiteral("Order A-102 received"));
        // The server sent the token as the number 7, and the alert holds it as text.
        QCOMPARE(banner.token, std::optional<QString>("7"));
        QCOMPARE(banner.total, std::optional<double>(250.5));
        QCOMPARE(banner.orderType, std::optional<QString>("delivery"));
        QCOMPARE(banner.at, r.now);
        QCOMPARE(orderIds(r.ctl->pendingNewOrderBanners()), QList<qint64>{101});
        // Counts only what waits behind the visible banner, so two new orders give 1.
        QCOMPARE(r.ctl->pendingNewOrderBannerExtraCount(), 1);
        // One cue for the batch, not one per order.
        QCOMPARE(r.cues, QList<AlertCue>{AlertCue::newOrder});
        QCOMPARE(r.kotIds(), (QList<qint64>{102, 101}));
        QCOMPARE(r.rig.printJobs.kots.first().order->value("id").toInteger(), 102);
        QCOMPARE(r.rig.printJobs.kots.first().orderNumber, QStringLiteral("A-102"));
        QCOMPARE(r.ctl->lastNewOrderId(), std::optional<qint64>(102));
        QVERIFY(r.ctl->waiterAlerts().isEmpty()); // poll alerts reach the inbox on dismissal
        // The failed print job must not surface as an error message either.
        QVERIFY(!r.ctl->hasErrorMessage());

        // The server repeats itself: the cursor keeps the repeats out, no new baseline.
        r.state->orders.append(order(103));
        r.cycle();
        const QList<RecordedRequest> all = r.newOrderRequests();
        QCOMPARE(all.size(), 3);
        QCOMPARE(all.last().queryValue("since_id"), QStringLiteral("102"));
        QCOMPARE(r.kotIds(), (QList<qint64>{102, 101, 103}));
        // The later batch joins behind 101, although its id is higher: newest-first holds within a
        // batch, not across the queue.
        QCOMPARE(orderIds(r.ctl->pendingNewOrderBanners()), (QList<qint64>{101, 103}));
        QCOMPARE(r.cues.size(), 2);
    }

    // Orders that come while the kitchen is shown had their ticket there: back
    // at the register they wait in the inbox, unread, with no banners, sounds
    // or second kitchen tickets; the next order is a banner again.
    void ordersSeenByTheKitchenWaitInTheInbox()
    {
        AlertRig r;
        // Written before sign-in, so that the session starts in the kitchen.
        PosWorkModeStorage::write(9, PosWorkMode::kitchen);
        r.state->baselineId = 100;
        // Signs in through the inner rig, without first dropping the health check. The baseline
        // then loads on entering ready, without a cycle from the test, which is why it is waited
        // for below.
        r.rig.startSignedIn({"access_pos", "access_kitchen"});
        QCOMPARE(r.ctl->workMode(), std::optional<PosWorkMode>(PosWorkMode::kitchen));
        QTRY_VERIFY(r.ctl->newOrderBaselineLoaded());
        QCOMPARE(r.ctl->lastNewOrderId(), std::optional<qint64>(100));

        // Two orders while the kitchen is shown; the server's newest id moves on.
        r.state->orders = QJsonArray{order(101), order(102)};
        // If the switch back to the register took a fresh baseline, it would start at 102 and both
        // orders would vanish. Finding them in the inbox shows that the cursor stayed at 100.
        r.state->baselineId = 102;
        r.rig.goOnline();
        posWait(r.ctl->switchWorkMode(PosWorkMode::register_));
        r.cycle();
        QCOMPARE(r.ctl->lastNewOrderId(), std::optional<qint64>(102));
        QVERIFY(!r.ctl->registerBannerAlert());
        QCOMPARE(r.ctl->pendingNewOrderBannerExtraCount(), 0);
        QVERIFY(r.cues.isEmpty());
        QVERIFY(r.kotIds().isEmpty());
        QCOMPARE(orderIds(r.ctl->waiterAlerts()), (QList<qint64>{102, 101}));
        QCOMPARE(r.ctl->waiterUnreadAlertCount(), 2);
        QCOMPARE(orderIds(r.stored()), (QList<qint64>{102, 101}));

        r.state->orders = QJsonArray{order(103)};
        r.cycle();
        QVERIFY(r.ctl->registerBannerAlert());
        QCOMPARE(r.ctl->registerBannerAlert()->orderId, std::optional<qint64>(103));
        QCOMPARE(r.cues.size(), 1);
    }

    // A baseline reply without an id still counts as loaded. Polling then starts at since_id 0,
    // while lastNewOrderId stays empty until an order is seen.
    void baselineWithoutIdAndEmptyReplies()
    {
        AlertRig r;
        r.signIn();
        QSignalSpy changed(r.ctl, &PosController::changed);
        // Taken after sign-in, so the check below counts only what the cycle itself asked for.
        const int draftSearches = r.rig.requestsTo("GET", draftOrdersPath);
        r.cycle();
        QCOMPARE(r.newOrderRequests().last().queryValue("since_id"), QStringLiteral("0"));
        QVERIFY(r.ctl->newOrderBaselineLoaded());
        QCOMPARE(changed.size(), 0);
        QCOMPARE(r.ctl->lastNewOrderId(), std::nullopt);
        // The empty reply ends the cycle before the payment drafts.
        QCOMPARE(r.rig.requestsTo("GET", draftOrdersPath), draftSearches);

        // A failed baseline is asked for again next time.
        r.restart();
        // A queued reply is used once, ahead of the handler, so only the first baseline request
        // fails. It can be queued before signIn() because that makes no new-order request.
        r.rig.server.enqueueReply("GET", newOrdersPath, FakeReply::json(500, QJsonObject{}));
        r.signIn();
        const int before = int(r.newOrderRequests().size());
        r.cycle();
        QVERIFY(!r.ctl->newOrderBaselineLoaded());
        r.cycle();
        QVERIFY(r.ctl->newOrderBaselineLoaded());
        // The failed cycle makes one request and stops, without polling for orders. The second
        // asks for the baseline again and then polls, which makes three.
        QCOMPARE(r.newOrderRequests().size(), before + 3);
    }

    // The batch is sorted into marketplace orders first and newest first within each group. Ids 11
    // to 15, with 12 and 14 from marketplaces, come out as 14, 12, 15, 13, 11: the first is the
    // banner and the other four wait.
    void marketplaceOrdersLeadTheBatch()
    {
        AlertRig r;
        r.signIn();
        r.state->baselineId = 10;
        r.state->orders = QJsonArray{order(11), order(12, " Zomato "), order(13), order(14, "swiggy"), order(15)};
        r.cycle();

        QCOMPARE(r.ctl->registerBannerAlert()->orderId, std::optional<qint64>(14));
        QCOMPARE(r.ctl->registerBannerAlert()->type, WaiterAlertType::marketplaceOrder);
        QCOMPARE(r.ctl->registerBannerAlert()->title, QStringLiteral("Priority · Swiggy"));
        QCOMPARE(r.ctl->registerBannerAlert()->body, QStringLiteral("Partner order A-14 needs attention"));
        QCOMPARE(orderIds(r.ctl->pendingNewOrderBanners()), (QList<qint64>{12, 15, 13, 11}));
        // The source is matched without regard to case or surrounding spaces and is trimmed for
        // the title, but the alert keeps the text as the server sent it.
        QCOMPARE(r.ctl->pendingNewOrderBanners().first().source, std::optional<QString>(" Zomato "));
        QCOMPARE(r.ctl->pendingNewOrderBanners().first().title, QStringLiteral("Priority · Zomato"));
        QCOMPARE(r.ctl->pendingNewOrderBannerExtraCount(), 4);
        // One marketplace order in the batch is enough to choose the marketplace cue for the whole
        // of it.
        QCOMPARE(r.cues, QList<AlertCue>{AlertCue::marketplaceOrder});
    }

    // kot says whether the order is offered to the kitchen printer, alert whether it raises a
    // banner and a cue. The two are decided separately, so many rows print without alerting. A
    // terminalId of 0 means that no terminal is selected.
    void ordersThatRaiseNoCue_data()
    {
        QTest::addColumn<QJsonObject>("polled");
        QTest::addColumn<bool>("selfPlaced");
        QTest::addColumn<bool>("sentHere");
        QTest::addColumn<qint64>("terminalId");
        QTest::addColumn<bool>("kot");
        QTest::addColumn<bool>("alert");

        // The leading space and capital check that the status is normalised before it is compared.
        QTest::newRow("draft") << order(21, "web", {{"status", " Draft"}}) << false << false << qint64(0) << false << false;
        QTest::newRow("cancelled") << order(21, "web", {{"status", "CANCELLED"}}) << false << false << qint64(0) << true << false;
        QTest::newRow("abandoned") << order(21, "web", {{"status", "abandoned"}}) << false << false << qint64(0) << true << false;
        // This register's own orders had their kitchen ticket here already.
        QTest::newRow("placed here") << order(21) << true << false << qint64(0) << false << false;
        QTest::newRow("payment failed") << order(21, "web", {{"payment_status", "failed"}}) << false << false << qint64(0)
                                        << true << false;
        // An unpaid counter sale is no news here, but its ticket is still offered to the kitchen.
        QTest::newRow("unpaid pos order") << order(21, "pos", {{"payment_status", "pending"}}) << false << false << qint64(0)
                                          << true << false;
        // The terminal id comes as text and must still match the selected terminal's number. A
        // match means the sale was made here, so it neither prints nor alerts.
        QTest::newRow("paid pos order of this terminal")
            << order(21, "pos", {{"pos_terminal_id", "5"}}) << false << false << qint64(5) << false << false;
        // Another register's counter sale: its kitchen ticket prints here,
        // but its cashier served it, and it is no news here.
        QTest::newRow("paid pos order of another terminal")
            << order(21, "pos", {{"pos_terminal_id", 6}}) << false << false << qint64(5) << true << false;
        // Without a terminal id the sale cannot be matched to this register, so its ticket is
        // offered here, but it raises no alert.
        QTest::newRow("paid pos order without terminal") << order(21, "pos") << false << false << qint64(5) << true << false;
        // One taken for a table is news to whoever serves the table.
        QTest::newRow("paid pos order of another terminal, for a table")
            << order(21, "pos", {{"pos_terminal_id", 6}, {"table_id", 4}}) << false << false << qint64(5) << true << true;
        // A sale queued offline whose ticket its own register printed.
        QTest::newRow("paid pos order of another terminal, its ticket printed there")
            << order(21, "pos", {{"pos_terminal_id", 6}, {"kot_printed", true}}) << false << false << qint64(5) << false
            << false;
        // The plain case that does both, showing that the silence of the other rows comes from
        // their data and not from the set-up.
        QTest::newRow("web order") << order(21) << false << false << qint64(0) << true << true;
        // A waiter's first round sent from this device: offered to the queue
        // (which knows it printed it), but no banner for its own sender.
        QTest::newRow("sent to the kitchen from here") << order(21, "captain") << false << true << qint64(0) << true << false;
    }

    void ordersThatRaiseNoCue()
    {
        QFETCH(QJsonObject, polled);
        QFETCH(bool, selfPlaced);
        QFETCH(bool, sentHere);
        QFETCH(qint64, terminalId);
        QFETCH(bool, kot);
        QFETCH(bool, alert);

        AlertRig r;
        // Stays offline while the terminal is selected and order 21 is noted, so both are in place
        // before the first poll can see the order.
        r.startSignedIn();
        if (terminalId > 0) {
            PosTerminalInfo terminal;
            terminal.id = terminalId;
            terminal.code = QStringLiteral("T%1").arg(terminalId);
            posWait(r.ctl->selectTerminal(terminal));
        }
        if (selfPlaced)
            r.ctl->registerSelfPlacedOrder(21);
        if (sentHere)
            r.ctl->noteSentFromHere(21);
        r.rig.goOnline();
        // Just below 21, the id that every row uses, so the order is always above the baseline and
        // only the rules under test can hold it back.
        r.state->baselineId = 20;
        r.state->orders = QJsonArray{polled};
        r.cycle();

        QCOMPARE(r.kotIds(), kot ? QList<qint64>{21} : QList<qint64>{});
        QCOMPARE(r.ctl->hasRegisterBanner(), alert);
        QCOMPARE(r.cues.size(), alert ? 1 : 0);
        QCOMPARE(r.ctl->lastNewOrderId(), std::optional<qint64>(21)); // seen either way
    }

    // Follows alerts from banner to queue to inbox. A bill request enters the inbox as soon as it
    // is raised, while an order enters it when its banner is dismissed. A bill request can
    // therefore lose the banner to an order without being lost.
    void bannerQueueAndInbox()
    {
        AlertRig r;
        r.signIn();
        // An id of 0 makes every order from 1 upwards new.
        r.state->baselineId = 0;
        r.state->floor = QJsonArray{floorOrder(1, false)};
        r.billCycle(); // floor baseline
        r.state->floor = QJsonArray{floorOrder(1, true, "T1")};
        r.billCycle();
        QCOMPARE(r.ctl->registerBannerAlert()->type, WaiterAlertType::billRequested);

        // A bill-request banner gives way to the lead of a batch.
        r.state->orders = QJsonArray{order(1), order(2), order(3, "zomato")};
        r.cycle();
        QCOMPARE(r.ctl->registerBannerAlert()->orderId, std::optional<qint64>(3));
        QCOMPARE(r.ctl->waiterAlerts().size(), 1); // the bill request stays in the inbox
        QCOMPARE(r.ctl->registerBillUnreadCount(), 1);

        // While an order banner shows, a new batch waits at the end of the queue.
        r.state->orders.append(order(4));
        r.cycle();
        QCOMPARE(r.ctl->registerBannerAlert()->orderId, std::optional<qint64>(3));
        QCOMPARE(orderIds(r.ctl->pendingNewOrderBanners()), (QList<qint64>{2, 1, 4}));
        QCOMPARE(r.ctl->property("pendingNewOrderBannerExtraCount").toInt(), 3);

        QSignalSpy changed(r.ctl, &PosController::changed);
        r.ctl->dismissRegisterBannerAlert();
        // The banner, the queue and the inbox all change in one dismissal, yet it is notified only
        // once.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(r.ctl->registerBannerAlert()->orderId, std::optional<qint64>(2));
        QCOMPARE(orderIds(r.ctl->waiterAlerts()), (QList<qint64>{3, 1})); // marketplace first, then the bill
        r.ctl->dismissRegisterBannerAlert();
        r.ctl->dismissRegisterBannerAlert();
        r.ctl->dismissRegisterBannerAlert();
        QVERIFY(!r.ctl->hasRegisterBanner());
        QCOMPARE(r.ctl->pendingNewOrderBannerExtraCount(), 0);
        // Dismissing 3, 2, 1 and 4 puts each at the head of its group, with marketplace orders
        // kept in front: 3, then 4, 1, 2. The last 1 is the older bill request for the same id.
        QCOMPARE(orderIds(r.ctl->waiterAlerts()), (QList<qint64>{3, 4, 1, 2, 1}));
        QCOMPARE(orderIds(r.stored()), orderIds(r.ctl->waiterAlerts()));
        // Dismissing a banner does not mark its alert as read, so all five still count.
        QCOMPARE(r.ctl->waiterUnreadAlertCount(), 5);
        QCOMPARE(r.ctl->property("waiterAlertList").toList().size(), 5);
        QCOMPARE(r.ctl->property("waiterAlertList").toList().first().toMap().value("type").toString(),
                 QStringLiteral("marketplaceOrder"));

        // Taking the banner hands it over without notifying.
        r.state->orders.append(order(5));
        // This cycle notifies by itself, so the count is taken after it and before the banner is
        // taken.
        r.cycle();
        const int before = int(changed.size());
        QCOMPARE(r.ctl->takeRegisterBannerAlert()->orderId, std::optional<qint64>(5));
        QVERIFY(!r.ctl->hasRegisterBanner());
        QCOMPARE(int(changed.size()), before);
    }

    // A repeated bill request is held back only while the earlier alert is unread and less than
    // 600 seconds old. At exactly 600 seconds it is raised again, and once read it may return at
    // once. A clock set back gives a negative age, which still counts as recent.
    void tenMinuteRule_data()
    {
        QTest::addColumn<int>("secondsLater");
        QTest::addColumn<bool>("readFirst");
        QTest::addColumn<int>("alerts");
        QTest::newRow("unread, 9:59 later") << 599 << false << 1;
        QTest::newRow("unread, 10 minutes later") << 600 << false << 2;
        QTest::newRow("read") << 0 << true << 2;
        QTest::newRow("unread, clock went back") << -300 << false << 1;
    }

    void tenMinuteRule()
    {
        QFETCH(int, secondsLater);
        QFETCH(bool, readFirst);
        QFETCH(int, alerts);

        AlertRig r;
        r.signIn();
        r.billCycle();
        // Only a change from not requested to requested can raise an alert, so the false step in
        // the middle is needed. Without it the second request would look like the first one
        // continuing, and the ten-minute rule would never be reached.
        for (bool requested : {true, false, true}) {
            // Skips the first request, when the inbox is still empty. The clock moves, or the
            // alert is read, just before the second one.
            if (requested && r.ctl->waiterAlerts().size() == 1) {
                r.now = r.now.addSecs(secondsLater);
                if (readFirst)
                    r.ctl->markAllWaiterAlertsRead();
            }
            r.state->floor = QJsonArray{floorOrder(8, requested, "Patio 2")};
            r.billCycle();
        }
        QCOMPARE(r.ctl->waiterAlerts().size(), alerts);
        QCOMPARE(r.ctl->waiterAlerts().first().body, QStringLiteral("Captain requested checkout for Patio 2"));
        QCOMPARE(r.ctl->waiterAlerts().first().tableId, std::optional<qint64>(108));
    }

    // Of 51 orders, 1001 takes the banner and 50 are left for the queue. The queue keeps 1000 and
    // 39 down to 1, while 40 to 49 go to the inbox, so a full queue moves alerts on instead of
    // dropping them.
    void inboxIsCappedAndQueueBounded()
    {
        AlertRig r;
        r.signIn();
        r.state->baselineId = 0;
        // A flood after an outage: two marketplace orders and 49 others.
        QJsonArray orders{order(1000, "zomato"), order(1001, "swiggy")};
        for (int id = 1; id <= 49; ++id)
            orders.append(order(id));
        r.state->orders = orders;
        r.cycle();

        QCOMPARE(r.ctl->registerBannerAlert()->orderId, std::optional<qint64>(1001));
        const QList<WaiterAlert> &queue = r.ctl->pendingNewOrderBanners();
        QCOMPARE(queue.size(), PosController::maxPendingNewOrderBanners);
        QCOMPARE(queue.first().orderId, std::optional<qint64>(1000)); // marketplace orders stay queued
        QCOMPARE(queue.at(1).orderId, std::optional<qint64>(39));      // the oldest others left the queue...
        QCOMPARE(orderIds(r.ctl->waiterAlerts()), (QList<qint64>{40, 41, 42, 43, 44, 45, 46, 47, 48, 49}));
        QCOMPARE(r.stored().size(), 10); // ...for the inbox, unread, so nothing goes unseen

        // Sends the whole queue to the inbox, so its limit is tested too. Marketplace orders hold
        // their place there: 1001 was dismissed first of all and still stands second, right behind
        // 1000.
        while (r.ctl->hasRegisterBanner())
            r.ctl->dismissRegisterBannerAlert();
        QCOMPARE(r.ctl->waiterAlerts().size(), PosController::maxWaiterAlerts);
        QCOMPARE(r.ctl->waiterAlerts().at(0).orderId, std::optional<qint64>(1000));
        QCOMPARE(r.ctl->waiterAlerts().at(1).orderId, std::optional<qint64>(1001));
        QCOMPARE(r.ctl->waiterAlerts().at(2).orderId, std::optional<qint64>(1)); // the last one dismissed
        QCOMPARE(r.stored().size(), PosController::maxWaiterAlerts);
    }

    // Drafts are looked at in the same cycle, after the new orders. Their alerts go straight to
    // the inbox, and one also takes the banner if nothing else is showing.
    void paymentDraftAlerts()
    {
        AlertRig r;
        r.signIn();
        r.state->baselineId = 0;
        // An order in the poll reply is needed, because an empty reply would end the cycle before
        // the drafts.
        r.state->orders = QJsonArray{order(1)};
        r.ctl->registerSelfPlacedOrder(503);
        // Only 501 and 502 may alert. Draft 1 came in as an order in the same cycle, 503 was
        // placed at this register, and 504 has the register's own source once trimmed and
        // lowercased.
        r.state->drafts = QJsonArray{
            QJsonObject{{"id", 1}, {"order_number", "A-1"}, {"status", "draft"}, {"source", "web"}},
            QJsonObject{{"id", 501}, {"order_number", "D-501"}, {"status", "draft"}, {"payment_status", "FAILED "},
                        {"source", "web"}, {"type", "takeaway"}, {"total", 120.5},
                        {"created_at", "2024-05-01T11:58:00"}},
            QJsonObject{{"id", 502}, {"status", "draft"}, {"payment_status", "unpaid"}},
            QJsonObject{{"id", 503}, {"status", "draft"}, {"source", "web"}},
            QJsonObject{{"id", 504}, {"status", "draft"}, {"source", " POS "}},
        };
        r.cycle();

        QCOMPARE(r.ctl->registerBannerAlert()->orderId, std::optional<qint64>(1)); // the poll's banner stays
        const QList<WaiterAlert> inbox = r.ctl->waiterAlerts();
        QCOMPARE(orderIds(inbox), (QList<qint64>{502, 501}));
        const WaiterAlert &failed = inbox.at(1);
        QCOMPARE(failed.id, QStringLiteral("draft-order-501"));
        QCOMPARE(failed.type, WaiterAlertType::newOrder);
        QCOMPARE(failed.title, QStringLiteral("Payment failed"));
        QCOMPARE(failed.body, QStringLiteral("Draft order D-501"));
        // Taken from the draft's created_at, two minutes before the rig's clock, and not from the
        // time of the poll.
        QCOMPARE(failed.at, QDateTime(QDate(2024, 5, 1), QTime(11, 58)));
        QCOMPARE(failed.orderType, std::optional<QString>("takeaway"));
        QCOMPARE(failed.total, std::optional<double>(120.5));
        QCOMPARE(inbox.at(0).title, QStringLiteral("Payment pending"));
        // Without an order number the text falls back to the id.
        QCOMPARE(inbox.at(0).body, QStringLiteral("Draft order #502"));
        QCOMPARE(orderIds(r.stored()), (QList<qint64>{502, 501}));
        // The first cue is for the polled order, and the second covers both drafts together.
        QCOMPARE(r.cues, (QList<AlertCue>{AlertCue::newOrder, AlertCue::newOrder}));

        // Known drafts raise nothing more; without a banner a new one takes it.
        r.ctl->dismissRegisterBannerAlert();
        r.state->orders.append(order(2));
        r.state->drafts.append(QJsonObject{{"id", 505}, {"status", "draft"}, {"source", "web"}});
        // No banner is showing by now, so this call must add nothing to the inbox, as the list of
        // five below confirms.
        r.ctl->dismissRegisterBannerAlert();
        r.cycle();
        QCOMPARE(r.ctl->registerBannerAlert()->orderId, std::optional<qint64>(2));
        r.ctl->dismissRegisterBannerAlert();
        // Draft 505 went in during the cycle because order 2 held the banner. Order 2 followed
        // when it was dismissed, so it stands in front.
        QCOMPARE(orderIds(r.ctl->waiterAlerts()), (QList<qint64>{2, 505, 1, 502, 501}));

        r.state->orders.append(order(3, "pos", {{"payment_status", "pending"}})); // suppressed: no banner
        r.state->drafts.append(QJsonObject{{"id", 506}, {"status", "draft"}, {"source", "web"}});
        r.cycle();
        QCOMPARE(r.ctl->registerBannerAlert()->id, QStringLiteral("draft-order-506"));
    }

    // The first bill cycle only records the floor. Table T1 already wants its bill then, so it
    // raises nothing, now or later, while order 2 alerts because its flag turns on after the
    // baseline.
    void billRequestPollTakesBaselineThenReportsChanges()
    {
        AlertRig r;
        r.signIn();
        r.state->floor = QJsonArray{floorOrder(1, true, "T1"), floorOrder(2, false)};
        QSignalSpy changed(r.ctl, &PosController::changed);
        r.billCycle(true);
        QVERIFY(r.ctl->registerFloorLoaded());
        QVERIFY(r.ctl->waiterAlerts().isEmpty());
        QCOMPARE(changed.size(), 1); // the inbox was read: notified even when silent

        r.billCycle(true);
        QCOMPARE(changed.size(), 1); // nothing new, silent

        r.state->floor = QJsonArray{floorOrder(1, true, "T1"), floorOrder(2, true, "")};
        r.billCycle(true);
        QCOMPARE(changed.size(), 2);
        QCOMPARE(r.ctl->waiterAlerts().size(), 1);
        const WaiterAlert alert = r.ctl->waiterAlerts().first();
        // The id includes the clock in milliseconds, so a later request for the same order gets an
        // id of its own and can be dismissed separately.
        QCOMPARE(alert.id, QStringLiteral("bill-reg-2-%1").arg(r.now.toMSecsSinceEpoch()));
        QCOMPARE(alert.title, QStringLiteral("Bill requested"));
        // The empty table name is treated like a missing one, and the order number F-2 stands in
        // for it.
        QCOMPARE(alert.body, QStringLiteral("Captain requested checkout for F-2"));
        QCOMPARE(alert.orderId, std::optional<qint64>(2));
        // With no banner showing, the same alert is both in the inbox and on the banner.
        QCOMPARE(r.ctl->registerBannerAlert()->id, alert.id);
        QCOMPARE(r.stored().size(), 1);
        QCOMPARE(r.ctl->registerFloorOrders().size(), 2);

        r.billCycle();
        QCOMPARE(r.ctl->waiterAlerts().size(), 1);

        // A failed fetch ends quietly and keeps the floor of the last cycle.
        r.rig.server.enqueueReply("GET", floorOrdersPath, FakeReply::json(503, QJsonObject{}));
        r.billCycle();
        QCOMPARE(r.ctl->registerFloorOrders().size(), 2);
        QVERIFY(!r.ctl->hasErrorMessage());
    }

    // A waiter's ticket held at a table and then sent on from another device:
    // the register's Held count follows the floor poll both ways.
    void heldCountFollowsTicketsHeldAndSentElsewhere()
    {
        AlertRig r;
        // Held through a shared pointer, so that changing it later also changes what the handler
        // answers.
        auto open = std::make_shared<QJsonArray>();
        r.rig.server.setHandler("GET", "/api/v1/pos/open-orders", [open](const RecordedRequest &) {
            return FakeReply::json(200, wrapped(QJsonObject{{"orders", *open}}));
        });
        r.signIn();
        QJsonObject held = floorOrder(7, false, "T7");
        held.insert("status", "held");
        // The first bill cycle sees an empty floor, so the held ticket arrives afterwards as a
        // change.
        r.billCycle(true);
        QCOMPARE(r.ctl->heldOrderCount(), 0);

        *open = QJsonArray{held};
        r.state->floor = QJsonArray{held};
        r.billCycle(true);
        // Waited for rather than checked at once, since the count may settle after the bill cycle
        // has returned.
        QTRY_COMPARE(r.ctl->heldOrderCount(), 1);

        *open = QJsonArray();
        held.insert("status", "confirmed");
        r.state->floor = QJsonArray{held};
        r.billCycle(true);
        QTRY_COMPARE(r.ctl->heldOrderCount(), 0);
    }

    // Inbox entries must outlive the controller, and a new controller that writes first must add
    // to the stored list instead of replacing it.
    void inboxSurvivesRestartAndEarlyWritesKeepIt()
    {
        AlertRig r;
        r.signIn();
        r.state->baselineId = 0;
        r.state->orders = QJsonArray{order(1), order(2, "zomato")};
        r.cycle();
        r.ctl->dismissRegisterBannerAlert();
        r.ctl->dismissRegisterBannerAlert();
        QCOMPARE(orderIds(r.stored()), (QList<qint64>{2, 1}));

        // The new-order poll may write before any bill cycle read the store.
        r.restart();
        r.signIn();
        r.state->drafts = QJsonArray{QJsonObject{{"id", 9}, {"status", "draft"}, {"source", "web"}}};
        r.state->orders = QJsonArray{order(3)};
        // Makes 3 the only new order after the restart. It takes the banner, so only draft 9 is
        // written to the inbox, behind marketplace order 2 and ahead of order 1. Had the write
        // ignored the store, only 9 would be left.
        r.state->baselineId = 2;
        r.cycle();
        QCOMPARE(orderIds(r.ctl->waiterAlerts()), (QList<qint64>{2, 9, 1}));
        QCOMPARE(orderIds(r.stored()), (QList<qint64>{2, 9, 1}));
        // The bill cycle must neither add the stored entries a second time nor undo the merge.
        r.billCycle();
        QCOMPARE(orderIds(r.ctl->waiterAlerts()), (QList<qint64>{2, 9, 1}));
    }

    // A register closed during service and started again: the waiter's new
    // order and the round added to an order it knew reach its kitchen printer;
    // what it printed before does not print again.
    void aRestartedRegisterPrintsWhatCameWhileItWasClosed()
    {
        const auto withRounds = [](QJsonObject o, QList<qint64> rounds) {
            QJsonArray items;
            for (const qint64 round : rounds)
                items.append(QJsonObject{{"name", "Dish"}, {"kot_round", round}});
            o.insert("items", items);
            return o;
        };
        // Gives each ticket as order/round, for example 10/2. A set hides repeats, so the number
        // of jobs is compared separately at the end.
        const auto printed = [](const AlertRig &r) {
            QSet<QString> out;
            for (const RecordedKot &kot : r.rig.printJobs.kots)
                out.insert(QStringLiteral("%1/%2").arg(kot.orderId).arg(kot.kotRound));
            return out;
        };
        AlertRig r;
        r.signIn();
        r.state->baselineId = 10;
        r.state->floor = QJsonArray{withRounds(order(10, "captain"), {1})};
        r.cycle();
        r.billCycle();
        // Order 10 is not above the baseline, and its first round is already on the floor at the
        // first look, so neither poll prints it.
        QVERIFY(r.rig.printJobs.kots.isEmpty());

        r.restart();
        r.now = r.now.addSecs(30 * 60);
        // The server's newest id has already reached 11, so a register that simply started over
        // from it could miss that order. Its first round must print all the same.
        r.state->baselineId = 11;
        r.state->orders = QJsonArray{withRounds(order(11, "captain"), {1})};
        r.state->floor = QJsonArray{withRounds(order(10, "captain"), {1, 2}), withRounds(order(11, "captain"), {1, 2})};
        r.signIn();
        r.cycle();
        r.billCycle();
        // Round 10/1 is absent because it was on the floor before the restart.
        QCOMPARE(printed(r), (QSet<QString>{"10/2", "11/1", "11/2"}));
        const qsizetype jobs = r.rig.printJobs.kots.size();
        r.restart();
        r.signIn();
        r.cycle();
        r.billCycle();
        // After a second restart with an unchanged server nothing prints again, so what was
        // handled is remembered beyond the controller's life.
        QCOMPARE(r.rig.printJobs.kots.size(), jobs);
    }

    void salesPaidLaterAreLookedAtInTurnsAfterTheNewOrders()
    {
        // Other registers' open tabs: each is looked at until paid, but only a
        // few per cycle, after the new orders, and never by two cycles at once.
        AlertRig r;
        r.signIn();
        const qsizetype perCycle = KitchenRoundWatch::looksPerCycle;
        // Four more than one cycle can look at, so one cycle cannot cover them. Two can, provided
        // looksPerCycle is at least 4.
        const qint64 tabs = perCycle + 4;
        const auto paid = std::make_shared<QSet<qint64>>();
        const auto slow = std::make_shared<bool>(false);
        // Reads the paid set when called, so a tab turns paid for the next look once its id is
        // inserted.
        const auto sale = [paid](qint64 id) {
            const QString payment = paid->contains(id) ? QStringLiteral("paid") : QStringLiteral("pending");
            return order(id, "pos", {{"pos_terminal_id", 6}, {"payment_status", payment}});
        };
        r.rig.server.setHandler("GET", "/api/v1/pos/orders/", [sale, slow](const RecordedRequest &request) {
            FakeReply reply = FakeReply::json(
                200, wrapped(QJsonObject{{"order", sale(request.path.split('/').last().toLongLong())}}));
            return *slow ? reply.delayed(150) : reply;
        }, FakePosServer::Match::Prefix);
        r.state->baselineId = 100;
        for (qint64 id = 101; id <= 100 + tabs; ++id)
            r.state->orders.append(sale(id));
        r.cycle();
        // The tabs are known after one cycle and leave the poll reply. The looks must go on even
        // when that reply is empty, unlike the payment drafts.
        r.state->orders = QJsonArray{};

        // What one cycle asked: the new orders first, then the sales looked at.
        const auto runCycle = [&r] {
            // Clears the recorded requests so that only this cycle's are examined; the handlers
            // keep answering.
            r.rig.server.clear();
            r.cycle();
            QList<qint64> looked;
            const QList<RecordedRequest> requests = r.rig.server.requests();
            for (const RecordedRequest &request : requests) {
                if (request.path.startsWith("/api/v1/pos/orders/"))
                    looked.append(request.path.split('/').last().toLongLong());
            }
            const bool newOrdersFirst = !requests.isEmpty() && requests.first().path == newOrdersPath;
            return std::make_pair(newOrdersFirst, looked);
        };
        QSet<qint64> lookedAt;
        // Drops tickets from the cycle that found the tabs, so the check below sees only what the
        // looks led to.
        r.rig.printJobs.kots.clear();
        paid->insert(100 + tabs - 1);
        for (int i = 0; i < 2; ++i) {
            const auto [newOrdersFirst, looked] = runCycle();
            QVERIFY(newOrdersFirst);
            QCOMPARE(looked.size(), perCycle);
            lookedAt.unite(QSet<qint64>(looked.cbegin(), looked.cend()));
        }
        // Every tab had its turn, and the paid one went to the kitchen once.
        QCOMPARE(lookedAt.size(), tabs);
        QCOMPARE(r.kotIds(), QList<qint64>{100 + tabs - 1});

        // Two cycles at once: the second does not look at the same sales again.
        *slow = true;
        r.rig.server.clear();
        // Both cycles start before either is waited for, and the delayed replies keep the first
        // one's looks unfinished while the second runs.
        QCoro::Task<void> first = r.ctl->refreshNewOrderAlerts();
        QCoro::Task<void> second = r.ctl->refreshNewOrderAlerts();
        posWait(std::move(first));
        posWait(std::move(second));
        qsizetype looks = 0;
        for (const RecordedRequest &request : r.rig.server.requests())
            looks += request.path.startsWith("/api/v1/pos/orders/");
        QCOMPARE(looks, perCycle);
        // The second cycle still polls for new orders and only leaves out the looks.
        QCOMPARE(r.newOrderRequests().size(), 2);
    }

    // An edit that changes nothing must neither notify nor write. To see a write, the stored inbox
    // is overwritten with a marker text, which survives only if the controller leaves the store
    // alone.
    void inboxEditsNotifyAndStoreOnlyOnChange()
    {
        AlertRig r;
        r.signIn();
        r.billCycle();
        r.state->floor = QJsonArray{floorOrder(1, false), floorOrder(2, false)};
        r.billCycle();
        // Both orders were on the floor without a request in the cycle before, so each raises its
        // own alert.
        r.state->floor = QJsonArray{floorOrder(1, true), floorOrder(2, true)};
        r.billCycle();
        QCOMPARE(r.ctl->waiterAlerts().size(), 2);

        const QString key = PosWaiterAlertsStorage::key(9);
        const auto marker = [&] { PosStorage::openPreferences()->setValue(key, QStringLiteral("untouched")); };
        const auto untouched = [&] { return PosStorage::openPreferences()->value(key).toString() == u"untouched"; };
        QSignalSpy changed(r.ctl, &PosController::changed);

        marker();
        r.ctl->dismissWaiterAlert(QStringLiteral("no-such-alert"));
        QVERIFY(untouched());
        r.ctl->dismissWaiterAlert(r.ctl->waiterAlerts().first().id);
        QCOMPARE(r.ctl->waiterAlerts().size(), 1);
        // The real edit replaced the marker with a full list, so the controller writes from its
        // own copy and not from what the store held.
        QCOMPARE(r.stored().size(), 1);

        r.ctl->markAllWaiterAlertsRead();
        QCOMPARE(r.ctl->waiterUnreadAlertCount(), 0);
        QCOMPARE(r.ctl->registerBillUnreadCount(), 0);
        QVERIFY(r.stored().first().isRead);
        marker();
        r.ctl->markAllWaiterAlertsRead();
        QVERIFY(untouched());

        // One for the dismissal and one for marking as read; the unknown id and the second marking
        // added none.
        QCOMPARE(changed.size(), 2);
        r.ctl->clearWaiterAlerts();
        QVERIFY(r.stored().isEmpty());
        marker();
        r.ctl->clearWaiterAlerts();
        QVERIFY(untouched());
        QCOMPARE(changed.size(), 3);
    }

    // Signing out empties the controller but leaves the stored inbox. Order 6 was dismissed into
    // it and is kept, while 7 was still on the banner and had not been stored.
    void signOutResetsAndPollersFollowTheSession()
    {
        AlertRig r;
        r.signIn();
        r.state->baselineId = 5;
        r.state->orders = QJsonArray{order(6)};
        r.cycle();
        r.ctl->dismissRegisterBannerAlert();
        r.state->orders.append(order(7));
        r.cycle();
        r.billCycle();
        QVERIFY(r.ctl->isNewOrderPolling());
        QVERIFY(r.ctl->isRegisterAlertPolling());

        posWait(r.ctl->logout());
        QVERIFY(!r.ctl->isNewOrderPolling());
        QVERIFY(!r.ctl->isRegisterAlertPolling());
        QVERIFY(r.ctl->waiterAlerts().isEmpty());
        QVERIFY(!r.ctl->waiterAlertsLoaded());
        QVERIFY(!r.ctl->hasRegisterBanner());
        QVERIFY(r.ctl->pendingNewOrderBanners().isEmpty());
        QVERIFY(!r.ctl->newOrderBaselineLoaded());
        QCOMPARE(r.ctl->lastNewOrderId(), std::nullopt);
        QVERIFY(!r.ctl->registerFloorLoaded());
        QVERIFY(r.ctl->registerFloorOrders().isEmpty());
        QCOMPARE(orderIds(r.stored()), QList<qint64>{6}); // the stored inbox stays

        // The next sign-in takes a fresh baseline; an order still unread in the
        // inbox from less than 10 minutes ago raises no second cue.
        const int cuesBefore = int(r.cues.size());
        // The server state is unchanged, so the fresh baseline is 5 again and both 6 and 7 come
        // back as new. The stored, unread 6 is held back, and 7 gets its banner and the single
        // extra cue.
        r.signIn();
        r.cycle();
        QCOMPARE(r.newOrderRequests().at(r.newOrderRequests().size() - 2).queryValue("baseline"),
                 QStringLiteral("1"));
        QCOMPARE(r.ctl->registerBannerAlert()->orderId, std::optional<qint64>(7));
        QCOMPARE(orderIds(r.ctl->pendingNewOrderBanners()), QList<qint64>{});
        QCOMPARE(r.cues.size(), cuesBefore + 1);
        // Holding back the alert does not hold back the ticket: order 6 is offered once in each
        // session.
        QCOMPARE(r.kotIds().count(6), 2); // the kitchen decides about repeats
    }

    void timersRunCyclesOnlyWhileAllowed()
    {
        AlertRig r;
        PosControllerTimings timings = fastTimings();
        // The only test that lets the timers do the polling. The short intervals are set before
        // sign-in, so they are in force when the session starts.
        timings.newOrderPoll = std::chrono::milliseconds(20);
        timings.registerAlertPoll = std::chrono::milliseconds(20);
        r.ctl->setTimings(timings);
        r.signIn();
        // The first cycle makes two requests, baseline and poll, so a third shows that the timer
        // fired again.
        QTRY_VERIFY(r.newOrderRequests().size() >= 3);
        QTRY_VERIFY(r.rig.requestsTo("GET", floorOrdersPath) >= 2);

        r.rig.goOffline();
        QTest::qWait(30); // a poll already on the wire lands meanwhile
        const int newOrders = int(r.newOrderRequests().size());
        // Long enough for about six intervals of 20 ms, so a poller that was still running would
        // show up in the count.
        QTest::qWait(120); // nothing may be polled offline: only time passes
        QCOMPARE(int(r.newOrderRequests().size()), newOrders);

        r.rig.goOnline();
        QTRY_VERIFY(r.newOrderRequests().size() > newOrders);
    }
};

// Runs on a plain QCoreApplication, so no display is needed. The test class with Q_OBJECT is
// defined in a .cpp, so its generated .moc has to be included here, after the class.
QTEST_GUILESS_MAIN(TestPosControllerAlerts)
#include "tst_pos_controller_alerts.moc"
