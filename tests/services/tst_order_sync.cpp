/*
 * Runs the order sync service against a fake HTTP server and a real database file, to pin down
 * which queued sales are sent, in what order, and what a reply does to the row and to the rest of
 * the run. A test usually sets the connection state, queues sales, scripts replies and then calls
 * configure() with a session, which starts a run when online. Queued replies are used up first,
 * after which the route's own answer applies. The checks compare three views: the requests the
 * server recorded, the stored rows, and the counts and last error the service exposes. Time-based
 * behaviour is held still by long intervals and a test clock, so a test that needs the timer
 * shortens it itself.
 */
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>

#include "models/menu.h"
#include "services/offline/bootstrap_cache.h"
#include "services/offline/connectivity_service.h"
#include "services/offline/order_sync_service.h"
#include "services/offline/pending_order_store.h"
#include "services/offline/pos_database.h"
#include "services/pos_api.h"
#include "utils/pos_errors.h"
#include "demo_server/demo_branch.h"
#include "support/fake_pos_server.h"
#include "support/pos_wait.h"

using namespace std::chrono_literals;

// Lets the status be stored in a QVariant, which the data tables need to carry it as a column.
Q_DECLARE_METATYPE(PendingOrderStatus)

namespace {

// The connectivity probe asks this path, so the reply set for it decides whether the service
// counts as online.
constexpr char healthPath[] = "/api/v1/health";
constexpr char ordersPath[] = "/api/v1/pos/orders";
constexpr qint64 branch = 3;
constexpr qint64 restaurant = 7;

QJsonObject salePayload(int menuItemId = 11)
{
    return QJsonObject{
        {"items", QJsonArray{QJsonObject{{"menu_item_id", menuItemId}, {"quantity", 2}}}},
        {"cart_snapshot", QJsonArray{QJsonObject{{"menu_item_id", menuItemId}, {"name", "Tea"}, {"quantity", 2},
                                                 {"unit_price", 2.5}, {"line_total", 5.0}}}},
        {"type", "takeaway"},
        {"pos_register_payment", QJsonObject{{"method", "cash"}, {"cash_tendered", 10}}},
    };
}

// Keys in the order the requests arrived, repeats included, so a list comparison checks the
// sending order and also that nothing was sent twice.
QStringList postedKeys(const FakePosServer &server)
{
    QStringList keys;
    for (const RecordedRequest &request : server.requestsTo("POST", ordersPath))
        keys.append(QString::fromUtf8(request.header("Idempotency-Key")));
    return keys;
}

} // namespace

class TestOrderSync : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void sendsOldestFirstWithStoredKey();
    void replyDecidesSaleAndRun_data();
    void replyDecidesSaleAndRun();
    void storedPayloadRules_data();
    void storedPayloadRules();
    void failedSaleIsSentAgainOnlyBy_data();
    void failedSaleIsSentAgainOnlyBy();
    void orphanedSyncingRowIsSentAfterRestart();
    void appliedThenDroppedIsPlacedExactlyOnce();
    void otherScopeSalesStayQueuedAndCounted();
    void runDoesNothingWhen_data();
    void runDoesNothingWhen();
    void goingOfflineStopsBeforeNextSale();
    void timerSendsOnlyPendingSales();
    void destroyedMidRunStillRecordsOutcome();
    void createOfflineOrderQueuesForSession();
    void refusalForAnItemSwitchedOffSaysWhatToDo_data();
    void refusalForAnItemSwitchedOffSaysWhatToDo();
    void paidSaleOfADeletedItemIsBookedAsSold_data();
    void paidSaleOfADeletedItemIsBookedAsSold();
    void aSaleBookedAtAnotherTotalIsKept_data();
    void aSaleBookedAtAnotherTotalIsKept();

private:
    void makeService();
    void goOnline();
    void goOffline();
    // Without a scope the sale gets the scope of the session member as it is at the time of the
    // call, so a test that replaces the session must do so before queueing.
    QString queue(const QString &key, QJsonObject payload = salePayload(),
                  std::optional<PendingOrderScope> scope = std::nullopt, qint64 branchId = branch);
    PendingOrder row(const QString &key);
    void waitUntilIdle();

    // From here to the service, the members are declared in the order they depend on each other.
    // The raw pointers passed between them stay valid because destruction runs the other way
    // round.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<PosDatabase> database;
    std::unique_ptr<FakePosServer> server;
    std::unique_ptr<QNetworkAccessManager> network;
    std::unique_ptr<PosApi> api;
    std::unique_ptr<ConnectivityService> connectivity;
    std::unique_ptr<OrderSyncService> sync;
    PosSession session;
    // Read by the store's test clock through a captured pointer to this object, so changing it
    // changes the time stamped on the next queued sale.
    qint64 clockMs = 0;
};

