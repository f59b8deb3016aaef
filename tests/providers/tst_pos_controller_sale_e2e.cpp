// A register day against the loopback server: a sale online, sales that get
// no reply, and their one-time delivery once the server answers again.
#include "pos_controller_sale_helpers.h"

#include "services/offline/pending_order_store.h"
#include "support/held_port.h"

using namespace sale_fixture;

namespace {

QList<RecordedRequest> postsWithKey(const FakePosServer &server, const QString &key)
{
    QList<RecordedRequest> posts;
    for (const RecordedRequest &request : server.requestsTo("POST", ordersPath)) {
        if (sentKey(request) == key)
            posts.append(request);
    }
    return posts;
}

int ordersWithKey(const FakePosServer &server, const QString &key)
{
    int count = 0;
    for (const QJsonObject &order : server.createdOrders())
        count += order.value("idempotency_key").toString() == key ? 1 : 0;
    return count;
}

} // namespace

class TestPosControllerSaleE2E : public QObject
{
    Q_OBJECT

private slots:
    void saleOnlineThenOfflineThenSynchronisedOnce();
    void timerSyncUpdatesTheBadge();
};

void TestPosControllerSaleE2E::saleOnlineThenOfflineThenSynchronisedOnce()
{
    Rig rig;
    signInWithMenu(rig);
    PosController &c = *rig.controller;
    rig.goOnline();
    rig.server.serveIdempotentOrders(ordersPath);

    // 1. Online: a new order under a fresh key, with the register payment.
    fillCart(c);
    QCOMPARE(c.cart().size(), 2);
    const PlacedPosOrder online = posWait(c.submitOrder(true, "cash", 100.0, 0.0));
    QCOMPARE(online.id, qint64(1));
    QCOMPARE(online.orderNumber, QString("SRV-1"));
    const RecordedRequest first = rig.server.requestsTo("POST", ordersPath).first();
    QVERIFY(isVersion4Uuid(sentKey(first)));
    QCOMPARE(first.header("Authorization"), QByteArray("Bearer bearer-1"));
    QCOMPARE(first.jsonBody().value("items").toArray(), expectedItems());
    QCOMPARE(first.jsonBody().value("pos_register_payment").toObject(),
             (QJsonObject{{"method", "cash"}, {"cash_tendered", 100}}));
    QVERIFY(c.cart().isEmpty());
    QVERIFY(!c.lastOfflineSale());
    c.showCashierPlacedNotice(online.id, online.orderNumber);
    QCOMPARE(c.placedNoticeText(), QString("Order SRV-1 placed"));

    // 2. The server goes away (connections refused).
    const quint16 port = rig.server.port();
    rig.server.close();
    held_port::hold(port);
    fillCart(c);
    const PlacedPosOrder refused = posWait(c.submitOrder(true, "card", std::nullopt, 4.0));
    QCOMPARE(refused.id, qint64(0));
    QVERIFY2(refused.orderNumber.startsWith('L'), qPrintable(refused.orderNumber));
    QVERIFY(c.lastOfflineSale());
    const QString refusedKey = c.lastOfflineSale()->localUuid;
    QVERIFY(isVersion4Uuid(refusedKey));
    QVERIFY(c.cart().isEmpty());
    // One refused request says nothing by itself: the health checks decide.
    QCOMPARE(rig.connectivity->status(), ConnectionStatus::online);
    QCOMPARE(c.pendingOrderCount(), qint64(1));

    // 3. Back, but the answer never comes although the server took the order:
    // the register gives up at its time limit and queues the sale under the
    // key it sent.
    held_port::release(port);
    QVERIFY(rig.server.listen(port));
    rig.goOnline();
    QTRY_VERIFY(!rig.sync->isSyncing());
    PosApi::setTimeScaleForTesting(0.02); // the 20 s order limit becomes 400 ms
    rig.server.enqueueReply("POST", ordersPath, FakeReply::routeAnswer().neverSent());
    fillCart(c);
    const PlacedPosOrder lost = posWait(c.submitOrder(true, "cash", 60.0));
    QCOMPARE(lost.id, qint64(0));
    QVERIFY(lost.orderNumber.startsWith('L'));
    QVERIFY(lost.orderNumber != refused.orderNumber);
    const QString lostKey = c.lastOfflineSale()->localUuid;
    QVERIFY(!postsWithKey(rig.server, lostKey).isEmpty());
    QCOMPARE(ordersWithKey(rig.server, lostKey), 1);

    // 4. Synchronise until the queue is empty.
    for (int run = 0; run < 20 && (c.pendingOrderCount() > 0 || rig.sync->isSyncing()); ++run) {
        posWait(c.syncPendingOrders());
        QTest::qWait(20); // between sync runs, until the queue is empty
    }
    QTRY_VERIFY(!rig.sync->isSyncing());
    QCOMPARE(c.pendingOrderCount(), qint64(0));
    QCOMPARE(rig.sync->failedCount(), qint64(0));

    // Each sale exists once on the server, under the key it was first tried with.
    QCOMPARE(rig.server.createdOrderCount(), 3);
    QCOMPARE(postsWithKey(rig.server, refusedKey).size(), 1);
    QCOMPARE(ordersWithKey(rig.server, refusedKey), 1);
    QCOMPARE(ordersWithKey(rig.server, lostKey), 1);
    QCOMPARE(postsWithKey(rig.server, lostKey).size(), 2); // the unanswered attempt, then the resend answered as a repeat
    const QJsonObject synced = postsWithKey(rig.server, refusedKey).first().jsonBody();
    QCOMPARE(synced.value("items").toArray(), expectedItems());
    QCOMPARE(synced.value("pos_register_payment").toObject(), (QJsonObject{{"method", "card"}, {"tip", 4}}));
    QCOMPARE(synced.value("idempotency_key").toString(), refusedKey);
    // The server is handed the token the guest's slip carries.
    QVERIFY(refused.token && refused.token->startsWith('L'));
    QCOMPARE(synced.value("offline_token").toString(), *refused.token);

    const std::optional<PendingOrder> row = posWait(PendingOrderStore::getByUuid(refusedKey));
    QVERIFY(row);
    QCOMPARE(row->status, PendingOrderStatus::synced);
    QVERIFY(row->serverOrderId);

    // A later run sends nothing again.
    const int posts = rig.requestsTo("POST", ordersPath);
    posWait(c.syncPendingOrders());
    QCOMPARE(rig.requestsTo("POST", ordersPath), posts);
}

