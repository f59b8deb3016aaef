/*
 * Drives a PosController against a fake HTTP server to pin down what becomes of a sale: sent to
 * the server, queued on the device, or refused with the ticket kept. Each test builds its own Rig,
 * signs in, chooses online, offline or undecided status, scripts the replies, fills the cart and
 * awaits submitOrder. It then checks three places for agreement: the controller's state, the
 * requests the server recorded and the local stores. The idempotency key ties these together,
 * since a queued sale has to carry the key its online attempt used. Scripted replies and
 * connection status must be in place before the call that depends on them.
 */
#include "pos_controller_sale_helpers.h"

#include "services/offline/local_held_order_store.h"
#include "services/offline/offline_order_payload.h"
#include "services/offline/pending_order_store.h"
#include "utils/pos_errors.h"

using namespace sale_fixture;


namespace {

constexpr double none = -1; // "not given" in the data tables

// Turns a table number into an optional argument. Any negative becomes nullopt, while 0.0 stays a
// real value, so given(none) leaves a tender out and given(0.0) passes a tender of zero. The rows
// depend on that difference.
std::optional<double> given(double value)
{
    return value < 0 ? std::nullopt : std::optional<double>(value);
}

const QString alreadyBusy = QStringLiteral("Another payment or hold is still in progress.");

// The token is a QJsonValue so that a test can send it as a number, such as 17, instead of text.
// The default is a JSON null, and in that case the key is left out altogether, not sent as null.
QJsonObject serverOrder(qint64 id, const QString &number, const QJsonValue &token = QJsonValue())
{
    QJsonObject order{{"id", id}, {"order_number", number}};
    if (!token.isNull())
        order.insert("token", token);
    return order;
}

// Opens server order 5 into the cart through the resume endpoint.
void openServerOrder(Rig &rig)
{
    // The reply has the three parts the tests rely on later: the order gives the ticket its id and
    // label A-5, the form gives table 4, which has to come back in the pay request, and the cart
    // gives a single line of 3 Naan at 2 each.
    const QJsonObject reply{
        {"order", QJsonObject{{"id", 5}, {"order_number", "A-5"}, {"amount_paid", 2}, {"payment_status", "partial"}}},
        {"form", QJsonObject{{"type", "dine_in"}, {"table_id", 4}}},
        {"cart", QJsonArray{QJsonObject{{"menu_item_id", 13}, {"menu_item_name", "Naan"}, {"unit_price", 2},
                                        {"quantity", 3}}}},
    };
    rig.server.setReply("GET", orderPath(5), FakeReply::json(200, wrapped(reply)));
    posWait(rig.controller->resumeHeldOrder(std::nullopt, 5));
    QCOMPARE(rig.controller->openOrderId(), std::optional<qint64>(5));
}

} // namespace

// Qt Test pairs slots by name: a slot ending in _data fills the table, then the slot without the
// suffix runs once per row. Renaming one of a pair without the other breaks the link, and QFETCH
// then finds no data.
class TestPosControllerOrders : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row. Process-wide
    // PosApi settings, such as the time scale two of the tests shorten, therefore get reset
    // between rows as well.
    void init() { PosApi::resetProcessStateForTesting(); }

    void onlineSaleCarriesFreshKeyAndPaymentMap_data();
    void onlineSaleCarriesFreshKeyAndPaymentMap();
    void networkFailureQueuesUnderTheSentKey_data();
    void networkFailureQueuesUnderTheSentKey();
    void offlineStatusDecidesByMethod_data();
    void offlineStatusDecidesByMethod();
    void offlineSaleKeepsTheTotalTheCartShowed_data();
    void offlineSaleKeepsTheTotalTheCartShowed();
    void secondTapIsRefused();
    void onlineTokenContinuesOffline();
    void openServerOrderIsPaidNeverQueued();
    void localHeldTicketSettlesUnderItsUuid_data();
    void localHeldTicketSettlesUnderItsUuid();
    void selfPlacedIdsAndPlacedNotice();
    void ticketStaysAsChargedWhileItsReplyIsAwaited_data();
    void ticketStaysAsChargedWhileItsReplyIsAwaited();
};