// Builds everything anew for a test function or data row, so no row, recorded request or
// connection state carries over. The server must listen before its address is copied into the
// session.
void TestOrderSync::init()
{
    // PosApi keeps process-wide state that tests change through static calls, such as the time
    // scale and the rate-limit pause. Without a reset, a scale of 0.01 would cut the 20 s order
    // limit to 200 ms in later tests that delay a reply by 300 or 400 ms.
    PosApi::resetProcessStateForTesting();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    database = std::make_unique<PosDatabase>(dir->filePath("pos.db"));
    PosDatabase::setInstance(database.get());
    clockMs = 1'700'000'000'000;
    PendingOrderStore::setClockForTesting([this] { return clockMs; });

    server = std::make_unique<FakePosServer>();
    QVERIFY(server->listen());
    server->setReply("GET", healthPath, FakeReply::json(200, QJsonObject{{"status", "ok"}}));
    // Orders are answered per idempotency key: a repeated key gets the order already made and does
    // not create another.
    server->serveIdempotentOrders(ordersPath);

    network = std::make_unique<QNetworkAccessManager>();
    api = std::make_unique<PosApi>(network.get());
    connectivity = std::make_unique<ConnectivityService>(api.get());
    connectivity->setProbeTimeout(500ms);
    // An hour is longer than a test lasts, so the status changes through the probes a test asks
    // for and not on a timer.
    connectivity->setProbeInterval(1h);
    makeService();

    session = PosSession{};
    session.serverUrl = server->url();
    session.token = "tok-1";
    session.restaurantId = restaurant;
    session.branchId = branch;
}

// Takes things down in reverse order of creation, so nothing is destroyed while a later object
// still holds a pointer to it. The database goes before its folder, and the clock callback is
// removed because it captures this object.
void TestOrderSync::cleanup()
{
    sync.reset();
    connectivity.reset();
    api.reset();
    network.reset();
    server.reset();
    database.reset();
    dir.reset();
    PendingOrderStore::setClockForTesting(nullptr);
    PosApi::resetProcessStateForTesting();
}

// Also called by the restart test to get a second service on the same connection objects. The
// hour-long interval keeps the timer out of tests that do not ask for it.
void TestOrderSync::makeService()
{
    sync = std::make_unique<OrderSyncService>(api.get(), connectivity.get());
    sync->setSyncInterval(1h);
}

// Sets the healthy reply again, since goOffline() may have replaced it, and then probes. A failed
// check in here ends just this helper; the calling test carries on with the failure recorded.
void TestOrderSync::goOnline()
{
    server->setReply("GET", healthPath, FakeReply::json(200, QJsonObject{{"status", "ok"}}));
    connectivity->updateServerUrl(server->url());
    QVERIFY(posWait(connectivity->checkConnectivity()));
    QCOMPARE(connectivity->status(), ConnectionStatus::online);
}

// Repeats the probe until the status changes, so the helper does not depend on how many failures
// the service wants before it reports offline. Each probe on the way must itself fail.
void TestOrderSync::goOffline()
{
    server->setReply("GET", healthPath, FakeReply::json(503, QJsonObject{}));
    connectivity->updateServerUrl(server->url());
    while (connectivity->status() != ConnectionStatus::offline)
        QVERIFY(!posWait(connectivity->checkConnectivity()));
}

QString TestOrderSync::queue(const QString &key, QJsonObject payload, std::optional<PendingOrderScope> scope,
                             qint64 branchId)
{
    const PendingOrder order = posWait(PendingOrderStore::create(
        branchId, key, std::move(payload), QStringLiteral("tokens|%1").arg(branchId),
        scope.value_or(PendingOrderScope::forSession(session))));
    // Moves the clock on a second so that sales queued one after the other have distinct, rising
    // times. Sending order goes by these times.
    clockMs += 1000;
    return order.localUuid;
}

// Reads the row afresh on each call, which is why it can be used inside the retrying checks. A
// missing row aborts the program, as QVERIFY returns without a value and cannot be used in a
// function that must return one.
PendingOrder TestOrderSync::row(const QString &key)
{
    const std::optional<PendingOrder> found = posWait(PendingOrderStore::getByUuid(key));
    if (!found)
        qFatal("no queued row %s", qPrintable(key));
    return *found;
}

// An idle service looks the same before a run as after one, so tests that need proof of a run also
// wait for a request or a row status.
void TestOrderSync::waitUntilIdle()
{
    // A configure() run starts after the counts are read; give it the chance first.
    QTest::qWait(20); // a configure() run starts meanwhile
    QTRY_VERIFY_WITH_TIMEOUT(!sync->isSyncing(), 10000);
}

// Checks the sending order, the body and headers of the requests, and what a successful reply
// writes to the row.
void TestOrderSync::sendsOldestFirstWithStoredKey()
{
    goOnline();
    // Queued out of time order: the oldest sale goes first, not the first row.
    clockMs += 5000;
    queue("sale-c");
    // Counted from the start time, sale-c is stamped at 5 s and the clock then stands at 6 s.
    // Going back 4 s puts sale-a at 2 s and sale-b at 3 s, so the order by time is a, b, c while
    // the order of insertion is c, a, b.
    clockMs -= 4000;
    queue("sale-a");
    queue("sale-b");

    sync->configure(session);
    QTRY_COMPARE(server->createdOrderCount(), 3);
    waitUntilIdle();

    QCOMPARE(postedKeys(*server), (QStringList{"sale-a", "sale-b", "sale-c"}));
    for (const RecordedRequest &request : server->requestsTo("POST", ordersPath)) {
        const QJsonObject body = request.jsonBody();
        // The key travels in both the body and the header, and the two must agree, or a resend
        // could be taken for a different sale.
        QCOMPARE(body.value("idempotency_key").toString(), QString::fromUtf8(request.header("Idempotency-Key")));
        QCOMPARE(body.value("type").toString(), QString("takeaway"));
        QCOMPARE(body.value("pos_register_payment").toObject().value("method").toString(), QString("cash"));
        // The scope is kept with the row to decide where the sale belongs and must not reach the
        // server.
        QVERIFY(!body.contains("local_scope"));
        const PendingOrder sent = row(body.value("idempotency_key").toString());
        // The token the guest's slips carry, register mark and all.
        QCOMPARE(body.value("offline_token").toString(), *sent.offlineTokenLabel());
        QVERIFY(body.value("offline_token").toString().endsWith(QStringLiteral("-%1").arg(*sent.offlineToken())));
        QCOMPARE(request.header("Authorization"), QByteArray("Bearer tok-1"));
    }
    const PendingOrder first = row("sale-a");
    QCOMPARE(first.status, PendingOrderStatus::synced);
    // The fake server numbers orders as they are created, so id 1 for sale-a and id 3 for sale-c
    // confirm the sending order from the reply side.
    QCOMPARE(first.serverOrderId, std::optional<qint64>(1));
    QCOMPARE(first.serverOrderNumber, std::optional<QString>("SRV-1"));
    QVERIFY(first.syncedAt.has_value());
    QCOMPARE(row("sale-c").serverOrderId, std::optional<qint64>(3));
    QCOMPARE(sync->pendingCount(), 0);
    QCOMPARE(sync->failedCount(), 0);
}

