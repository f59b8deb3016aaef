/*
 * Drives a PosController against a fake HTTP server and checks the numbers and notices it gives
 * out: held tickets, today's orders, open marketplace orders, and the single reaction to a QR
 * payment that settles in the background. A test builds its own Rig, brings it to a signed-in,
 * online and idle state through readyOnline, then scripts replies and compares the controller's
 * getters with the requests, print jobs and displays the rig recorded. The counter tests need that
 * idle start, because they compare exact request counts. The payment tests go through
 * PaymentSessionManager, a process-wide instance whose sessions outlast a single test, so they
 * must not share order ids.
 */
#include "pos_controller_fixture.h"

#include "payments/payment_session_manager.h"
#include "services/offline/local_held_order_store.h"
#include "services/offline/offline_token_store.h"
#include "utils/json_utils.h"

using namespace ctl_fixture;

namespace {

const QByteArray openOrdersPath = "/api/v1/pos/open-orders";
const QByteArray recentOrdersPath = "/api/v1/pos/recent-orders";
const QByteArray draftSearchPath = "/api/v1/admin/orders";

// Pollers that would add requests of their own stay quiet.
PosControllerTimings quietTimings()
{
    // An hour is far longer than a test runs, so none of these four timers fires. A poll in the
    // middle of a test could start a recount and break checks such as exactly 2 open-order
    // requests.
    PosControllerTimings timings = fastTimings();
    timings.revisionPoll = 1h;
    timings.newOrderPoll = 1h;
    timings.registerAlertPoll = 1h;
    timings.waiterPoll = 1h;
    return timings;
}

// Sets just the item; the quantity and the other CartLine fields keep their defaults, since these
// tests count tickets and not what is on them.
CartLine teaLine()
{
    CartLine line;
    line.item.id = 10;
    line.item.name = QStringLiteral("Tea");
    line.item.price = 4.5;
    return line;
}

QJsonObject draftRow(qint64 id)
{
    // Rows differ in id and order number alone, so draftRow(7) used twice gives two equal rows,
    // which is how the repeated draft is made.
    return QJsonObject{{"id", id},           {"order_number", QStringLiteral("D-%1").arg(id)},
                       {"status", "draft"},  {"payment_status", "pending"},
                       {"source", "qr"},     {"total", 20}};
}

// Open orders 5 and 6; drafts 6 (also open), 7 twice and 8.
void serveHeldSources(Rig &rig, bool openOrdersFail = false)
{
    // Order 6 carries its id as the string "6" while draftRow(6) carries the number 6. The list
    // shows it once only if both are read as the same integer. With openOrdersFail this source
    // answers 500 while the drafts below still answer.
    rig.server.setReply("GET", openOrdersPath,
                        openOrdersFail ? FakeReply::json(500, QJsonObject{{"message", "down"}})
                                       : FakeReply::json(200, wrapped(QJsonObject{
                                                                  {"orders", QJsonArray{QJsonObject{{"id", 5}, {"token", 41}},
                                                                                        QJsonObject{{"id", "6"}}}}})));
    // Matching by prefix lets this reply also serve a request whose path continues after
    // draftSearchPath.
    rig.server.setReply("GET", draftSearchPath,
                        FakeReply::json(200, QJsonObject{{"data", QJsonArray{draftRow(6), draftRow(7), draftRow(7),
                                                                             draftRow(8)}}}),
                        FakePosServer::Match::Prefix);
}

// Recent-orders replies by their "filter".
void serveRecentOrders(Rig &rig, QHash<QString, FakeReply> byFilter)
{
    // The map is copied into the handler because requests arrive after this function has returned.
    // A filter without an entry gets 200 with an empty object, which is a successful answer that
    // holds no totals, not a failure.
    rig.server.setHandler("GET", recentOrdersPath, [byFilter](const RecordedRequest &request) {
        return byFilter.value(request.queryValue("filter"), FakeReply::json(200, QJsonObject{}));
    });
}

// Reduces rows to a list that can be compared in order: a row flagged is_local becomes the word
// "local", another row its id. Reading the id with parseJsonInt gives the string "6" and the
// number 6 the same key.
QStringList rowKeys(const QList<QJsonObject> &rows)
{
    QStringList keys;
    for (const QJsonObject &row : rows)
        keys.append(row.value("is_local").toBool() ? QStringLiteral("local")
                                                   : QString::number(parseJsonInt(row.value("id"))));
    return keys;
}

// Counts a request only if it also asks for 5 rows per page, so an expected count of 1 checks the
// page size along with the number of requests.
int requestsWithFilter(const Rig &rig, const QString &filter)
{
    int count = 0;
    for (const RecordedRequest &request : rig.server.requestsTo("GET", recentOrdersPath)) {
        if (request.queryValue("filter") == filter && request.queryValue("per_page") == "5")
            ++count;
    }
    return count;
}

// Each test uses its own order ids: the manager is process-wide.
PaymentSession shownSession(qint64 orderId)
{
    PaymentSessionManager &manager = PaymentSessionManager::instance();
    const PaymentSession session =
        manager.createPersisted(orderId, QStringLiteral("A-%1").arg(orderId),
                                QJsonObject{{"id", orderId}, {"order_number", QStringLiteral("A-%1").arg(orderId)}},
                                QStringLiteral("upi://pay?tr=%1").arg(orderId), 300, 250.0);
    // Each transition is awaited before the next, so the session passes through displayingQr and
    // is in waitingPayment when a test settles it.
    posWait(manager.transition(session.paymentSessionId, PaymentSessionStatus::displayingQr));
    posWait(manager.transition(session.paymentSessionId, PaymentSessionStatus::waitingPayment));
    return session;
}

// Gives the manager the server's status word directly, without a monitor round or an HTTP request.
// The controller hears of the change only by observing the manager, and that reaction is what the
// tests look at.
void settleAs(const PaymentSession &session, const QString &word)
{
    posWait(PaymentSessionManager::instance().reconcileAuthoritative(session.paymentSessionId, word));
}

// Filters by order because one test can show several sessions, as 7001 and 7002, and a job for
// another order must not change the count.
QList<RecordedKot> kotsFor(const Rig &rig, qint64 orderId)
{
    QList<RecordedKot> found;
    for (const RecordedKot &kot : rig.printJobs.kots) {
        if (kot.orderId == orderId)
            found.append(kot);
    }
    return found;
}

int receiptsFor(const Rig &rig, qint64 orderId)
{
    int count = 0;
    for (const RecordedReceipt &receipt : rig.printJobs.receipts)
        count += receipt.orderId == orderId ? 1 : 0;
    return count;
}

// Only the label varies. The expiry tests compare it with the session's order number to put either
// that session's own payment or a different one on the screen.
void showQr(Rig &rig, const QString &orderLabel)
{
    rig.displays.showPaymentQr(orderLabel, QStringLiteral("Spice Route"), QStringLiteral("upi://pay"), 300,
                               QStringLiteral("spice@upi"), 250.0);
}

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data fills the rows that its
// namesake reads with QFETCH. readyOnline stands above the slots section so that it is not taken
// for a test.
class TestPosControllerCounters : public QObject
{
    Q_OBJECT