void TestPosControllerOrders::onlineSaleCarriesFreshKeyAndPaymentMap_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<double>("tendered");
    QTest::addColumn<double>("tip");
    QTest::addColumn<QJsonObject>("payment");

    // The tip is passed as a real 0.0, yet the expected map has no tip key: a zero tip is dropped.
    // The next row shows that a tender is treated differently, since a tender of 0 must still be
    // sent.
    QTest::newRow("cash with change, no tip")
        << "cash" << 50.0 << 0.0 << QJsonObject{{"method", "cash"}, {"cash_tendered", 50}};
    QTest::newRow("cash tender of 0 is sent") << "cash" << 0.0 << none
                                              << QJsonObject{{"method", "cash"}, {"cash_tendered", 0}};
    QTest::newRow("card with tip") << "card" << none << 5.5 << QJsonObject{{"method", "card"}, {"tip", 5.5}};
}

void TestPosControllerOrders::onlineSaleCarriesFreshKeyAndPaymentMap()
{
    QFETCH(QString, method);
    QFETCH(double, tendered);
    QFETCH(double, tip);
    QFETCH(QJsonObject, payment);

    Rig rig;
    signInWithMenu(rig);
    rig.goOnline();
    rig.server.serveIdempotentOrders(ordersPath);
    PosController &c = *rig.controller;

    QStringList keys;
    // Two sales go through the same controller because one alone could not show that the key is
    // renewed. The server numbers its orders from 1, so the passes expect ids 1 and 2.
    for (int sale = 0; sale < 2; ++sale) {
        fillCart(c);
        const PlacedPosOrder placed = posWait(c.submitOrder(true, method, given(tendered), given(tip)));
        QCOMPARE(placed.id, qint64(sale + 1));
        QVERIFY(c.cart().isEmpty());
        QVERIFY(!c.lastOfflineSale());
        QVERIFY(c.isSelfPlacedOrder(placed.id));
        QVERIFY(!c.busy());

        // The recorded list grows with each pass, so last() is the request of the sale just made.
        const RecordedRequest sent = rig.server.requestsTo("POST", ordersPath).last();
        const QJsonObject body = sent.jsonBody();
        QVERIFY2(isVersion4Uuid(sentKey(sent)), qPrintable(sentKey(sent)));
        // The key read from the request by the helper and the one inside the body must be
        // identical, or the server and a later sync could disagree about which sale this is.
        QCOMPARE(body.value("idempotency_key").toString(), sentKey(sent));
        QCOMPARE(body.value("pos_register_payment").toObject(), payment);
        QCOMPARE(body.value("items").toArray(), expectedItems());
        keys.append(sentKey(sent));
    }
    QVERIFY(keys.at(0) != keys.at(1));
    QCOMPARE(rig.requestsTo("POST", ordersPath), 2);
}

void TestPosControllerOrders::networkFailureQueuesUnderTheSentKey_data()
{
    QTest::addColumn<FakeReply>("reply");
    QTest::addColumn<bool>("queued");
    QTest::addColumn<QString>("message");

    QTest::newRow("connection closed without a reply") << FakeReply::droppedConnection() << true << QString();
    // A 408 does arrive as an answer, but it is expected to queue like a lost connection. The 503
    // and 422 rows are answers too and must not queue, so the status code makes the difference.
    QTest::newRow("request time-out status 408")
        << FakeReply::json(408, QJsonObject{{"message", "Request Timeout"}}) << true << QString();
    QTest::newRow("no answer within the time limit") << FakeReply::unanswered() << true << QString();
    // The words of a reply never make it a network failure: the server answered.
    QTest::newRow("503 whose text speaks of a timeout")
        << FakeReply::json(503, QJsonObject{{"message", "Upstream timeout: could not reach the kitchen"}}) << false
        << "Upstream timeout: could not reach the kitchen";
    QTest::newRow("422 refusal") << FakeReply::json(422, QJsonObject{{"message", "Biryani is sold out."}}) << false
                                 << "Biryani is sold out.";
}