// Separates two kinds of outcome. Trouble with the server or the connection says nothing about the
// sale, so it stays pending and the run ends. A refusal, or a success reply without an order,
// belongs to that one sale, so it is marked failed and the next one is sent.
void TestOrderSync::replyDecidesSaleAndRun_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<int>("times"); // a dropped request is silently sent again once
    QTest::addColumn<bool>("timeLimited");
    QTest::addColumn<PendingOrderStatus>("second");
    QTest::addColumn<bool>("thirdSent");

    const QJsonObject busy{{"message", "Server busy"}};
    const QJsonObject invalid{{"message", "The selected menu item is no longer sold."}};
    QTest::newRow("503 stops the run, sale stays pending")
        << FakeReply::json(503, busy) << 1 << false << PendingOrderStatus::pending << false;
    QTest::newRow("500 stops the run") << FakeReply::raw(500, "oops") << 1 << false << PendingOrderStatus::pending
                                       << false;
    QTest::newRow("408 stops the run") << FakeReply::json(408, busy) << 1 << false << PendingOrderStatus::pending
                                       << false;
    // Two drops are scripted because the request is sent again unasked. With one, the resend would
    // get the route's normal answer and the sale would end as synced.
    QTest::newRow("no reply stops the run")
        << FakeReply::droppedConnection() << 2 << false << PendingOrderStatus::pending << false;
    QTest::newRow("no reply within the time limit stops the run")
        << FakeReply::unanswered() << 1 << true << PendingOrderStatus::pending << false;
    QTest::newRow("422 fails the sale, the run goes on")
        << FakeReply::json(422, invalid) << 1 << false << PendingOrderStatus::failed << true;
    QTest::newRow("400 fails the sale, the run goes on")
        << FakeReply::json(400, invalid) << 1 << false << PendingOrderStatus::failed << true;
    QTest::newRow("success without an order fails the sale")
        << FakeReply::json(201, QJsonObject{{"data", QJsonObject{}}}) << 1 << false << PendingOrderStatus::failed
        << true;
}

// Three sales are queued and the scripted reply meets the second. The first proves the run was
// working, and the third shows whether it went on.
void TestOrderSync::replyDecidesSaleAndRun()
{
    QFETCH(FakeReply, reply);
    QFETCH(int, times);
    QFETCH(bool, timeLimited);
    QFETCH(PendingOrderStatus, second);
    QFETCH(bool, thirdSent);

    goOnline();
    queue("first");
    queue("second");
    queue("third");
    // Takes up the first place in the reply queue with the normal answer, so that the reply under
    // test falls to the second sale.
    server->enqueueReply("POST", ordersPath, FakeReply::routeAnswer());
    for (int i = 0; i < times; ++i)
        server->enqueueReply("POST", ordersPath, reply);
    if (timeLimited)
        PosApi::setTimeScaleForTesting(0.01); // the 20 s order limit becomes 200 ms

    sync->configure(session);
    QTRY_VERIFY(server->requestsTo("POST", ordersPath).size() >= 2);
    waitUntilIdle();

    QCOMPARE(row("first").status, PendingOrderStatus::synced);
    const PendingOrder secondRow = row("second");
    QCOMPARE(secondRow.status, second);
    // Failed attempts alone raise the retry count. A sale left pending after a 503 or a dropped
    // connection keeps 0.
    QCOMPARE(secondRow.retryCount, second == PendingOrderStatus::failed ? 1 : 0);
    QCOMPARE(row("third").status, thirdSent ? PendingOrderStatus::synced : PendingOrderStatus::pending);
    QCOMPARE(postedKeys(*server).contains("third"), thirdSent);

    // The pending count includes failed sales. After a 422 the first and third are synced and the
    // refused one still counts, giving 1; after a 503 the second and third are both waiting,
    // giving 2.
    QCOMPARE(sync->pendingCount(), qint64(thirdSent ? 1 : 2));
    QCOMPARE(sync->failedCount(), qint64(second == PendingOrderStatus::failed ? 1 : 0));
    QCOMPARE(sync->latestError().has_value(), second == PendingOrderStatus::failed);
    if (QTest::currentDataTag() == QByteArray("success without an order fails the sale"))
        QCOMPARE(sync->latestErrorText(), OrderSyncService::missingOrderError());
}