// The periodic run sends a queued sale with no change of connection state:
// the register's observers (the header's badge) hear the new count.
void TestPosControllerSaleE2E::timerSyncUpdatesTheBadge()
{
    Rig rig;
    // The other pollers stay quiet, so a change heard comes from the queue.
    PosControllerTimings timings = saleTimings();
    timings.revisionPoll = timings.newOrderPoll = timings.registerAlertPoll = timings.waiterPoll = std::chrono::hours(1);
    rig.make(timings);
    signInWithMenu(rig);
    PosController &c = *rig.controller;
    rig.goOnline();
    rig.server.serveIdempotentOrders(ordersPath);
    rig.sync->setSyncInterval(std::chrono::milliseconds(50));

    rig.server.enqueueReply("POST", ordersPath, FakeReply::droppedConnection());
    rig.server.enqueueReply("POST", ordersPath, FakeReply::droppedConnection());
    fillCart(c);
    posWait(c.submitOrder(true, "cash", 100.0));
    QVERIFY(c.lastOfflineSale());
    QTRY_COMPARE(c.pendingOrderCount(), qint64(1));
    QList<qint64> heard;
    connect(&c, &PosController::changed, this, [&] { heard.append(c.pendingOrderCount()); });

    QTRY_COMPARE(rig.server.createdOrderCount(), 1);
    QTRY_VERIFY(heard.contains(0));
    QCOMPARE(c.pendingOrderCount(), qint64(0));
    QCOMPARE(rig.connectivity->status(), ConnectionStatus::online);
}

QTEST_GUILESS_MAIN(TestPosControllerSaleE2E)
#include "tst_pos_controller_sale_e2e.moc"