void TestPosControllerOrders::networkFailureQueuesUnderTheSentKey()
{
    QFETCH(FakeReply, reply);
    QFETCH(bool, queued);
    QFETCH(QString, message);

    Rig rig(false); // no monitor: neither online nor offline, so the sale is tried online first
    signInWithMenu(rig);
    PosApi::setTimeScaleForTesting(0.02); // the 20 s order limit becomes 400 ms
    PosController &c = *rig.controller;
    QVERIFY(!c.isOffline());
    rig.server.setReply("POST", ordersPath, reply);
    fillCart(c);

    // A refusal leaves everything as it was before the tap: both cart lines stay for another try,
    // the busy flag is released, and nothing is in the pending store. The server's own wording
    // must reach the caller unchanged.
    if (!queued) {
        QCOMPARE(posWait(errorOf(c.submitOrder(true, "card", std::nullopt, 3.0))), message);
        QCOMPARE(c.cart().size(), 2);
        QVERIFY(!c.lastOfflineSale());
        QVERIFY(!c.busy());
        QCOMPARE(posWait(PendingOrderStore::getPendingCount(9)), qint64(0));
        return;
    }

    const PlacedPosOrder placed = posWait(c.submitOrder(true, "card", std::nullopt, 3.0));
    // Id 0 means the sale has no server order yet. The cashier gets a local number starting with L
    // in place of a server number.
    QCOMPARE(placed.id, qint64(0));
    QVERIFY2(placed.orderNumber.startsWith('L'), qPrintable(placed.orderNumber));
    QVERIFY(placed.token);
    QVERIFY(c.cart().isEmpty());
    QVERIFY(!c.busy());

    QVERIFY(c.lastOfflineSale());
    const PendingOrder &sale = *c.lastOfflineSale();
    QCOMPARE(sale.localOrderNumber, placed.orderNumber);
    // The lost request may still have reached the server. Queuing under the same key lets a later
    // sync be recognised as the same sale; a new key here could create the order twice.
    QCOMPARE(sale.localUuid, sentKey(rig.server.requestsTo("POST", ordersPath).first()));
    // The extra parentheses are needed: the preprocessor does not group by braces, so the commas
    // inside the initializer would otherwise split it into several macro arguments.
    QCOMPARE(sale.orderData.value("pos_register_payment").toObject(), (QJsonObject{{"method", "card"}, {"tip", 3}}));
    QCOMPARE(sale.orderData.value("items").toArray(), expectedItems());
    QCOMPARE(posWait(PendingOrderStore::getPendingCount(9)), qint64(1));
}

void TestPosControllerOrders::offlineStatusDecidesByMethod_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("allowOffline");
    QTest::addColumn<bool>("queued");

    QTest::newRow("cash") << "cash" << true << true;
    QTest::newRow("wallet") << "wallet" << true << true;
    QTest::newRow("upi") << "upi" << true << false;
    QTest::newRow("QR gateway") << "phonepe" << true << false;
    QTest::newRow("pay later") << "pay_later" << true << false;
    // The allowOffline flag outranks the method: cash queues in the first row and is refused here
    // with nothing else changed.
    QTest::newRow("cash, offline not allowed") << "cash" << false << false;
}

void TestPosControllerOrders::offlineStatusDecidesByMethod()
{
    QFETCH(QString, method);
    QFETCH(bool, allowOffline);
    QFETCH(bool, queued);

    Rig rig;
    signInWithMenu(rig);
    rig.goOffline();
    PosController &c = *rig.controller;
    fillCart(c);

    if (!queued) {
        // The spy shows that the refusal comes before any state is touched. Zero changed signals
        // means listeners see no brief busy phase and no cart update.
        QSignalSpy changes(&c, &PosController::changed);
        QCOMPARE(posWait(errorOf(c.submitOrder(allowOffline, method))), blockedOffline);
        QCOMPARE(c.cart().size(), 2);
        QVERIFY(!c.busy());
        QCOMPARE(changes.count(), 0);
    } else {
        const PlacedPosOrder placed = posWait(c.submitOrder(allowOffline, method, 20.0));
        QVERIFY(placed.orderNumber.startsWith('L'));
        QVERIFY(c.lastOfflineSale());
        // No request was made, so there is no sent key to reuse, and the queued sale must have
        // been given a version 4 UUID of its own.
        QVERIFY(isVersion4Uuid(c.lastOfflineSale()->localUuid));
        QVERIFY(c.cart().isEmpty());
    }
    // Holds for both branches: while the status is offline, neither a queued nor a refused sale
    // may try the server.
    QCOMPARE(rig.requestsTo("POST", ordersPath), 0);
}