// Covers sales whose stored payload cannot be sent as it is: either the items can be rebuilt from
// the snapshot, or the sale fails with a fixed message.
void TestOrderSync::storedPayloadRules_data()
{
    QTest::addColumn<QJsonObject>("payload");
    QTest::addColumn<QString>("failure"); // empty: sent
    QTest::addColumn<QJsonArray>("items");

    QJsonObject fromSnapshot = salePayload();
    // Neither entry has a usable menu item id, one lacking it and the other holding null, so the
    // whole list is rebuilt from the snapshot.
    fromSnapshot.insert("items", QJsonArray{QJsonObject{{"quantity", 1}}, QJsonObject{{"menu_item_id", QJsonValue()}}});
    fromSnapshot.insert("cart_snapshot",
                        QJsonArray{
                            QJsonObject{{"menu_item_id", 5}, {"variant_id", 8}, {"quantity", 3}, {"notes", " no ice "},
                                        {"modifiers", QJsonArray{QJsonObject{{"modifier_option_id", 9}, {"name", "Lemon"}},
                                                                 QJsonObject{{"name", "no id"}}, 4}}},
                            QJsonObject{{"menu_item_id", 6}, {"variant_id", QJsonValue()}, {"notes", "  "}},
                            QJsonObject{{"name", "no menu item"}},
                            "not an object",
                        });
    // A missing quantity becomes 1 for lines and for modifiers alike. A null variant and blank
    // notes are left out, while " no ice " keeps its spaces. Modifiers without an option id, lines
    // without a menu item id and entries that are not objects are dropped.
    QTest::newRow("items rebuilt from the snapshot")
        << fromSnapshot << QString()
        << QJsonArray{QJsonObject{{"menu_item_id", 5}, {"variant_id", 8}, {"quantity", 3}, {"notes", " no ice "},
                                  {"modifiers", QJsonArray{QJsonObject{{"modifier_option_id", 9}, {"quantity", 1}}}}},
                      QJsonObject{{"menu_item_id", 6}, {"quantity", 1}}};

    QJsonObject noPayment = salePayload();
    // A bare string in place of the payment object has no method to read, so it counts as a
    // missing payment.
    noPayment.insert("pos_register_payment", "cash");
    QTest::newRow("missing payment method") << noPayment << OrderSyncService::missingPaymentError() << QJsonArray{};

    QJsonObject noItems = salePayload();
    noItems.insert("items", QJsonArray{});
    // The snapshot line has a name but no menu item id, so the fallback yields nothing either.
    noItems.insert("cart_snapshot", QJsonArray{QJsonObject{{"name", "Tea"}}});
    QTest::newRow("nothing to send") << noItems << OrderSyncService::noItemsError() << QJsonArray{};
}

// The second sale is sound and is queued later, so once it is synced the first has been dealt
// with, and a bad payload has been shown not to block the queue.
void TestOrderSync::storedPayloadRules()
{
    QFETCH(QJsonObject, payload);
    QFETCH(QString, failure);
    QFETCH(QJsonArray, items);

    goOnline();
    queue("sale", payload);
    queue("next");
    sync->configure(session);
    QTRY_COMPARE(row("next").status, PendingOrderStatus::synced);
    waitUntilIdle();

    const QList<RecordedRequest> posts = server->requestsTo("POST", ordersPath);
    if (failure.isEmpty()) {
        QCOMPARE(posts.size(), 2);
        QCOMPARE(posts.first().jsonBody().value("items").toArray(), items);
        QCOMPARE(row("sale").status, PendingOrderStatus::synced);
    } else {
        // A sale that fails these rules is marked failed before any request is made, so the sound
        // sale is the one key the server sees.
        QCOMPARE(postedKeys(*server), QStringList{"next"});
        QCOMPARE(row("sale").status, PendingOrderStatus::failed);
        QCOMPARE(sync->latestErrorText(), failure);
    }
}

void TestOrderSync::failedSaleIsSentAgainOnlyBy_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::newRow("reconnecting") << "reconnect";
    QTest::newRow("a new session") << "session";
    QTest::newRow("a manual run") << "manual";
}

// One 422 is scripted, so a second attempt would succeed. That makes a wrongly timed resend
// visible as an extra request, and each trigger must cause exactly one.
void TestOrderSync::failedSaleIsSentAgainOnlyBy()
{
    QFETCH(QString, trigger);

    goOnline();
    queue("refused-once");
    server->enqueueReply("POST", ordersPath, FakeReply::json(422, QJsonObject{{"message", "Menu item is paused."}}));
    sync->configure(session);
    QTRY_COMPARE(row("refused-once").status, PendingOrderStatus::failed);
    waitUntilIdle();
    QCOMPARE(sync->failedCount(), 1);

    // The periodic run leaves failed sales alone.
    posWait(sync->syncPendingOrders());
    QCOMPARE(server->requestsTo("POST", ordersPath).size(), 1);

    if (trigger == "reconnect") {
        goOffline();
        goOnline();
    } else if (trigger == "session") {
        PosSession renewed = session;
        // A changed token is enough to make this a new session, although server, restaurant and
        // branch are the same.
        renewed.token = "tok-2";
        sync->configure(renewed);
    } else {
        posWait(sync->syncPendingOrders(true));
    }
    QTRY_COMPARE(row("refused-once").status, PendingOrderStatus::synced);
    waitUntilIdle();
    QCOMPARE(server->requestsTo("POST", ordersPath).size(), 2);
    QCOMPARE(server->createdOrderCount(), 1);
    // The count keeps the one refusal and is not raised or cleared by the successful resend.
    QCOMPARE(row("refused-once").retryCount, 1);
    QCOMPARE(sync->failedCount(), 0);
    QVERIFY(!sync->latestError());
}