    // Signed in and online, with the start-up recount finished and forgotten.
    static PosController &readyOnline(Rig &rig, const QJsonObject &bootstrap = bootstrapJson({"access_pos"}))
    {
        PosController &controller = rig.make(quietTimings());
        rig.startSignedIn();
        rig.answerBootstrap(bootstrap);
        // The sign-in above ran before this reply was set, so a bootstrap that names marketplace
        // platforms is fetched again here. Otherwise the controller would go online without
        // knowing the platforms it has to count.
        if (!bootstrap.value("marketplace_platforms").isUndefined())
            posWait(controller.refreshBootstrap());
        rig.goOnline();
        // On failure QTRY_VERIFY does a plain return, which does not compile in a function that
        // returns a reference, so it sits in a void lambda called on the spot. A failure leaves
        // the lambda only; the helper still goes on to return the controller.
        [&] { QTRY_VERIFY(!controller.isRecountingHeldOrders()); }();
        // This must come after the wait above: a recount still running would add its requests to
        // the cleared record and spoil the counts in the tests.
        rig.server.clear();
        return controller;
    }

private slots:
    void heldListMergesSourcesInOrder_data()
    {
        QTest::addColumn<bool>("openOrdersFail");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("counted");
        // Counted: 1 local + 2 open + drafts 7, 7, 8 (a repeated draft counts each time).
        QTest::newRow("open orders answered") << false << QStringList{"local", "5", "6", "7", "8"} << 6;
        // Without the open orders the recount comes to the 1 local ticket and leaves the drafts
        // out, although the list still shows drafts 6, 7 and 8. The count is therefore not simply
        // the length of the list, and here draft 6 is listed because no open order stands for it.
        QTest::newRow("open orders fail") << true << QStringList{"local", "6", "7", "8"} << 1;
    }