void TestPosControllerOrders::offlineSaleKeepsTheTotalTheCartShowed_data()
{
    QTest::addColumn<QString>("orderType");
    QTest::addColumn<QJsonObject>("discount");
    QTest::newRow("dine-in, cover charge, 10% off") << "dine_in" << QJsonObject{{"type", "percent"}, {"value", 10}};
    // Only dine_in has an entry in order_type_charges below, so this row has no cover charge and
    // its total must come out without one.
    QTest::newRow("takeaway, 3 off") << "takeaway" << QJsonObject{{"type", "amount"}, {"value", 3}};
    QTest::newRow("dine-in, no discount") << "dine_in" << QJsonObject();
}

// The total kept with a queued sale is what the cart showed, with the order
// type's charges, the service charge, tax and the discount: the server's
// total is checked against it on sync.
void TestPosControllerOrders::offlineSaleKeepsTheTotalTheCartShowed()
{
    QFETCH(QString, orderType);
    QFETCH(QJsonObject, discount);
    Rig rig;
    signInWithMenu(rig);
    // QJsonObject is a value type, so toObject() gives a copy. The changed restaurant has to be
    // inserted back into boot, or the tax and charge settings would never reach the controller.
    QJsonObject boot = menuBootstrap();
    QJsonObject restaurant = boot.value("restaurant").toObject();
    restaurant.insert("tax_settings", QJsonObject{{"prices_include_tax", false}, {"tax_rate", 5},
                                                  {"taxes", QJsonArray{QJsonObject{{"name", "GST"}, {"rate", 5},
                                                                                   {"included", false}}}}});
    restaurant.insert("service_charge", QJsonObject{{"enabled", true}, {"rate", 10}, {"label", "Service"},
                                                    {"taxable", false}});
    restaurant.insert("order_type_charges",
                      QJsonObject{{"dine_in", QJsonArray{QJsonObject{{"label", "Cover"}, {"amount", 2},
                                                                     {"taxable", true}}}}});
    boot.insert("restaurant", restaurant);
    rig.answerBootstrap(boot);
    PosController &c = *rig.controller;
    // The refresh has to finish before going offline, because the new settings come from the fake
    // server.
    posWait(c.refreshBootstrap());
    rig.goOffline();
    fillCart(c);
    c.setOrderType(orderType);
    c.setDiscount(discount.isEmpty() ? std::nullopt : CartDiscount::tryParse(discount));
    // Read before submitting, since the sale empties the cart and the total shown at the till
    // would be gone.
    const double shown = c.cartTotal();
    // Guards the test itself. If the settings were not picked up, total and subtotal would be
    // equal and the final comparison would pass without proving anything about charges.
    QVERIFY2(std::abs(shown - c.cartSubtotal()) > 0.5, "the charges and the discount must move the total");

    posWait(c.submitOrder(true, "cash", 100.0));
    QVERIFY(c.lastOfflineSale());
    QCOMPARE(offlineSoldTotal(c.lastOfflineSale()->orderData), std::optional<double>(roundMoney(shown)));
}

void TestPosControllerOrders::secondTapIsRefused()
{
    Rig rig;
    signInWithMenu(rig);
    rig.server.serveIdempotentOrders(ordersPath);
    // The order route's normal answer is held back 300 ms, which keeps the first payment pending
    // while the second tap and the hold are tried.
    rig.server.enqueueReply("POST", ordersPath, FakeReply::routeAnswer().delayed(300));
    PosController &c = *rig.controller;
    fillCart(c);

    // The task is kept without being awaited. A QCoro task starts running when called, so busy is
    // already true on the next line.
    QCoro::Task<PlacedPosOrder> first = c.submitOrder(true, "cash", 50.0);
    QVERIFY(c.busy());
    QCOMPARE(posWait(errorOf(c.submitOrder(true, "cash", 50.0))), alreadyBusy);
    QCOMPARE(posWait(errorOf(c.parkCurrentTicket())), alreadyBusy);
    // The refused calls must not release a busy flag that belongs to the first payment. If they
    // did, a third tap would get through.
    QVERIFY(c.busy());

    // QCoro tasks can be moved but not copied, hence std::move. The counts that follow confirm one
    // sale request, no hold request and one order created.
    QCOMPARE(posWait(std::move(first)).id, qint64(1));
    QVERIFY(!c.busy());
    QCOMPARE(rig.requestsTo("POST", ordersPath), 1);
    QCOMPARE(rig.requestsTo("POST", parkPath), 0);
    QCOMPARE(rig.server.createdOrderCount(), 1);
}