// A row marked as syncing when the process ended has an unknown outcome. It must go back to
// pending at the next start, or no later run would pick it up; the stored key makes sending it
// again harmless.
void TestOrderSync::orphanedSyncingRowIsSentAfterRestart()
{
    queue("interrupted");
    queue("waiting");
    posWait(PendingOrderStore::markSyncing("interrupted"));

    // The process ends mid-run and starts again, offline.
    sync.reset();
    database.reset();
    database = std::make_unique<PosDatabase>(dir->filePath("pos.db"));
    PosDatabase::setInstance(database.get());
    makeService();
    // Being offline splits the repair from the sending: the row is seen to turn pending while no
    // order request has gone out.
    goOffline();

    sync->configure(session);
    QTRY_COMPARE(sync->pendingCount(), 2);
    QCOMPARE(row("interrupted").status, PendingOrderStatus::pending);
    QCOMPARE(server->requestsTo("POST", ordersPath).size(), 0);

    goOnline();
    QTRY_COMPARE(row("waiting").status, PendingOrderStatus::synced);
    waitUntilIdle();
    QCOMPARE(postedKeys(*server), (QStringList{"interrupted", "waiting"}));
    QCOMPARE(row("interrupted").status, PendingOrderStatus::synced);
}

// The hard case for double booking: the server has made the order but the register never hears of
// it. The row must stay pending, and later attempts must carry the same key so that the server
// answers with the order it already has.
void TestOrderSync::appliedThenDroppedIsPlacedExactlyOnce()
{
    goOnline();
    queue("applied-then-dropped");
    // The server applies the order and closes the connection without a reply,
    // also for the transport's silent resend of the same request.
    server->enqueueReply("POST", ordersPath, FakeReply::routeAnswer().dropped());
    server->enqueueReply("POST", ordersPath, FakeReply::routeAnswer().dropped());

    sync->configure(session);
    QTRY_VERIFY(!server->requestsTo("POST", ordersPath).isEmpty());
    waitUntilIdle();
    QCOMPARE(server->createdOrderCount(), 1);
    QCOMPARE(row("applied-then-dropped").status, PendingOrderStatus::pending);

    // Stops as soon as the row is synced and gives up after three runs, so a sale that never syncs
    // fails the checks below and does not hang the test.
    for (int run = 0; run < 3 && row("applied-then-dropped").status != PendingOrderStatus::synced; ++run)
        posWait(sync->syncPendingOrders(true));

    const PendingOrder synced = row("applied-then-dropped");
    QCOMPARE(synced.status, PendingOrderStatus::synced);
    QCOMPARE(synced.serverOrderId, std::optional<qint64>(1));
    QCOMPARE(server->createdOrderCount(), 1);
    const QStringList keys = postedKeys(*server);
    // Two dropped requests plus at least one answered one. All of them must carry the same key,
    // while the server still counts a single order.
    QVERIFY(keys.size() >= 3);
    QCOMPARE(keys.count("applied-then-dropped"), keys.size());
}

// A sale is sent when its server, restaurant and branch all match the session. The three others
// differ in one of these each, and even a manual run must leave them pending, as they would be
// booked in the wrong place.
void TestOrderSync::otherScopeSalesStayQueuedAndCounted()
{
    goOnline();
    queue("own");
    queue("other-server", salePayload(), PendingOrderScope{"https://other.example", restaurant});
    queue("other-restaurant", salePayload(), PendingOrderScope::forSession(session.copyWith({.restaurantId = 8})));
    queue("other-branch", salePayload(), std::nullopt, branch + 1);

    sync->configure(session);
    QTRY_COMPARE(row("own").status, PendingOrderStatus::synced);
    waitUntilIdle();
    posWait(sync->syncPendingOrders(true));

    QCOMPARE(postedKeys(*server), QStringList{"own"});
    QCOMPARE(row("other-server").status, PendingOrderStatus::pending);
    QCOMPARE(row("other-restaurant").status, PendingOrderStatus::pending);
    QCOMPARE(row("other-branch").status, PendingOrderStatus::pending);
    // Still waiting for their own server, so they stay in sight.
    QCOMPARE(sync->pendingCount(), 2);
}

void TestOrderSync::runDoesNothingWhen_data()
{
    QTest::addColumn<QString>("situation");
    QTest::newRow("no session") << "no session";
    QTest::newRow("offline") << "offline";
    QTest::newRow("rate-limited") << "rate-limited";
    QTest::newRow("a run in progress") << "running";
}