    void heldListMergesSourcesInOrder()
    {
        QFETCH(bool, openOrdersFail);
        QFETCH(QStringList, listed);
        QFETCH(int, counted);

        Rig rig;
        PosController &controller = readyOnline(rig);
        posWait(LocalHeldOrderStore::create(9, {teaLine()}, QStringLiteral("dine_in")));
        posWait(LocalHeldOrderStore::create(10, {teaLine()}, QStringLiteral("dine_in"))); // another branch
        serveHeldSources(rig, openOrdersFail);

        // The list is fetched before any recount in this test, so the cache can be compared with
        // exactly the rows that were returned. The ticket created for branch 10 must be missing
        // from it.
        const QList<QJsonObject> rows = posWait(controller.fetchHeldOrders());
        QCOMPARE(rowKeys(rows), listed);
        QCOMPARE(controller.heldRowsCache(), std::optional<QList<QJsonObject>>(rows));
        QCOMPARE(rowKeys(posWait(controller.fetchLocalHeldOrders())), QStringList{"local"});

        posWait(controller.refreshHeldOrderCount());
        QCOMPARE(controller.heldOrderCount(), counted);
        // After a recount with good answers the cache must still give the same rows in the same
        // order. For the failing case the test makes no claim about the cache.
        if (!openOrdersFail)
            QCOMPARE(rowKeys(*controller.heldRowsCache()), listed);
    }

    void offlineListsLocalRowsAndKeepsServerCounters()
    {
        Rig rig;
        PosController &controller = readyOnline(rig, [] {
            QJsonObject bootstrap = bootstrapJson({"access_pos"});
            bootstrap.insert("marketplace_platforms", QJsonArray{QJsonObject{{"provider", "zomato"}}});
            return bootstrap;
        }());
        posWait(LocalHeldOrderStore::create(9, {teaLine()}, QStringLiteral("dine_in")));
        serveHeldSources(rig);
        serveRecentOrders(rig, {{"today", FakeReply::json(200, wrapped({{"meta", QJsonObject{{"total", 12}}}}))},
                                {"zomato", FakeReply::json(200, wrapped({{"summary", QJsonObject{{"open", 3}}}}))}});
        // Fills the counters online first, so that there is something to keep later: 1 local + 2
        // open + 3 draft rows = 6 held, 12 for today and 3 open on the platform.
        posWait(controller.refreshHeldOrderCount());
        QCOMPARE(controller.heldOrderCount(), 6);
        QCOMPARE(controller.todayOrderCount(), 12);

        rig.goOffline();
        // Cleared only after going offline, so the two zero counts at the end speak of requests
        // made while offline.
        rig.server.clear();
        QCOMPARE(rowKeys(posWait(controller.fetchHeldOrders())), QStringList{"local"});
        posWait(controller.refreshHeldOrderCount());
        // The held count falls from 6 to the 1 ticket stored on this device, while the two
        // counters that only the server can answer keep 12 and 3.
        QCOMPARE(controller.heldOrderCount(), 1);
        QCOMPARE(controller.todayOrderCount(), 12);
        QCOMPARE(controller.marketplaceOpenCounts(), (QHash<QString, int>{{"zomato", 3}}));
        QCOMPARE(rig.requestsTo("GET", openOrdersPath), 0);
        QCOMPARE(rig.requestsTo("GET", recentOrdersPath), 0);
    }

    void recountsDuringOneRecountCauseExactlyOneMore()
    {
        Rig rig;
        PosController &controller = readyOnline(rig);
        // The 200 ms delay holds the first recount open while the ten further calls arrive. With
        // an instant reply they might find it already finished and start recounts of their own.
        rig.server.setReply("GET", openOrdersPath,
                            FakeReply::json(200, wrapped(QJsonObject{{"orders", QJsonArray{QJsonObject{{"id", 5}}}}}))
                                .delayed(200));

        // A QCoro task starts running when it is created, so the recount is already in flight on
        // the next line although nothing has awaited it yet.
        QCoro::Task<void> first = controller.refreshHeldOrderCount();
        QVERIFY(controller.isRecountingHeldOrders());
        std::vector<QCoro::Task<void>> joined;
        for (int i = 0; i < 10; ++i)
            joined.push_back(controller.refreshHeldOrderCount());
        posWait(std::move(first));
        for (QCoro::Task<void> &task : joined)
            posWait(std::move(task)); // every caller is released, none waits forever

        QTRY_VERIFY(!controller.isRecountingHeldOrders());
        // Eleven calls cost two requests: the first call's own, and one further recount shared by
        // the ten that came while it ran. The further one is needed because the first answer may
        // be older than the change that caused the later calls. The wait above lets it finish
        // before the count is read.
        QCOMPARE(rig.requestsTo("GET", openOrdersPath), 2);
        QCOMPARE(controller.heldOrderCount(), 1);

        // Idle again: the next call recounts once more, and only once.
        posWait(controller.refreshHeldOrderCount());
        QTRY_VERIFY(!controller.isRecountingHeldOrders());
        QCOMPARE(rig.requestsTo("GET", openOrdersPath), 3);
    }