void TestPosControllerOrders::onlineTokenContinuesOffline()
{
    Rig rig;
    signInWithMenu(rig);
    rig.goOnline();
    PosController &c = *rig.controller;
    // The token goes out as the number 17 and must come back as the text "17". It is also the
    // starting point for the offline token checked below.
    rig.server.setReply("POST", ordersPath, FakeReply::json(201, wrapped({{"order", serverOrder(8, "A-8", 17)}})));
    fillCart(c);
    QCOMPARE(posWait(c.submitOrder(true, "cash", 50.0)).token, std::optional<QString>("17"));

    rig.goOffline();
    fillCart(c);
    const PlacedPosOrder queued = posWait(c.submitOrder(true, "cash", 50.0));
    // Marked "L" and with this register's mark, so the guest never holds a
    // token the server or another register gives another order.
    QVERIFY(queued.token);
    // The pattern is L, two letters from a set without I, L and O, a hyphen, and the last server
    // token plus one: 17 + 1 = 18. LAB-18 would match, LAI-18 would not.
    QVERIFY2(QRegularExpression(QStringLiteral("^L[A-HJKMNP-Z]{2}-18$")).match(*queued.token).hasMatch(),
             qPrintable(*queued.token));
}

// One controller goes through the stages in order: a reply without the order, a lost connection, a
// successful payment, then the ticket opened again and tried offline. Each failure must leave the
// ticket open, because the next stage pays that same ticket.
void TestPosControllerOrders::openServerOrderIsPaidNeverQueued()
{
    Rig rig;
    signInWithMenu(rig);
    rig.goOnline();
    PosController &c = *rig.controller;
    // The payment names this register and its open shift.
    QJsonObject boot = menuBootstrap();
    boot.insert("current_shift", QJsonObject{{"id", 77}});
    rig.answerBootstrap(boot);
    posWait(c.refreshBootstrap());
    PosTerminalInfo till;
    // This 5 is the register and has nothing to do with order 5. It is looked for again as
    // pos_terminal_id in the pay request, next to shift 77.
    till.id = 5;
    till.code = QStringLiteral("FRONT");
    posWait(c.selectTerminal(till));
    // Held on the server until it is paid.
    const QByteArray openOrders = "/api/v1/pos/open-orders";
    rig.server.setReply("GET", openOrders,
                        FakeReply::json(200, wrapped({{"orders", QJsonArray{serverOrder(5, "A-5")}}})));
    rig.server.setReply("GET", "/api/v1/admin/orders", FakeReply::json(200, QJsonObject{{"data", QJsonArray()}}),
                        FakePosServer::Match::Prefix);
    openServerOrder(rig);
    // The held count is updated in the background, so it is polled instead of read once.
    QTRY_COMPARE(c.heldOrderCount(), 1);
    QCOMPARE(c.ticketLabelText(), QString("A-5"));
    QCOMPARE(c.cart().size(), 1);

    // A reply without the order keeps the ticket open.
    rig.server.enqueueReply("POST", orderPath(5, "/pay"),
                            FakeReply::json(200, wrapped({{"payment", QJsonObject{{"status", "paid"}}}})));
    QCOMPARE(posWait(errorOf(c.submitOrder(true, "cash", 10.0))), QString("Pay response missing order payload."));
    QCOMPARE(c.openOrderId(), std::optional<qint64>(5));
    QCOMPARE(c.cart().size(), 1);
    QVERIFY(!c.busy());

    // A lost connection is not queued: the order exists on the server.
    rig.server.setReply("POST", orderPath(5, "/pay"), FakeReply::droppedConnection());
    QVERIFY(!posWait(errorOf(c.submitOrder(true, "cash", 10.0))).isEmpty());
    QVERIFY(!c.lastOfflineSale());
    QCOMPARE(c.cart().size(), 1);

    rig.server.setReply("POST", orderPath(5, "/pay"),
                        FakeReply::json(200, wrapped({{"order", serverOrder(5, "A-5")},
                                                      {"payment", QJsonObject{{"type", "dynamic_qr"},
                                                                              {"gateway", "phonepe"}}}})));
    // The request count is taken and the list emptied before paying. Done afterwards, the recount
    // could already have run and would have read the old list with A-5 still in it.
    const int recounts = rig.requestsTo("GET", openOrders);
    rig.server.setReply("GET", openOrders, FakeReply::json(200, wrapped({{"orders", QJsonArray()}})));
    const PlacedPosOrder paid = posWait(c.submitOrder(true, "cash", 10.0));
    // The held count follows the payment by itself.
    QTRY_VERIFY(rig.requestsTo("GET", openOrders) > recounts);
    QTRY_COMPARE(c.heldOrderCount(), 0);
    QCOMPARE(paid.id, qint64(5));
    QVERIFY(paid.payment);
    const QJsonObject body = rig.server.requestsTo("POST", orderPath(5, "/pay")).last().jsonBody();
    QCOMPARE(body.value("pos_register_payment").toObject(), (QJsonObject{{"method", "cash"}, {"cash_tendered", 10}}));
    // Table 4 came from the form of the resumed order, so paying has to send the ticket's details
    // along with the payment.
    QCOMPARE(body.value("table_id").toInt(), 4);
    QCOMPARE(body.value("items").toArray().size(), 1);
    QCOMPARE(body.value("pos_terminal_id").toInt(), 5);
    QCOMPARE(body.value("shift_id").toInt(), 77);
    QVERIFY(c.cart().isEmpty());
    QVERIFY(!c.openOrderId());

    // The ticket is opened while still online because resuming reads it from the server; only then
    // does the connection go.
    openServerOrder(rig);
    rig.goOffline();
    QCOMPARE(posWait(errorOf(c.submitOrder(true, "cash", 10.0))),
             QString("Held tickets need a network connection to settle."));
    QCOMPARE(c.cart().size(), 1);
    QVERIFY(!c.lastOfflineSale());
    // Covers the whole test: an order that exists on the server is settled through its own pay
    // path, and at no stage is it posted as a new order.
    QCOMPARE(rig.requestsTo("POST", ordersPath), 0);
}