// Calls a manual run, the most forceful kind, in situations where it must return without a request
// and without a change signal.
void TestOrderSync::runDoesNothingWhen()
{
    QFETCH(QString, situation);

    queue("sale");
    if (situation == "offline") {
        goOffline();
    } else {
        goOnline();
    }
    if (situation == "rate-limited")
        PosApi::noteIfRateLimited(PosApiException("Too many requests.", 429, 60s));
    if (situation == "running")
        server->enqueueReply("POST", ordersPath, FakeReply::routeAnswer().delayed(400));
    if (situation != "no session") {
        sync->configure(session);
        QTRY_COMPARE(sync->pendingCount(), 1);
    }
    if (situation == "running")
        QVERIFY(server->waitForRequests(2)); // the health probe and the sale

    const int requestsBefore = server->requestCount();
    // Created after configure() and its count update, so the signals those cause are not counted
    // against the manual run.
    QSignalSpy changes(sync.get(), &OrderSyncService::changed);
    posWait(sync->syncPendingOrders(true));
    QCOMPARE(changes.count(), 0);
    QCOMPARE(server->requestCount(), requestsBefore);
    if (situation == "running") {
        QTRY_COMPARE(row("sale").status, PendingOrderStatus::synced);
        // The first run finishes normally and the refused second call has not sent the sale again.
        QCOMPARE(server->requestsTo("POST", ordersPath).size(), 1);
    } else {
        QCOMPARE(row("sale").status, PendingOrderStatus::pending);
    }
}

// The connection state is checked between sales. A request already under way is allowed to finish
// and its outcome is stored, but the next sale is not started once the status is offline.
void TestOrderSync::goingOfflineStopsBeforeNextSale()
{
    goOnline();
    queue("in-flight");
    queue("not-yet");
    // The 300 ms delay leaves time for the status to turn offline while the first sale is waiting
    // for its reply.
    server->enqueueReply("POST", ordersPath, FakeReply::routeAnswer().delayed(300));

    sync->configure(session);
    QTRY_COMPARE(server->requestsTo("POST", ordersPath).size(), 1);
    goOffline();
    waitUntilIdle();

    QCOMPARE(row("in-flight").status, PendingOrderStatus::synced);
    QCOMPARE(row("not-yet").status, PendingOrderStatus::pending);
    QCOMPARE(postedKeys(*server), QStringList{"in-flight"});
}

// With a 50 ms interval, a sale queued after the first run can be picked up by the timer alone,
// since nothing else starts a run here. The refused sale must sit through the same runs untouched.
void TestOrderSync::timerSendsOnlyPendingSales()
{
    goOnline();
    queue("refused");
    server->enqueueReply("POST", ordersPath, FakeReply::json(422, QJsonObject{{"message", "Refused."}}));
    sync->setSyncInterval(50ms);
    sync->configure(session);
    QTRY_COMPARE(row("refused").status, PendingOrderStatus::failed);
    QVERIFY(sync->isTimerActive());

    queue("later");
    QTRY_COMPARE(row("later").status, PendingOrderStatus::synced);
    // About six periods at 50 ms, enough for a wrongly repeated sale to show up in the list of
    // posted keys.
    QTest::qWait(300); // several more periods
    QCOMPARE(row("refused").status, PendingOrderStatus::failed);
    QCOMPARE(postedKeys(*server), (QStringList{"refused", "later"}));

    // Signing out stops the timer and clears what the banner shows.
    sync->configure(std::nullopt);
    QVERIFY(!sync->isTimerActive());
    QCOMPARE(sync->pendingCount(), 0);
    QCOMPARE(sync->failedCount(), 0);
    QVERIFY(!sync->latestError());
    queue("after-sign-out");
    QTest::qWait(300); // nothing may be sent: only time passes
    QCOMPARE(row("after-sign-out").status, PendingOrderStatus::pending);
}

// Destroying the service must not lose the reply to a request already sent: the server has the
// order, so the row has to read synced. The api and database objects are still alive and carry the
// work to its end, but the run does not go on to the next sale.
void TestOrderSync::destroyedMidRunStillRecordsOutcome()
{
    goOnline();
    queue("in-flight");
    queue("next");
    server->enqueueReply("POST", ordersPath, FakeReply::routeAnswer().delayed(300));
    sync->configure(session);
    QTRY_COMPARE(server->requestsTo("POST", ordersPath).size(), 1);

    sync.reset();
    QTRY_COMPARE(row("in-flight").status, PendingOrderStatus::synced);
    QTest::qWait(200); // nothing more may be sent: only time passes
    QCOMPARE(row("next").status, PendingOrderStatus::pending);
    QCOMPARE(server->requestsTo("POST", ordersPath).size(), 1);
}

// Without a session there is no branch or scope to file the sale under, so the call throws. With
// one, the sale is queued under the given key, takes the first token of the fresh database and is
// counted at once.
void TestOrderSync::createOfflineOrderQueuesForSession()
{
    CartLine line;
    line.item = MenuItem::fromJson(QJsonObject{{"id", 11}, {"name", "Tea"}, {"price", 2.5}});
    line.quantity = 2;
    const QJsonObject payment{{"method", "cash"}};

    QVERIFY_THROWS_EXCEPTION(PosStateError, posWait(sync->createOfflineOrder({line}, "takeaway", payment)));

    goOffline();
    sync->configure(session);
    const PendingOrder order = posWait(sync->createOfflineOrder({line}, "takeaway", payment, {}, QString("key-1")));
    QCOMPARE(order.localUuid, QString("key-1"));
    QCOMPARE(order.branchId, branch);
    QCOMPARE(order.offlineToken(), std::optional<qint64>(1));
    QCOMPARE(order.scope(), std::optional<PendingOrderScope>(PendingOrderScope::forSession(session)));
    QCOMPARE(sync->pendingCount(), 1);

    // Coming back online is enough to send the sale, with no further call to the service.
    goOnline();
    QTRY_COMPARE(row("key-1").status, PendingOrderStatus::synced);
    const QJsonObject sent = server->lastRequest().jsonBody();
    QCOMPARE(sent.value("items").toArray().first().toObject().value("menu_item_id").toInt(), 11);
}