    void marketplaceAndTodayCountsKeepPreviousOnFailure()
    {
        Rig rig;
        QJsonObject bootstrap = bootstrapJson({"access_pos"});
        // The padded, capitalised name must come out as a trimmed lower-case key, both in
        // marketplaceOpenCounts and in the filter sent to the server.
        bootstrap.insert("marketplace_platforms",
                         QJsonArray{QJsonObject{{"provider", " Zomato "}}, QJsonObject{{"provider", "swiggy"}}});
        PosController &controller = readyOnline(rig, bootstrap);
        rig.server.setReply("GET", openOrdersPath,
                            FakeReply::json(200, wrapped(QJsonObject{
                                                     {"orders", QJsonArray{QJsonObject{{"id", 5}, {"token", 41}}}}})));

        const QJsonArray todays{QJsonObject{{"id", 4}, {"token", "57"}}, QJsonObject{{"id", 3}, {"token", 12}}};
        // Covers the places a count can come from. The first platform has summary.open 3, which
        // wins over its meta.total 9; the second has a null open, so its meta.total 4 is used.
        // Today's total is the string "12" and must read as 12.
        serveRecentOrders(
            rig, {{"today", FakeReply::json(200, wrapped({{"meta", QJsonObject{{"total", "12"}}},
                                                          {"orders", todays}}))},
                  {"zomato", FakeReply::json(200, wrapped({{"summary", QJsonObject{{"open", 3}}},
                                                           {"meta", QJsonObject{{"total", 9}}}}))},
                  {"swiggy", FakeReply::json(200, wrapped({{"summary", QJsonObject{{"open", QJsonValue()}}},
                                                           {"meta", QJsonObject{{"total", 4}}}}))}});
        posWait(controller.refreshHeldOrderCount());
        QCOMPARE(controller.todayOrderCount(), 12);
        QCOMPARE(controller.marketplaceOpenCounts(), (QHash<QString, int>{{"zomato", 3}, {"swiggy", 4}}));
        QCOMPARE(requestsWithFilter(rig, "zomato"), 1);
        // Every token read teaches the offline counter, so offline sales continue the sequence.
        auto lastToken = [session = rig.session()](SqliteDatabase &db) {
            return OfflineTokenStore::lastValue(db, OfflineTokenStore::scopeFor(session));
        };
        // The tokens read are 41 from the open orders and "57" and 12 from today's. The counter
        // must end at the highest, 57: the 12 read after it must not pull it back, and the string
        // form must count as a number.
        QCOMPARE(posWait(rig.database->run(lastToken)), qint64(57));

        // A failed platform keeps its count; a reply without "meta" keeps today's.
        serveRecentOrders(rig, {{"today", FakeReply::json(200, wrapped({{"orders", QJsonArray()}}))},
                                {"zomato", FakeReply::json(500, QJsonObject{{"message", "down"}})},
                                {"swiggy", FakeReply::json(200, wrapped({}))}});
        posWait(controller.refreshHeldOrderCount());
        QCOMPARE(controller.todayOrderCount(), 12);
        // The first platform answered 500 and keeps 3. The second answered 200 without summary or
        // meta, which is a valid answer and reads as 0. Today's count differs in this, as a reply
        // without meta leaves it at 12.
        QCOMPARE(controller.marketplaceOpenCounts(), (QHash<QString, int>{{"zomato", 3}, {"swiggy", 0}}));

        // A platform gone from the bootstrap leaves the counts.
        bootstrap.insert("marketplace_platforms", QJsonArray{QJsonObject{{"provider", "swiggy"}}});
        rig.answerBootstrap(bootstrap);
        posWait(controller.refreshBootstrap());
        // Waits out any recount the new bootstrap started, so the next call starts from an idle
        // controller.
        QTRY_VERIFY(!controller.isRecountingHeldOrders());
        posWait(controller.refreshHeldOrderCount());
        QCOMPARE(controller.marketplaceOpenCounts(), (QHash<QString, int>{{"swiggy", 0}}));

        // Signing out empties the marketplace counts only; the next recount zeroes the rest.
        posWait(controller.logout());
        QVERIFY(controller.marketplaceOpenCounts().isEmpty());
        QCOMPARE(controller.todayOrderCount(), 12);
        posWait(controller.refreshHeldOrderCount());
        QCOMPARE(controller.todayOrderCount(), 0);
        QCOMPARE(controller.heldOrderCount(), 0);
    }