void TestPosControllerOrders::localHeldTicketSettlesUnderItsUuid_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("connectionLost");

    QTest::newRow("online") << true << false;
    QTest::newRow("online, connection lost") << true << true;
    // The server would answer normally in this row, so finding no request shows that none was
    // tried. A fresh sale in the same undecided status does try online first; a ticket held on the
    // device is queued directly.
    QTest::newRow("status undecided: no attempt") << false << false;
}

void TestPosControllerOrders::localHeldTicketSettlesUnderItsUuid()
{
    QFETCH(bool, online);
    QFETCH(bool, connectionLost);

    Rig rig(online); // without a monitor the status is neither online nor offline
    signInWithMenu(rig);
    PosController &c = *rig.controller;
    // These two lines have to match what expectedItems() lists, because the check at the end adds
    // only item 13 to that list.
    const QList<CartLine> lines{menuLine(c, 11, 7, {}, 2), menuLine(c, 12, std::nullopt, {31, 32})};
    const LocalHeldOrder held = posWait(LocalHeldOrderStore::create(9, lines, QStringLiteral("dine_in")));
    const QString uuid = held.localUuid;
    if (online)
        rig.goOnline();
    if (connectionLost)
        rig.server.setReply("POST", ordersPath, FakeReply::droppedConnection());
    else
        rig.server.serveIdempotentOrders(ordersPath);

    posWait(c.resumeHeldOrder(uuid, std::nullopt));
    QCOMPARE(c.localHeldUuid(), std::optional<QString>(uuid));
    QCOMPARE(c.ticketLabelText(), held.localOrderNumber);
    QCOMPARE(c.cart().size(), 2);
    c.addToCart(menuLine(c, 13)); // the stored ticket follows the cart

    const PlacedPosOrder placed = posWait(c.submitOrder(true, "cash", 40.0));
    QVERIFY(c.cart().isEmpty());
    QVERIFY(!c.localHeldUuid());
    // The stored ticket must be gone whether the sale was placed or queued. If it stayed, it could
    // be resumed and settled a second time.
    QVERIFY(!posWait(LocalHeldOrderStore::get(uuid)));
    const QList<RecordedRequest> sent = rig.server.requestsTo("POST", ordersPath);
    // With no requests the loop checks nothing, so the last line of the test separately requires
    // at least one request when online and none otherwise.
    for (const RecordedRequest &request : sent)
        QCOMPARE(sentKey(request), uuid);
    QJsonArray items = expectedItems();
    items.append(QJsonObject{{"menu_item_id", 13}, {"quantity", 1}});
    if (online && !connectionLost) {
        QCOMPARE(placed.id, qint64(1));
        QVERIFY(!c.lastOfflineSale());
        QCOMPARE(sent.size(), 1);
        QCOMPARE(rig.server.createdOrders().first().value("items").toArray(), items);
        return;
    }
    QCOMPARE(placed.id, qint64(0));
    QVERIFY(placed.orderNumber.startsWith('L'));
    QCOMPARE(c.lastOfflineSale()->localUuid, uuid);
    QCOMPARE(c.lastOfflineSale()->orderData.value("items").toArray(), items);
    QCOMPARE(sent.isEmpty(), !online);
}