// The same refusal from the server is shown differently depending on whether the kept menu has the
// item switched off. With Tea on sale, the server's words are passed on unchanged.
void TestOrderSync::refusalForAnItemSwitchedOffSaysWhatToDo_data()
{
    QTest::addColumn<bool>("teaOn");
    QTest::addColumn<QString>("error");
    QTest::newRow("switched off on the kept menu")
        << false
        << "Tea is not available. The sale is paid and served: switch Tea on in the back office (Menu, Available), "
           "tap here to send it again, then switch Tea off.";
    QTest::newRow("on sale: another reason") << true << "Tea is not available.";
}

// A paid sale refused while its item is off on the branch's kept menu says
// how to get it booked; any other refusal stays the server's reason.
void TestOrderSync::refusalForAnItemSwitchedOffSaysWhatToDo()
{
    QFETCH(bool, teaOn);
    QFETCH(QString, error);
    const QJsonObject boot{
        {"restaurant", QJsonObject{{"id", restaurant}, {"name", "Spice Route"}}},
        {"branch", QJsonObject{{"id", branch}, {"name", "MG Road"}}},
        {"categories", QJsonArray{QJsonObject{
                           {"id", 1},
                           {"name", "Drinks"},
                           {"menu_items", QJsonArray{QJsonObject{{"id", 11}, {"name", "Tea"}, {"price", 2.5},
                                                                 {"is_available", teaOn}}}}}}},
    };
    // Stores the menu for the branch before the sale is refused, because the longer message
    // depends on the kept menu at the time of the refusal.
    posWait(BootstrapCache::save(branch, boot, std::nullopt, std::nullopt));
    goOnline();
    queue("tea");
    // Replaces the route's standing answer and not just the next reply, so any resend is refused
    // the same way.
    server->setReply("POST", ordersPath, FakeReply::json(422, QJsonObject{{"message", "Tea is not available."}}));
    sync->configure(session);
    QTRY_VERIFY(!server->requestsTo("POST", ordersPath).isEmpty());
    waitUntilIdle();
    QCOMPARE(row("tea").status, PendingOrderStatus::failed);
    QCOMPARE(sync->latestErrorText(), error);
}

void TestOrderSync::paidSaleOfADeletedItemIsBookedAsSold_data()
{
    QTest::addColumn<bool>("refusedBefore");
    QTest::newRow("sent by the queue") << false;
    QTest::newRow("refused before, sent again from the strip") << true;
}

// A sale paid offline whose item the back office deleted since is booked by
// the demo restaurant from the name and price the register sold it at.
void TestOrderSync::paidSaleOfADeletedItemIsBookedAsSold()
{
    QFETCH(bool, refusedBefore);
    DemoBranch demo;
    QVERIFY(demo.listen(0));
    // Overwrites the session member, because queue() takes its scope from there. Left at the fake
    // server's address, the sale would count as belonging elsewhere and stay unsent.
    session = posWait(api->login(QStringLiteral("manager@kovra-demo.test"), QStringLiteral("demo1234"), demo.url()))
                  .session;
    posWait(api->openShift(session, QString(), 100));
    posWait(api->deleteAdminMenuItem(session, 501));
    QJsonObject payload = salePayload(501);
    payload.insert("items", QJsonArray{QJsonObject{{"menu_item_id", 501}, {"variant_id", 5002}, {"quantity", 2}, {"notes", "no sugar"}}});
    // The name and prices the order has to be booked with are here, 2 x 3.20 = 6.40; the items
    // list has just the ids, quantity and notes.
    payload.insert("cart_snapshot",
                   QJsonArray{QJsonObject{{"menu_item_id", 501}, {"name", "Espresso (Double)"}, {"quantity", 2},
                                          {"unit_price", 3.2}, {"line_total", 6.4}, {"notes", "no sugar"}}});
    const QString uuid = queue("espresso", payload, std::nullopt, session.branchId);
    // Puts the row in the state left by an earlier refusal without needing a server that refuses
    // it first.
    if (refusedBefore)
        posWait(PendingOrderStore::markFailed(uuid, QStringLiteral("The selected menu item is invalid.")));
    // The connection is still pointed at no demo address until this call, and the status must be
    // online before configure() can start a run.
    connectivity->updateServerUrl(demo.url());
    QVERIFY(posWait(connectivity->checkConnectivity()));

    sync->configure(session);
    waitUntilIdle();
    if (refusedBefore)
        posWait(sync->syncPendingOrders(true));
    QTRY_COMPARE(row(uuid).status, PendingOrderStatus::synced);
    // One order, even where both configure() and the manual run had a chance to send the sale.
    QCOMPARE(demo.orderCount(), 1);
    const QJsonObject booked = demo.orders().first();
    QCOMPARE(booked.value("payment_status").toString(), QStringLiteral("paid"));
    const QJsonObject line = booked.value("items").toArray().first().toObject();
    QCOMPARE(line.value("name").toString(), QStringLiteral("Espresso (Double)"));
    QCOMPARE(line.value("quantity").toInt(), 2);
    QCOMPARE(line.value("unit_price").toDouble(), 3.2);
    QCOMPARE(line.value("total").toDouble(), 6.4);
    QCOMPARE(line.value("notes").toString(), QStringLiteral("no sugar"));
    // A new order for the deleted item is still refused.
    PosOrderInput order;
    order.items = payload.value("items").toArray();
    order.orderType = QStringLiteral("takeaway");
    order.registerPayment = QJsonObject{{"method", "cash"}};
    // Stays empty if the order is accepted, so the comparison below fails in that case too and no
    // separate check for the exception is needed.
    QString refusal;
    try {
        posWait(api->createOrder(session, order));
    } catch (const PosApiException &error) {
        refusal = error.message();
    }
    QCOMPARE(refusal, QStringLiteral("The selected menu item is invalid."));
}