    void backgroundPaymentPrintsOnce()
    {
        Rig rig;
        PosController &controller = readyOnline(rig);
        PaymentSessionManager &manager = PaymentSessionManager::instance();
        QVERIFY(manager.isStarted());
        const PaymentSession session = shownSession(7001);

        settleAs(session, "paid");
        // Printing goes on after settleAs has returned, so the test waits for the session's
        // receiptPrinted mark before it counts jobs.
        QTRY_VERIFY(manager.sessionForOrder(7001)->receiptPrinted);
        QCOMPARE(controller.paymentSessionNotice(), std::optional<QString>("Payment received: A-7001"));

        const QList<RecordedKot> kots = kotsFor(rig, 7001);
        QCOMPARE(kots.size(), 1);
        QCOMPARE(kots.first().orderNumber, QStringLiteral("A-7001"));
        QCOMPARE(kots.first().source, QStringLiteral("pos"));
        QVERIFY(kots.first().cashierCheckout);
        // The session was created with id and order_number alone; source and payment_status are
        // added for the kitchen ticket. The comparison is exact, so another added field would fail
        // it.
        QCOMPARE(kots.first().order, std::optional<QJsonObject>(QJsonObject{
                                         {"id", 7001}, {"order_number", "A-7001"}, {"source", "pos"},
                                         {"payment_status", "paid"}}));
        QCOMPARE(receiptsFor(rig, 7001), 1);
        // takePaymentSessionNotice hands the text over and empties it, while paymentSessionNotice
        // used above only looks. The next check depends on that difference.
        QCOMPARE(controller.takePaymentSessionNotice(), std::optional<QString>("Payment received: A-7001"));
        QVERIFY(!controller.hasPaymentSessionNotice());

        // The same paid state seen again (a second notification) is not reacted to.
        settleAs(session, "paid");
        shownSession(7002); // notifies the observers
        QTest::qWait(20); // nothing more may print: only time passes
        QCOMPARE(kotsFor(rig, 7001).size(), 1);
        QCOMPARE(receiptsFor(rig, 7001), 1);
        QVERIFY(!controller.hasPaymentSessionNotice());

        posWait(controller.logout());
        QVERIFY(!manager.isStarted());
    }

    void paidWithReceiptPrintedPrintsNothing()
    {
        Rig rig;
        PosController &controller = readyOnline(rig);
        const PaymentSession session = shownSession(7101);
        // The mark is set before the payment settles, so the controller finds the receipt already
        // dealt with and must leave out the kitchen ticket and the notice as well.
        posWait(PaymentSessionManager::instance().markReceiptPrinted(session.paymentSessionId));

        settleAs(session, "paid");
        QTest::qWait(20); // nothing may print: only time passes
        QVERIFY(kotsFor(rig, 7101).isEmpty());
        QCOMPARE(receiptsFor(rig, 7101), 0);
        QVERIFY(!controller.hasPaymentSessionNotice());
    }

    void expiredAndFailedSessions_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("held");
        QTest::addColumn<QString>("onScreen"); // "own", "other" or ""
        QTest::addColumn<bool>("toast");
        QTest::addColumn<bool>("displaysTold");

        const QString expired = QStringLiteral("expired");
        const QString failed = QStringLiteral("failed");
        const QString own = QStringLiteral("own");
        const QString other = QStringLiteral("other");
        // In these rows an expired session gives a notice only if it was held and another payment
        // is on the screen. If its own QR is showing, the displays are told instead, and a session
        // not held gives neither. A failed session gives no notice, and reaches the displays only
        // while its own QR is showing.
        QTest::newRow("held, other payment on screen") << expired << true << other << true << false;
        QTest::newRow("held, own payment on screen") << expired << true << own << false << true;
        QTest::newRow("not held") << expired << false << QString() << false << false;
        QTest::newRow("failed on screen") << failed << true << own << false << true;
        QTest::newRow("failed elsewhere") << failed << true << other << false << false;
    }