void TestPosControllerOrders::selfPlacedIdsAndPlacedNotice()
{
    Rig rig;
    signInWithMenu(rig);
    PosController &c = *rig.controller;

    // Eighty ids are still kept in full. The 81st triggers trimming to the newest 60, which leaves
    // 22 to 81. Registering 1 again must not move it to the end: if it did, the first id left
    // would be 23. Zero and negative ids are ignored.
    for (qint64 id = 1; id <= 80; ++id)
        c.registerSelfPlacedOrder(id);
    c.registerSelfPlacedOrder(1); // keeps its place
    c.registerSelfPlacedOrder(0);
    c.registerSelfPlacedOrder(-4);
    QCOMPARE(c.selfPlacedOrderIds().size(), 80);
    c.registerSelfPlacedOrder(81);
    QCOMPARE(c.selfPlacedOrderIds().size(), 60);
    QCOMPARE(c.selfPlacedOrderIds().first(), qint64(22));
    QCOMPARE(c.selfPlacedOrderIds().last(), qint64(81));

    // Id 0 is what a queued sale carries. It gets the notice text, but no self-placed entry and no
    // alert, as there is no server order to refer to.
    c.showCashierPlacedNotice(0, "L-1");
    QCOMPARE(c.placedNoticeText(), QString("Order L-1 placed"));
    QVERIFY(!c.isSelfPlacedOrder(0));
    QVERIFY(c.waiterAlerts().isEmpty());

    c.showCashierPlacedNotice(500, "A-500");
    QCOMPARE(c.placedNoticeText(), QString("Order A-500 placed"));
    QVERIFY(c.isSelfPlacedOrder(500));
    QCOMPARE(c.waiterAlerts().size(), 1);
    const WaiterAlert alert = c.waiterAlerts().first();
    QCOMPARE(alert.id, QString("placed-500"));
    QCOMPARE(alert.type, WaiterAlertType::newOrder);
    QCOMPARE(alert.title, QString("Order placed"));
    QCOMPARE(alert.body, QString("A-500"));
    QCOMPARE(alert.orderNumber, std::optional<QString>("A-500"));
    QCOMPARE(alert.source, std::optional<QString>("pos"));
    QVERIFY(!alert.isRead);
    // The notice must go away by itself; nothing in the test dismisses it.
    QTRY_VERIFY(!c.placedNotice());
}

void TestPosControllerOrders::ticketStaysAsChargedWhileItsReplyIsAwaited_data()
{
    QTest::addColumn<bool>("answered");
    QTest::newRow("the reply comes late: placed as charged") << true;
    QTest::newRow("the reply never comes: queued as charged") << false;
}