// Supplies main() with an event loop but no GUI. It needs just the class declaration, so the test
// bodies that follow are still run: their slots are declared in the class, and the moc output is
// included at the very end.
QTEST_GUILESS_MAIN(TestOrderSync)

void TestOrderSync::aSaleBookedAtAnotherTotalIsKept_data()
{
    QTest::addColumn<QJsonValue>("soldTotal");
    QTest::addColumn<QJsonValue>("bookedShift");
    QTest::addColumn<bool>("differs");
    QTest::newRow("booked higher, in shift 9") << QJsonValue(16.0) << QJsonValue(9) << true;
    QTest::newRow("booked higher, shift unsaid") << QJsonValue(16.0) << QJsonValue() << true;
    QTest::newRow("booked as taken") << QJsonValue(17.78) << QJsonValue(9) << false;
    QTest::newRow("half a cent off") << QJsonValue(17.776) << QJsonValue(9) << false;
    // Queued before the register kept what it charged: nothing to hold against.
    QTest::newRow("no charged total kept") << QJsonValue() << QJsonValue(9) << false;
}

// A server that books a paid queued sale at another total than the register
// charged: the row keeps the booked total and the shift it went to, and the
// register hears of it with both figures before the row reads synced.
void TestOrderSync::aSaleBookedAtAnotherTotalIsKept()
{
    QFETCH(QJsonValue, soldTotal);
    QFETCH(QJsonValue, bookedShift);
    QFETCH(bool, differs);
    QJsonObject order{{"id", 41}, {"order_number", "1041"}, {"total", 17.78}};
    // A null column means the field is left out altogether, here and for the charged total below,
    // so the service meets a missing field and not a null one.
    if (!bookedShift.isNull())
        order.insert("shift_id", bookedShift);
    server->setReply("POST", ordersPath,
                     FakeReply::json(201, QJsonObject{{"data", QJsonObject{{"order", order}}}}));
    goOnline();
    QJsonObject payload = salePayload();
    if (!soldTotal.isNull())
        payload.insert("sold_total", soldTotal);
    const QString uuid = queue("sale", payload);
    // Both spies must exist before configure(), since the signals are sent during the run it
    // starts.
    QSignalSpy booked(sync.get(), &OrderSyncService::bookedAtOtherTotal);
    QSignalSpy synced(sync.get(), &OrderSyncService::orderSynced);
    sync->configure(session);
    QTRY_COMPARE(row(uuid).status, PendingOrderStatus::synced);
    waitUntilIdle();
    QCOMPARE(synced.count(), 1);
    const QJsonObject data = row(uuid).orderData;
    // With no difference the row stays free of the extra field and is not listed among the sales
    // booked at another total. The sale is still reported as synced, once.
    if (!differs) {
        QCOMPARE(booked.count(), 0);
        QVERIFY(!data.contains(PendingOrderStore::bookedTotalKey()));
        QVERIFY(posWait(PendingOrderStore::getBookedAtOtherTotal(branch, PendingOrderScope::forSession(session))).isEmpty());
        return;
    }
    QCOMPARE(booked.count(), 1);
    // The arguments checked are the slip's token label, the charged total, the booked total and
    // the payment method, in that order from the second on. Swapping the two totals would turn
    // 16.00 charged and 17.78 booked into the opposite message.
    QCOMPARE(booked.first().at(1).toString(), *row(uuid).offlineTokenLabel());
    QCOMPARE(booked.first().at(2).toDouble(), 16.0);
    QCOMPARE(booked.first().at(3).toDouble(), 17.78);
    QCOMPARE(booked.first().at(4).toString(), QStringLiteral("cash"));
    QCOMPARE(data.value(PendingOrderStore::bookedTotalKey()).toDouble(), 17.78);
    // Reading a key that is not in the object gives Undefined, which is not equal to null. The
    // check therefore demands that no shift is stored when the server named none.
    QCOMPARE(data.value(PendingOrderStore::bookedShiftKey()), bookedShift.isNull() ? QJsonValue(QJsonValue::Undefined)
                                                                                   : bookedShift);
    // The list is read back from the database by branch and scope, so the difference can still be
    // found after the signal has passed.
    const QList<PendingOrder> kept =
        posWait(PendingOrderStore::getBookedAtOtherTotal(branch, PendingOrderScope::forSession(session)));
    QCOMPARE(kept.size(), 1);
    QCOMPARE(kept.first().localUuid, uuid);
}

#include "tst_order_sync.moc"