    void expiredAndFailedSessions()
    {
        QFETCH(QString, word);
        QFETCH(bool, held);
        QFETCH(QString, onScreen);
        QFETCH(bool, toast);
        QFETCH(bool, displaysTold);

        // The function runs once per row, and the manager still has the sessions of earlier rows.
        // A static counter gives each row a fresh order, 7201 to 7205 for the five rows, clear of
        // the ids used by the other tests.
        static qint64 nextOrder = 7200;
        const qint64 orderId = ++nextOrder;
        const QString number = QStringLiteral("A-%1").arg(orderId);

        Rig rig;
        PosController &controller = readyOnline(rig);
        const PaymentSession session = shownSession(orderId);
        if (held)
            posWait(PaymentSessionManager::instance().markHeldForNewOrder(session.paymentSessionId));
        if (!onScreen.isEmpty())
            showQr(rig, onScreen == "own" ? number : QStringLiteral("B-1"));

        settleAs(session, word);
        QCOMPARE(controller.paymentSessionNotice(),
                 toast ? std::optional<QString>(QStringLiteral("QR expired: ") + number) : std::nullopt);
        const QStringList &told = word == "expired" ? rig.displays.expired : rig.displays.failed;
        QCOMPARE(told.contains(number), displaysTold);
        QVERIFY(kotsFor(rig, orderId).isEmpty());
    }

    void seenStatesOutliveSignOut()
    {
        Rig rig;
        PosController &controller = readyOnline(rig);
        const PaymentSession first = shownSession(7301);
        posWait(PaymentSessionManager::instance().markHeldForNewOrder(first.paymentSessionId));
        settleAs(first, "expired");
        QCOMPARE(controller.takePaymentSessionNotice(), std::optional<QString>("QR expired: A-7301"));

        posWait(controller.logout());
        // Session 7301 is still expired in the manager when it notifies again. A controller that
        // forgot at sign-out which states it had handled would post the notice a second time.
        rig.startSignedIn(); // the manager starts again and notifies
        QVERIFY(PaymentSessionManager::instance().isStarted());
        QVERIFY(!controller.hasPaymentSessionNotice());

        // Still listening: a new state is reacted to.
        const PaymentSession second = shownSession(7302);
        posWait(PaymentSessionManager::instance().markHeldForNewOrder(second.paymentSessionId));
        settleAs(second, "expired");
        QCOMPARE(controller.paymentSessionNotice(), std::optional<QString>("QR expired: A-7302"));
    }

    // Real monitor timing (3 s): the server's answer reaches the manager
    // through the controller's status fetcher.
    void serverPaidAnswerSettlesThroughMonitor()
    {
        Rig rig;
        PosController &controller = readyOnline(rig);
        // The answer says paid is true while its status is still "pending"; the paid flag must be
        // enough to settle the session.
        rig.server.setReply("GET", "/api/v1/pos/orders/7401/payment/status",
                            FakeReply::json(200, wrapped(QJsonObject{{"paid", true}, {"status", "pending"}})));
        const PaymentSession session = shownSession(7401);
        PaymentSessionManager::instance().startMonitor(session.paymentSessionId);

        // The first monitor round comes after about 3 s, so the wait is raised to 10 s to leave
        // room for a slow machine or a further round.
        QTRY_VERIFY_WITH_TIMEOUT(receiptsFor(rig, 7401) == 1, 10000);
        QCOMPARE(kotsFor(rig, 7401).size(), 1);
        QCOMPARE(controller.paymentSessionNotice(), std::optional<QString>("Payment received: A-7401"));
        const QList<RecordedRequest> asked = rig.server.requestsTo("GET", "/api/v1/pos/orders/7401/payment/status");
        QVERIFY(!asked.isEmpty());
        // The header shows that the request was made with the signed-in session's token, which the
        // manager can use only through the controller's fetcher.
        QCOMPARE(asked.first().header("Authorization"), QByteArray("Bearer bearer-1"));
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is declared in a .cpp file and not in a header.
QTEST_GUILESS_MAIN(TestPosControllerCounters)
#include "tst_pos_controller_counters.moc"