// Taps while the payment waits change nothing and are refused aloud; what is
// sent or queued is the ticket as it was charged, even when the cart is
// cleared meanwhile; the next ticket starts empty.
void TestPosControllerOrders::ticketStaysAsChargedWhileItsReplyIsAwaited()
{
    QFETCH(bool, answered);
    Rig rig(false); // neither online nor offline: tried online first
    signInWithMenu(rig);
    PosApi::setTimeScaleForTesting(0.02); // the 20 s order limit becomes 400 ms
    PosController &c = *rig.controller;
    if (answered) {
        rig.server.serveIdempotentOrders(ordersPath);
        // The 200 ms delay has to stay below the 400 ms limit. A longer one would end in a
        // time-out, and the sale would be queued instead of placed.
        rig.server.enqueueReply("POST", ordersPath, FakeReply::routeAnswer().delayed(200));
    } else {
        rig.server.setReply("POST", ordersPath, FakeReply::unanswered());
    }
    fillCart(c);
    const double charged = c.cartTotal();
    QSignalSpy refused(&c, &PosController::ticketChangeRefused);

    QCoro::Task<PlacedPosOrder> paying = c.submitOrder(true, "cash", charged);
    // Waits until the server has one request more than it had counted so far, so the taps below
    // fall between sending the sale and its reply.
    QVERIFY(rig.server.waitForRequests(rig.server.requestCount() + 1));
    // A copy, not a reference, so the line handed to the calls below stays valid whatever happens
    // to the cart.
    const CartLine first = c.cart().first();
    c.addToCart(menuLine(c, 13));
    c.incrementSimpleCartLine(first);
    c.removeFromCart(first);
    c.updateCartLineNotes(first, QStringLiteral("no onion"));
    c.setCustomer(std::nullopt, QStringLiteral("Ravi"));
    c.setOrderType(QStringLiteral("takeaway"));
    // One signal for each of the six calls above. Adding an item names that item in its message,
    // while the removal at index 2 gets the general wording.
    QCOMPARE(refused.count(), 6);
    QCOMPARE(refused.first().first().toString(),
             QStringLiteral("Naan not added: this ticket is being sent and cannot change until that is done."));
    QCOMPARE(refused.at(2).first().toString(),
             QStringLiteral("This ticket is being sent and cannot change until that is done."));
    QCOMPARE(c.cart().size(), 2);
    QCOMPARE(c.cartTotal(), charged);
    QVERIFY(!c.customerName());
    // Clearing is the one change that is let through during payment: the refused count is still 6
    // at the end. The queued items, type and total must therefore come from what was charged and
    // not from the cart, which is empty by then.
    if (!answered)
        c.clearCart(); // cleared by hand: the sale is still the one charged

    const PlacedPosOrder placed = posWait(std::move(paying));
    QVERIFY(c.cart().isEmpty());
    QVERIFY(!c.busy());
    const QJsonObject sent = rig.server.requestsTo("POST", ordersPath).first().jsonBody();
    QCOMPARE(sent.value("items").toArray(), expectedItems());
    QCOMPARE(sent.value("type").toString(), QStringLiteral("dine_in"));
    if (answered) {
        QCOMPARE(placed.id, qint64(1));
        QCOMPARE(rig.server.createdOrders().first().value("items").toArray(), expectedItems());
        QVERIFY(!c.lastOfflineSale());
    } else {
        QCOMPARE(placed.id, qint64(0));
        QVERIFY(c.lastOfflineSale());
        QCOMPARE(c.lastOfflineSale()->orderData.value("items").toArray(), expectedItems());
        QCOMPARE(c.lastOfflineSale()->orderData.value("type").toString(), QStringLiteral("dine_in"));
        QCOMPARE(offlineSoldTotal(c.lastOfflineSale()->orderData), std::optional<double>(roundMoney(charged)));
    }

    // The payment done, the next ticket takes taps again.
    c.addToCart(menuLine(c, 13));
    QCOMPARE(c.cart().size(), 1);
    QCOMPARE(refused.count(), 6);
}

// Runs the tests under a QCoreApplication, which supplies the event loop without needing a
// display. The moc include after it is required because a class with Q_OBJECT is defined in this
// .cpp and not in a header.
QTEST_GUILESS_MAIN(TestPosControllerOrders)
#include "tst_pos_controller_orders.moc"
