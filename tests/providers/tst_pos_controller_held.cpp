/*
 * Tests how the POS controller holds, resumes, reprices, discards and settles tickets, against a
 * fake server and the device's own ticket store. A typical test signs in with a menu, scripts
 * server replies or goes offline, drives the controller, then checks three places: the cart, the
 * requests the server recorded and the tickets left in the store for branch 9. The thread through
 * them is that a ticket must live in one place, on the server or on the device, and that its cart
 * is not cleared until it is held. Replies have to be scripted before the controller call that
 * uses them, and asynchronous calls are waited on with posWait.
 */
#include "pos_controller_sale_helpers.h"

#include <QSignalSpy>

#include "services/offline/local_held_order_store.h"
#include "services/offline/pending_order_store.h"
#include "utils/pos_errors.h"

using namespace sale_fixture;

namespace {

// Compared word for word with the controller's error, so a change to that text there has to be
// made here as well.
const QString serverHeldNeedsNetwork = QStringLiteral("Server held tickets need a network connection to settle.");

// Answers both a first hold (POST) and an update (PUT): the controller reads the id and number
// from the nested order object in either case.
QJsonObject placedReply(qint64 id, const QString &number)
{
    return wrapped(QJsonObject{{"order", QJsonObject{{"id", id}, {"order_number", number}}}});
}

// Scripts what the server returns when order id is resumed. The cart rows, the form and the
// order's own fields are separate parts of the reply, so a test can leave one empty to see what
// the controller takes from the others.
void answerResume(Rig &rig, qint64 id, const QJsonObject &order, const QJsonArray &cart = {},
                  const QJsonObject &form = {}, const QJsonValue &discount = QJsonValue())
{
    QJsonObject reply{{"order", order}, {"cart", cart}, {"form", form}};
    // A default QJsonValue is null, and then the key is left out altogether instead of being sent
    // as null.
    if (!discount.isNull())
        reply.insert("discount", discount);
    rig.server.setReply("GET", orderPath(id), FakeReply::json(200, wrapped(reply)));
}

// Brings the controller to the state of having a server ticket open, with one line of two Naan.
// Call it after sign-in, since the cart line is rebuilt from the menu.
void openServerOrder(Rig &rig, qint64 id = 5)
{
    answerResume(rig, id, QJsonObject{{"id", id}, {"order_number", "A-5"}},
                 QJsonArray{QJsonObject{{"menu_item_id", 13}, {"quantity", 2}, {"unit_price", 2}}});
    posWait(rig.controller->resumeHeldOrder(std::nullopt, id));
    // A failing QCOMPARE returns from this helper and not from the test that called it, so the
    // test goes on and may report further failures.
    QCOMPARE(rig.controller->openOrderId(), std::optional<qint64>(id));
}

// Reads the store afresh on each call, so a list taken before a hold or discard does not show its
// effect. Branch 9 is also the branch the tests pass when they create tickets directly.
QList<LocalHeldOrder> heldTickets()
{
    return posWait(LocalHeldOrderStore::listForBranch(9));
}

// Reduces a stored ticket to its item ids in stored order, so one comparison checks which lines
// were kept, how many and in what sequence. A ticket without resume_cart gives an empty array, not
// an error.
QJsonArray resumeRowIds(const LocalHeldOrder &ticket)
{
    QJsonArray ids;
    for (const QJsonValue &row : ticket.payload.value("resume_cart").toArray())
        ids.append(row.toObject().value("menu_item_id"));
    return ids;
}

} // namespace

// Each private slot is a test of its own, except init and the _data slots, which supply rows to
// the test of the same name.
class TestPosControllerHeld : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before every test and every data row, so process-wide state left by one
    // cannot change the result of the next.
    void init() { PosApi::resetProcessStateForTesting(); }

    void parkGoesToServerOrDevice();
    void localTicketIsParkedInPlace();
    void openServerOrderIsNeverHeldTwice();
    void deviceHoldFailureKeepsCart();
    void waiterParkRecordsSentLines();
    void resumeLabelsServerTicket_data();
    void resumeLabelsServerTicket();
    void resumeRowsRebuildLines();
    void ticketFollowsTheMenuAndSaysWhatMoved();
    void priceCheckJoinsTheMenuCheckUnderWay();
    void resumedAtOtherPricesNamesItsLines();
    void resumedLinesKeepTheirOwnHeldPrices();
    void parkedPaymentState_data();
    void parkedPaymentState();
    void discardClearsOnlyTheOpenTicket();
    void settleFromHeldList_data();
    void settleFromHeldList();
    void holdWhoseReplyIsLostBecomesOneTicket_data();
    void holdWhoseReplyIsLostBecomesOneTicket();
};

// The same cart is held twice, first online and then offline, to show that the connection decides
// where it goes and that the two places do not overlap.
void TestPosControllerHeld::parkGoesToServerOrDevice()
{
    Rig rig;
    signInWithMenu(rig);
    PosController &c = *rig.controller;
    rig.goOnline();
    rig.server.setReply("POST", parkPath, FakeReply::json(201, placedReply(30, "P-30")));
    fillCart(c);

    const PlacedPosOrder parked = posWait(c.parkCurrentTicket());
    QCOMPARE(parked.id, qint64(30));
    QVERIFY(c.cart().isEmpty());
    // The controller remembers the id as an order it placed itself.
    QVERIFY(c.isSelfPlacedOrder(30));
    QVERIFY(!c.busy());
    const QJsonObject body = rig.server.requestsTo("POST", parkPath).first().jsonBody();
    QCOMPARE(body.value("items").toArray(), expectedItems());
    QCOMPARE(body.value("type").toString(), QString("dine_in"));
    // A held ticket is not paid yet, so the request must carry no payment.
    QVERIFY(!body.contains("pos_register_payment"));
    QVERIFY(heldTickets().isEmpty());

    rig.goOffline();
    fillCart(c);
    const PlacedPosOrder local = posWait(c.parkCurrentTicket());
    // Id 0 means the ticket has no server order; its H number is what identifies it to the
    // cashier.
    QCOMPARE(local.id, qint64(0));
    QVERIFY2(local.orderNumber.startsWith('H'), qPrintable(local.orderNumber));
    QVERIFY(c.cart().isEmpty());
    const QList<LocalHeldOrder> tickets = heldTickets();
    QCOMPARE(tickets.size(), 1);
    QCOMPARE(tickets.first().localOrderNumber, local.orderNumber);
    QCOMPARE(tickets.first().payload.value("items").toArray(), expectedItems());
    // Still the one request from the online hold: offline the controller did not even try the
    // server.
    QCOMPARE(rig.requestsTo("POST", parkPath), 1);
}

// Holding a resumed device ticket updates the stored one, keeping its uuid and number, instead of
// adding a second. Going online then moves it to the server.
void TestPosControllerHeld::localTicketIsParkedInPlace()
{
    Rig rig;
    signInWithMenu(rig);
    PosController &c = *rig.controller;
    rig.goOffline();
    fillCart(c);
    const PlacedPosOrder first = posWait(c.parkCurrentTicket());
    const QString uuid = heldTickets().first().localUuid;

    posWait(c.resumeHeldOrder(uuid, std::nullopt));
    QCOMPARE(c.cart().size(), 2);
    // The third line and the new customer name let the checks below tell an updated ticket from
    // one that was merely left as it was.
    c.addToCart(menuLine(c, 13));
    c.setCustomer(std::nullopt, QStringLiteral("Ravi"));
    const PlacedPosOrder again = posWait(c.parkCurrentTicket());
    // The cashier may already have given this number out, so a second hold must not change it.
    QCOMPARE(again.orderNumber, first.orderNumber);
    QList<LocalHeldOrder> tickets = heldTickets();
    QCOMPARE(tickets.size(), 1);
    QCOMPARE(tickets.first().localUuid, uuid);
    QCOMPARE(resumeRowIds(tickets.first()), (QJsonArray{11, 12, 13}));
    QCOMPARE(tickets.first().payload.value("customer_name").toString(), QString("Ravi"));

    // Online it becomes a server ticket and the device copy goes.
    posWait(c.resumeHeldOrder(uuid, std::nullopt));
    rig.goOnline();
    rig.server.setReply("POST", parkPath, FakeReply::json(201, placedReply(31, "P-31")));
    QCOMPARE(posWait(c.parkCurrentTicket()).id, qint64(31));
    // The earlier holds were offline, so the first recorded POST is this one, and it carries the
    // two original lines plus the added Naan.
    QCOMPARE(rig.server.requestsTo("POST", parkPath).first().jsonBody().value("items").toArray().size(), 3);
    QVERIFY(heldTickets().isEmpty());
    QVERIFY(c.cart().isEmpty());
}

// Takes an open server ticket through a lost reply, a refusal, no connection and at last success.
// In the three failures the cart and the open order id have to survive and the device store must
// stay empty.
void TestPosControllerHeld::openServerOrderIsNeverHeldTwice()
{
    Rig rig;
    signInWithMenu(rig);
    PosController &c = *rig.controller;
    rig.goOnline();
    openServerOrder(rig);

    // The update of the server ticket gets no reply: holding the cart on the
    // device would make a second order of the same ticket.
    rig.server.setReply("PUT", orderPath(5), FakeReply::droppedConnection());
    QCOMPARE(posWait(errorOf(c.parkCurrentTicket())), serverHeldNeedsNetwork);
    QCOMPARE(c.openOrderId(), std::optional<qint64>(5));
    QCOMPARE(c.cart().size(), 1);
    // A controller left busy would block the next attempt, so the flag has to drop on failure too.
    QVERIFY(!c.busy());
    QVERIFY(heldTickets().isEmpty());

    // A refusal is an answer, so the cashier sees the server's own reason and not the network
    // message.
    rig.server.setReply("PUT", orderPath(5), FakeReply::json(422, QJsonObject{{"message", "Order is closed."}}));
    QCOMPARE(posWait(errorOf(c.parkCurrentTicket())), QString("Order is closed."));
    QCOMPARE(c.cart().size(), 1);

    // With no connection at all the result matches the lost reply: same message, cart kept,
    // nothing stored on the device.
    rig.goOffline();
    QCOMPARE(posWait(errorOf(c.parkCurrentTicket())), serverHeldNeedsNetwork);
    QCOMPARE(c.cart().size(), 1);
    QVERIFY(heldTickets().isEmpty());

    rig.goOnline();
    rig.server.setReply("PUT", orderPath(5), FakeReply::json(200, placedReply(5, "A-5")));
    QCOMPARE(posWait(c.parkCurrentTicket()).id, qint64(5));
    QVERIFY(c.cart().isEmpty());
    // Failed attempts may have been recorded as well, hence last(). The rows sent hold item and
    // quantity but not the unit_price that came with the resumed cart.
    QCOMPARE(rig.server.requestsTo("PUT", orderPath(5)).last().jsonBody().value("items").toArray(),
             (QJsonArray{QJsonObject{{"menu_item_id", 13}, {"quantity", 2}}}));
}

// Covers two troubles with the device store: a ticket that disappears while open in the cart, and
// a store that cannot be written at all.
void TestPosControllerHeld::deviceHoldFailureKeepsCart()
{
    Rig rig;
    signInWithMenu(rig);
    PosController &c = *rig.controller;
    rig.goOffline();

    // A ticket that vanished from the device is held anew, never reported held unstored.
    fillCart(c);
    posWait(c.parkCurrentTicket());
    const QString gone = heldTickets().first().localUuid;
    posWait(c.resumeHeldOrder(gone, std::nullopt));
    // Removes the row behind the controller's back, so the cart still points at a uuid that no
    // longer exists.
    posWait(LocalHeldOrderStore::remove(gone));
    const PlacedPosOrder renewed = posWait(c.parkCurrentTicket());
    QCOMPARE(heldTickets().size(), 1);
    // An update of the missing row would change nothing, so the ticket has to come back under a
    // new uuid, and the number returned must be the one stored.
    QVERIFY(heldTickets().first().localUuid != gone);
    QCOMPARE(heldTickets().first().localOrderNumber, renewed.orderNumber);

    // Dropping the table makes the write itself fail. Nothing after this may call heldTickets, as
    // its query needs the same table.
    auto breakTable = [](SqliteDatabase &db) { db.execute(QStringLiteral("DROP TABLE local_held_orders")); };
    posWait(PosDatabase::instance().run(breakTable));
    fillCart(c);
    QVERIFY(!posWait(errorOf(c.parkCurrentTicket())).isEmpty());
    // The cart is now the sole copy of the ticket, so both lines have to stay when the hold fails.
    QCOMPARE(c.cart().size(), 2);
    QVERIFY(!c.busy());
}

// In waiter mode the lines already sent to the kitchen are kept apart from the cart. Holding has
// to join both again, or the stored ticket would lose what was sent.
void TestPosControllerHeld::waiterParkRecordsSentLines()
{
    Rig rig;
    signInWithMenu(rig, {"access_pos_captain"});
    PosController &c = *rig.controller;
    QCOMPARE(c.workMode(), std::optional<PosWorkMode>(PosWorkMode::waiter));
    LocalHeldOrderExtras extras;
    extras.tableId = 4;
    // Two matches the two lines in the list below, which marks the whole stored ticket as sent.
    extras.kitchenSentCount = 2;
    const QList<CartLine> sent{menuLine(c, 11, 7, {}, 2), menuLine(c, 12, std::nullopt, {31, 32})};
    const LocalHeldOrder ticket = posWait(LocalHeldOrderStore::create(9, sent, QStringLiteral("dine_in"), extras));
    // Opens the ticket for adding to table 4: its two lines become sent lines and the cart starts
    // empty for the new ones.
    posWait(c.beginWaiterAppendSession(4, ticket.localUuid, std::nullopt));
    QCOMPARE(c.waiterSentLines().size(), 2);
    QVERIFY(c.cart().isEmpty());

    rig.goOffline();
    c.addToCart(menuLine(c, 13, std::nullopt, {}, 3));
    QCOMPARE(posWait(c.parkCurrentTicket()).orderNumber, ticket.localOrderNumber);
    const LocalHeldOrder stored = heldTickets().first();
    QCOMPARE(stored.localUuid, ticket.localUuid);
    QCOMPARE(resumeRowIds(stored), (QJsonArray{11, 12, 13}));
    // The count stays at 2 with three rows stored, so rows 11 and 12 are the sent ones and the new
    // row 13 lies beyond them. This depends on sent lines being stored first.
    QCOMPARE(stored.payload.value(heldKitchenSentCountKey).toInt(), 2);
    QVERIFY(c.waiterSentLines().isEmpty());
}

// The rows set out the order of choice for the label: the token if there is one, else the order
// number, else the id with a hash sign.
void TestPosControllerHeld::resumeLabelsServerTicket_data()
{
    QTest::addColumn<QJsonObject>("order");
    QTest::addColumn<QString>("label");

    QTest::newRow("token") << QJsonObject{{"id", 5}, {"token", 17}, {"order_number", "A-102"}} << "Token 17";
    // A token that is present but null counts as no token, so the label falls through to the order
    // number.
    QTest::newRow("order number") << QJsonObject{{"id", 5}, {"token", QJsonValue()}, {"order_number", "A-102"}}
                                   << "A-102";
    QTest::newRow("neither") << QJsonObject{{"id", 5}} << "#5";
    // An online order's guest, named on the order and not in the form, stays
    // on the ticket and its receipt.
    QTest::newRow("guest on the order") << QJsonObject{{"id", 5}, {"order_number", "1003"}, {"customer_name", "Kabir"}}
                                        << "1003";
}

void TestPosControllerHeld::resumeLabelsServerTicket()
{
    QFETCH(QJsonObject, order);
    QFETCH(QString, label);

    Rig rig;
    signInWithMenu(rig);
    PosController &c = *rig.controller;
    // Starts with a device ticket open, so the last check proves that resuming a server order
    // drops the link to it. Were both kept, the next hold could go to the wrong ticket.
    posWait(LocalHeldOrderStore::create(9, {menuLine(c, 13)}, QStringLiteral("dine_in")));
    posWait(c.resumeHeldOrder(heldTickets().first().localUuid, std::nullopt));
    QVERIFY(c.localHeldUuid());

    answerResume(rig, 5, order);
    posWait(c.resumeHeldOrder(QString(), 5));
    QCOMPARE(c.ticketLabelText(), label);
    // In the rows that name no guest both sides come out empty, so one comparison also checks that
    // no name is made up.
    QCOMPARE(c.customerName().value_or(QString()), order.value("customer_name").toString());
    QCOMPARE(c.openOrderId(), std::optional<qint64>(5));
    QVERIFY(!c.localHeldUuid());
}

// Feeds the controller uneven rows, with numbers as text, missing names and unknown ids, and
// checks what each becomes. A row that can be read at all must give a line, since a dropped line
// would be food nobody pays for.
void TestPosControllerHeld::resumeRowsRebuildLines()
{
    Rig rig;
    signInWithMenu(rig);
    PosController &c = *rig.controller;
    const QJsonArray rows{
        // Known item, known variant and option, unknown option.
        QJsonObject{{"menu_item_id", 12}, {"quantity", "2"}, {"notes", "less sugar"},
                    {"modifiers", QJsonArray{QJsonObject{{"modifier_option_id", 32}},
                                             QJsonObject{{"modifier_option_id", 99}, {"modifier_name", "Ice"},
                                                         {"price_adjustment", "0.25"}}}}},
        QJsonObject{{"menu_item_id", 11}, {"variant_id", 8}, {"quantity", 0}},
        // A variant the item does not have.
        QJsonObject{{"menu_item_id", 11}, {"variant_id", 70}, {"quantity", "many"}, {"notes", ""}},
        // No longer on the menu.
        QJsonObject{{"menu_item_id", 77}, {"menu_item_name", "Old special"}, {"unit_price", 6.5}, {"variant_id", 3},
                    {"modifiers", QJsonArray{QJsonObject{{"modifier_option_id", 5}, {"option_name", "Extra"}}}}},
        QJsonObject{{"menu_item_id", 78}},
        "not a row",
        // Gone from the menu with its size: the size keeps its name.
        QJsonObject{{"menu_item_id", 79}, {"menu_item_name", "Ice Cream Sundae"}, {"unit_price", 5}, {"variant_id", 4},
                    {"variant_name", "Large"}},
    };
    // The form is uneven as well: the name needs trimming, the customer id is text, and the empty
    // table and blank notes must become no value.
    const QJsonObject form{{"type", "takeaway"}, {"customer_name", "  Ravi "}, {"customer_id", "12"},
                           {"table_id", ""}, {"notes", "   "}};
    answerResume(rig, 9, QJsonObject{{"id", 9}}, rows, form, QJsonObject{{"type", "percent"}, {"value", 10}});
    // This line is in the cart beforehand and must be gone after the resume, which replaces the
    // cart and does not add to it.
    c.addToCart(menuLine(c, 13));
    posWait(c.resumeHeldOrder(std::nullopt, 9));

    const QList<CartLine> &cart = c.cart();
    // Seven entries give six lines: the bare string is skipped, and the entries on either side of
    // it are kept.
    QCOMPARE(cart.size(), 6);
    QCOMPARE(cart[0].item.name, QString("Lassi"));
    QCOMPARE(cart[0].quantity, qint64(2));
    QCOMPARE(cart[0].notes, std::optional<QString>("less sugar"));
    QCOMPARE(cart[0].modifiers.size(), 2);
    // The option known to the menu takes its name from there, as the row sends none; the unknown
    // option 99 falls back on the name and price in its row.
    QCOMPARE(cart[0].modifiers[0].name, QString("Honey"));
    QCOMPARE(cart[0].modifiers[1].name, QString("Ice"));
    QCOMPARE(cart[0].modifiers[1].priceAdjustment, 0.25);
    QCOMPARE(cart[1].variant->name, QString("Small"));
    // A quantity of 0 becomes 1, and so does the unreadable "many" in the next line.
    QCOMPARE(cart[1].quantity, qint64(1));
    // The unknown size is dropped, but the line stays with its item.
    QVERIFY(!cart[2].variant);
    QCOMPARE(cart[2].quantity, qint64(1));
    QVERIFY(!cart[2].notes);
    QCOMPARE(cart[3].item.name, QString("Old special"));
    QCOMPARE(cart[3].item.price, 6.5);
    // The row gave a variant id without a name, so a general word stands in, and the row's 6.5 is
    // used for the variant's price as well as the item's.
    QCOMPARE(cart[3].variant->name, QString("Variant"));
    QCOMPARE(cart[3].variant->price, 6.5);
    QCOMPARE(cart[3].modifiers[0].name, QString("Extra"));
    // With neither a menu entry nor a name in the row, the line still appears under a placeholder
    // name.
    QCOMPARE(cart[4].item.name, QString("Item"));
    QVERIFY(cart[4].modifiers.isEmpty());
    QCOMPARE(cart[5].displayName(), QString("Ice Cream Sundae (Large)"));
    QCOMPARE(cart[5].unitPrice(), 5.0);

    QCOMPARE(c.orderType(), QString("takeaway"));
    QCOMPARE(c.customerName(), std::optional<QString>("Ravi"));
    QCOMPARE(c.customerId(), std::optional<qint64>(12));
    QVERIFY(!c.tableId());
    QVERIFY(!c.orderNotes());
    QVERIFY(c.discount());
    QCOMPARE(c.discount()->value, 10.0);
}

namespace {

// The menu of the sale helpers with Naan at another price and Mint switched off.
QJsonObject menuWithNaanAt(double price, bool mintOn = true)
{
    // Qt's JSON types are values, so every toObject or toArray below yields a copy. Each changed
    // level has to be put back into its parent, from the option outwards, or the change is lost.
    QJsonObject boot = menuBootstrap();
    QJsonArray categories = boot.value("categories").toArray();
    QJsonObject mains = categories.at(0).toObject();
    QJsonArray items = mains.value("menu_items").toArray();
    // Items and options are reached by position: Lassi second, Naan third, Mint first among
    // Lassi's options. Reordering them in menuBootstrap would change the wrong entries here.
    QJsonObject lassi = items.at(1).toObject();
    QJsonArray groups = lassi.value("modifiers").toArray();
    QJsonObject extras = groups.at(0).toObject();
    QJsonArray options = extras.value("options").toArray();
    QJsonObject mint = options.at(0).toObject();
    mint.insert("is_available", mintOn);
    options.replace(0, mint);
    extras.insert("options", options);
    groups.replace(0, extras);
    lassi.insert("modifiers", groups);
    items.replace(1, lassi);
    // Replaces the entire Naan entry, so the item has just these three fields.
    items.replace(2, QJsonObject{{"id", 13}, {"name", "Naan"}, {"price", price}});
    mains.insert("menu_items", items);
    categories.replace(0, mains);
    boot.insert("categories", categories);
    return boot;
}

} // namespace

// A menu reload changes the prices in an open cart straight away, while the news for the cashier
// is collected until it is taken. Options that were switched off are kept on existing lines but
// stop payment.
void TestPosControllerHeld::ticketFollowsTheMenuAndSaysWhatMoved()
{
    Rig rig;
    signInWithMenu(rig);
    PosController &c = *rig.controller;
    c.addToCart(menuLine(c, 13, std::nullopt, {}, 3));
    c.addToCart(menuLine(c, 12, std::nullopt, {31}));
    // Three Naan at 2.00 and a Lassi with Mint at 4.50 make 10.50.
    QCOMPARE(c.cartSubtotal(), 10.5);

    // A new menu reprices the ticket at once; the cashier is told once.
    rig.answerBootstrap(menuWithNaanAt(2.5, false));
    posWait(c.refreshBootstrap());
    QCOMPARE(c.cart().at(0).unitPrice(), 2.5);
    // Three Naan at 2.50 are 7.50, and with the unchanged Lassi at 4.50 that makes 12.00.
    QCOMPARE(c.cartSubtotal(), 12.0);
    // A quantity changed before the cashier heard keeps the change with its line.
    c.updateCartQty(c.cart().at(0), 4);
    const QList<CartPriceChange> told = c.takeCartPriceChanges();
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().name, QString("Naan"));
    // The change was noticed at quantity 3, but the cashier is told about the 4 now in the cart.
    QCOMPARE(told.first().quantity, qint64(4));
    QCOMPARE(told.first().before, 2.0);
    QCOMPARE(told.first().after, 2.5);
    // Taking the changes empties the list, so the same news is not told twice.
    QVERIFY(c.takeCartPriceChanges().isEmpty());

    // The Lassi keeps the Mint it was sold with, and paying it is refused by name;
    // a new line with the switched-off option never gets in.
    QCOMPARE(c.cart().at(1).modifiers.first().name, QString("Mint"));
    QCOMPARE(c.cartLineRefusals(),
             QStringList{"Lassi: Mint is no longer offered. Remove the line to take the payment."});
    c.addToCart(menuLine(c, 12, std::nullopt, {31, 32}));
    // Honey is still on offer, but Mint is not, and one unavailable option is enough to keep the
    // new line out.
    QCOMPARE(c.cart().size(), 2);

    // Up and back down before anyone looked: nothing to tell.
    rig.answerBootstrap(menuWithNaanAt(3, true));
    posWait(c.refreshBootstrap());
    rig.answerBootstrap(menuWithNaanAt(2.5, true));
    posWait(c.refreshBootstrap());
    // Prices are compared with what the cashier last heard, 2.50. The step to 3.00 and back leaves
    // no difference, so nothing is reported.
    QVERIFY(c.takeCartPriceChanges().isEmpty());
    // Mint is on the menu again, so the Lassi line can be paid without being removed and added
    // anew.
    QVERIFY(c.cartLineRefusals().isEmpty());
}

// Pay tapped while the revision poll reloads the menu: the price check waits
// for that reload and reads its prices, and the menu is read once.
void TestPosControllerHeld::priceCheckJoinsTheMenuCheckUnderWay()
{
    Rig rig;
    signInWithMenu(rig);
    PosController &c = *rig.controller;
    c.addToCart(menuLine(c, 13, std::nullopt, {}, 3));
    // Sign-in has read the menu already, so the test counts from here and not from zero.
    const int menuReads = rig.server.requestsTo("GET", bootstrapPath).size();

    QJsonObject moved = menuWithNaanAt(2.5);
    // Both the menu and the sync reply name revision m2, so once the reload is done the two agree.
    moved.insert("sync", QJsonObject{{"menu_revision", "m2"}});
    // The delay of 400 ms holds the reload open long enough for the price check to start while it
    // runs. With an instant reply the check could come after it and the test would prove nothing.
    rig.server.setReply("GET", bootstrapPath, FakeReply::json(200, wrapped(moved)).delayed(400));
    rig.server.setReply("GET", syncPath,
                        FakeReply::json(200, wrapped(QJsonObject{{"sync", QJsonObject{{"menu_revision", "m2"}}}})));
    // Waits until the poll has sent its menu request, which is the moment the cashier's tap has to
    // fall into.
    QTRY_VERIFY(rig.server.requestsTo("GET", bootstrapPath).size() > menuReads);
    QVERIFY(c.isCheckingRevision());

    const PosController::CartPriceReview review = posWait(c.reviewCartPrices());
    QCOMPARE(review.changes.size(), 1);
    QCOMPARE(review.changes.first().after, 2.5);
    // One more read than before: the price check used the reload under way and did not send its
    // own.
    QCOMPARE(rig.server.requestsTo("GET", bootstrapPath).size(), menuReads + 1);
}

// A server ticket held at older prices is resumed. Lines still on the menu move to today's price
// and are reported, while lines gone from it keep their held name and price but block payment.
void TestPosControllerHeld::resumedAtOtherPricesNamesItsLines()
{
    Rig rig;
    signInWithMenu(rig);
    PosController &c = *rig.controller;
    // Has to be set up before the resume, as a spy misses signals sent earlier.
    QSignalSpy repriced(&c, &PosController::resumedTicketRepriced);
    // The rows as the register sent them; the names and prices are on the order's lines.
    const QJsonObject order{{"id", 9},
                            {"order_number", "A-9"},
                            {"items", QJsonArray{QJsonObject{{"menu_item_id", 13}, {"name", "Naan"}, {"unit_price", 1.5}},
                                                 QJsonObject{{"menu_item_id", 77}, {"name", "Hummus & Pita"},
                                                             {"unit_price", 7}},
                                                 QJsonObject{{"menu_item_id", 12}, {"name", "Lassi"},
                                                             {"unit_price", 4.5}},
                                                 QJsonObject{{"menu_item_id", 79}, {"variant_id", 4},
                                                             {"name", "Ice Cream Sundae"}, {"variant_name", "Large"},
                                                             {"unit_price", 5}}}}};
    // These rows carry neither names nor prices, so the controller must find them on the matching
    // order lines above.
    answerResume(rig, 9, order,
                 QJsonArray{QJsonObject{{"menu_item_id", 13}, {"quantity", 2}},
                            QJsonObject{{"menu_item_id", 77}, {"quantity", 1}},
                            QJsonObject{{"menu_item_id", 12}, {"quantity", 1},
                                        {"modifiers", QJsonArray{QJsonObject{{"modifier_option_id", 31}}}}},
                            QJsonObject{{"menu_item_id", 79}, {"variant_id", 4}, {"quantity", 1}}});
    posWait(c.resumeHeldOrder(std::nullopt, 9));

    QCOMPARE(repriced.size(), 1);
    // Gone from the menu: its own name and price on screen, not "Item $0.00".
    QCOMPARE(c.cart().at(1).displayName(), QString("Hummus & Pita"));
    QCOMPARE(c.cart().at(1).lineTotal(), 7.0);
    const QList<CartPriceChange> told = c.takeCartPriceChanges();
    // Naan alone is reported, from 1.50 to 2.00. Lassi with Mint was held at 4.50 and still costs
    // that, and the two items off the menu have no new price to compare.
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().name, QString("Naan"));
    QCOMPARE(told.first().quantity, qint64(2));
    QCOMPARE(told.first().before, 1.5);
    QCOMPARE(told.first().after, 2.0);
    QCOMPARE(c.cartLineRefusals(),
             (QStringList{"Hummus & Pita is no longer on the menu. Remove it from the ticket to take the payment.",
                          "Ice Cream Sundae (Large) is no longer on the menu. Remove it from the ticket to take the "
                          "payment."}));

    // A ticket held on this device keeps the price of a line whose options
    // are gone with its item.
    CartLine gone;
    gone.item.id = 88;
    gone.item.name = QStringLiteral("Old special");
    gone.item.price = 6;
    gone.modifiers = {option(5, QStringLiteral("Extra"), 1.5)};
    gone.quantity = 2;
    const LocalHeldOrder held =
        posWait(LocalHeldOrderStore::create(9, QList<CartLine>{gone}, QStringLiteral("dine_in")));
    posWait(c.resumeHeldOrder(held.localUuid, std::nullopt));
    QCOMPARE(c.cart().size(), 1);
    // The item's 6.00 plus the option's 1.50, both taken from the stored ticket because the menu
    // knows neither.
    QCOMPARE(c.cart().first().unitPrice(), 7.5);
    // No line changed price this time, so no second signal is sent.
    QCOMPARE(repriced.size(), 1);
}

// Two lines of one item that differ by an option were held at their own
// prices: each is compared with its own, whatever order the server lists them in.
void TestPosControllerHeld::resumedLinesKeepTheirOwnHeldPrices()
{
    Rig rig;
    signInWithMenu(rig);
    PosController &c = *rig.controller;
    const auto withOption = [](qint64 option) {
        return QJsonArray{QJsonObject{{"modifier_option_id", option}, {"quantity", 1}}};
    };
    // The order lists Honey before Mint and the cart below lists them the other way round. Pairing
    // by position would compare Mint with 4.75 and Honey with 4.50, and report two false changes.
    const QJsonObject order{
        {"id", 9},
        {"order_number", "A-9"},
        {"items", QJsonArray{QJsonObject{{"menu_item_id", 12}, {"name", "Lassi"}, {"unit_price", 4.75},
                                         {"modifiers", withOption(32)}},
                             QJsonObject{{"menu_item_id", 12}, {"name", "Lassi"}, {"unit_price", 4.5},
                                         {"modifiers", withOption(31)}}}}};
    answerResume(rig, 9, order,
                 QJsonArray{QJsonObject{{"menu_item_id", 12}, {"quantity", 1}, {"modifiers", withOption(31)}},
                            QJsonObject{{"menu_item_id", 12}, {"quantity", 2}, {"modifiers", withOption(32)}}});
    posWait(c.resumeHeldOrder(std::nullopt, 9));

    // Mint was 4.50 and still is; Honey went from 4.75 to 5.00. The line
    // is named with its option, or the cashier could not tell which Lassi.
    const QList<CartPriceChange> told = c.takeCartPriceChanges();
    QCOMPARE(told.size(), 1);
    QCOMPARE(told.first().name, QString("Lassi · Honey"));
    QCOMPARE(told.first().quantity, qint64(2));
    QCOMPARE(told.first().before, 4.75);
    QCOMPARE(told.first().after, 5.0);
}

// An order counts as partly paid if its status says so or if the amount paid is more than a trace.
// The rows place the limit: 0.0015 counts, 0.001 does not.
void TestPosControllerHeld::parkedPaymentState_data()
{
    QTest::addColumn<QJsonValue>("paid");
    QTest::addColumn<QJsonValue>("status");
    QTest::addColumn<bool>("partial");

    QTest::newRow("a little paid") << QJsonValue(0.0015) << QJsonValue("pending") << true;
    // The spaces around the status must be ignored, and the status is enough by itself when the
    // amount is 0.
    QTest::newRow("partial, nothing paid") << QJsonValue(0) << QJsonValue(" partial ") << true;
    // The amount comes as text here, so it also has to be read as a number.
    QTest::newRow("below the tolerance") << QJsonValue("0.001") << QJsonValue("pending") << false;
    QTest::newRow("nothing known") << QJsonValue() << QJsonValue() << false;
}

void TestPosControllerHeld::parkedPaymentState()
{
    QFETCH(QJsonValue, paid);
    QFETCH(QJsonValue, status);
    QFETCH(bool, partial);

    Rig rig;
    signInWithMenu(rig);
    PosController &c = *rig.controller;
    answerResume(rig, 5, QJsonObject{{"id", 5}, {"order_number", "A-5"}, {"amount_paid", paid},
                                     {"payment_status", status}},
                 QJsonArray{QJsonObject{{"menu_item_id", 13}}});
    posWait(c.resumeHeldOrder(std::nullopt, 5));
    QCOMPARE(c.parkedIsPartial(), partial);
    const QJsonObject snapshot = c.parkedPaymentSnapshot();
    QCOMPARE(snapshot.value("id").toInteger(), 5);
    QCOMPARE(snapshot.value("order_number").toString(), QString("A-5"));
    // The snapshot states the outcome and not the server's raw status: the first row arrives as
    // pending and must leave as partial, and an unknown status is given as pending.
    QCOMPARE(snapshot.value("payment_status").toString(), partial ? QString("partial") : QString("pending"));
    QCOMPARE(snapshot.value("can_collect_payment").toBool(), true);

    // The sheet collects on the server's copy of the cart.
    rig.server.setReply("PUT", orderPath(5), FakeReply::json(200, placedReply(5, "A-5")));
    posWait(c.syncParkedOpenOrder());
    // One update brings the server's copy in line before payment, and unlike a hold it leaves the
    // cart as it is.
    QCOMPARE(rig.requestsTo("PUT", orderPath(5)), 1);
    QCOMPARE(c.cart().size(), 1);

    // A local ticket forgets the server payment state.
    posWait(LocalHeldOrderStore::create(9, {menuLine(c, 13)}, QStringLiteral("dine_in")));
    posWait(c.resumeHeldOrder(heldTickets().first().localUuid, std::nullopt));
    QVERIFY(!c.parkedIsPartial());
    QCOMPARE(c.amountPaid(), 0.0);
    posWait(c.syncParkedOpenOrder());
    // The count stays at 1: with a device ticket open there is no server order to update, so the
    // call finishes without a request.
    QCOMPARE(rig.requestsTo("PUT", orderPath(5)), 1);
}

// Checks for server and device tickets alike that discarding one from the list leaves the cart
// alone unless that very ticket is open in it.
void TestPosControllerHeld::discardClearsOnlyTheOpenTicket()
{
    Rig rig;
    signInWithMenu(rig);
    PosController &c = *rig.controller;
    rig.server.setReply("PATCH", orderPath(6, "/status"), FakeReply::json(200, wrapped({})));
    rig.server.setReply("PATCH", orderPath(5, "/status"), FakeReply::json(200, wrapped({})));
    openServerOrder(rig);

    // Order 6 is cancelled on the server while order 5 is open, so the cart has to keep its line.
    posWait(c.discardHeldOrder(std::nullopt, 6));
    QCOMPARE(c.cart().size(), 1);
    QCOMPARE(rig.server.requestsTo("PATCH", orderPath(6, "/status")).first().jsonBody(),
             (QJsonObject{{"status", "cancelled"}}));
    posWait(c.discardHeldOrder(std::nullopt, 5));
    QVERIFY(c.cart().isEmpty());
    QVERIFY(!c.openOrderId());
    // With neither a uuid nor an id there is nothing to discard, and the caller gets an error
    // instead of a silent success.
    QCOMPARE(posWait(errorOf(c.discardHeldOrder(std::nullopt, std::nullopt))), QString("Order number is missing."));

    const LocalHeldOrder a = posWait(LocalHeldOrderStore::create(9, {menuLine(c, 13)}, QStringLiteral("dine_in")));
    const LocalHeldOrder b = posWait(LocalHeldOrderStore::create(9, {menuLine(c, 11)}, QStringLiteral("dine_in")));
    posWait(c.resumeHeldOrder(a.localUuid, std::nullopt));
    // The same check for device tickets: b is removed while a is open, and a must stay open with
    // its line.
    posWait(c.discardHeldOrder(b.localUuid, std::nullopt));
    QCOMPARE(c.localHeldUuid(), std::optional<QString>(a.localUuid));
    QCOMPARE(c.cart().size(), 1);
    posWait(c.discardHeldOrder(a.localUuid, std::nullopt));
    QVERIFY(!c.localHeldUuid());
    QVERIFY(c.cart().isEmpty());
    QVERIFY(heldTickets().isEmpty());
}

// The two columns choose where the sale goes and whether the ticket being paid is also the one in
// the cart.
void TestPosControllerHeld::settleFromHeldList_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("openInCart");

    QTest::newRow("offline, another cart open") << false << false;
    QTest::newRow("offline, the ticket open") << false << true;
    QTest::newRow("online, the ticket open") << true << true;
}

// Pays a device ticket straight from the held list. The sale is built from what was stored, so its
// items, customer and discount must come out the same online and offline, whatever the cart holds.
void TestPosControllerHeld::settleFromHeldList()
{
    QFETCH(bool, online);
    QFETCH(bool, openInCart);

    Rig rig;
    signInWithMenu(rig);
    PosController &c = *rig.controller;
    rig.server.serveIdempotentOrders(ordersPath);
    LocalHeldOrderExtras extras;
    extras.customerName = QStringLiteral("Ravi");
    extras.discount = QJsonObject{{"type", "amount"}, {"value", 3}};
    const QList<CartLine> lines{menuLine(c, 11, 7, {}, 2), menuLine(c, 12, std::nullopt, {31, 32})};
    const LocalHeldOrder ticket = posWait(LocalHeldOrderStore::create(9, lines, QStringLiteral("takeaway"), extras));
    if (openInCart)
        posWait(c.resumeHeldOrder(ticket.localUuid, std::nullopt));
    else
        c.addToCart(menuLine(c, 13));
    if (online) {
        rig.goOnline();
    } else {
        rig.goOffline();
        // This payment method is refused without a connection, and the ticket must survive the
        // refusal so it can be paid another way.
        QCOMPARE(posWait(errorOf(c.settleLocalHeldOrder(ticket.localUuid, QJsonObject{{"method", "upi"}}))),
                 blockedOffline);
        QCOMPARE(heldTickets().size(), 1);
        // The queue must take the sale even when nothing configured it before.
        rig.sync->configure(std::nullopt);
    }

    const QJsonObject payment{{"method", "cash"}, {"cash_tendered", 40}};
    const PlacedPosOrder placed = posWait(c.settleLocalHeldOrder(ticket.localUuid, payment));
    QVERIFY(heldTickets().isEmpty());
    QVERIFY(!c.busy());
    // The cart is emptied exactly when it held the ticket just paid; otherwise the other guest's
    // line is still there.
    QCOMPARE(c.cart().isEmpty(), openInCart);
    QJsonObject sent;
    if (online) {
        QCOMPARE(placed.id, qint64(1));
        const RecordedRequest request = rig.server.requestsTo("POST", ordersPath).first();
        // The ticket's uuid is the key of the sale, here and for the queued sale below, so a
        // repeated send can be recognised as the same sale.
        QCOMPARE(sentKey(request), ticket.localUuid);
        sent = request.jsonBody();
        QVERIFY(!c.lastOfflineSale());
    } else {
        QVERIFY(placed.orderNumber.startsWith('L'));
        QCOMPARE(c.lastOfflineSale()->localUuid, ticket.localUuid);
        // The sale waits in the pending queue of the same branch, and the request count below
        // shows that nothing was sent yet.
        QCOMPARE(posWait(PendingOrderStore::getPendingCount(9)), qint64(1));
        sent = c.lastOfflineSale()->orderData;
        QCOMPARE(rig.requestsTo("POST", ordersPath), 0);
    }
    QCOMPARE(sent.value("items").toArray(), expectedItems());
    QCOMPARE(sent.value("type").toString(), QString("takeaway"));
    QCOMPARE(sent.value("customer_name").toString(), QString("Ravi"));
    QCOMPARE(sent.value("discount").toObject(), (QJsonObject{{"type", "amount"}, {"value", 3}}));
    QCOMPARE(sent.value("pos_register_payment").toObject(), payment);

    // The ticket left the store when it was paid, so a second tap gets an error and does not make
    // a second sale.
    QCOMPARE(posWait(errorOf(c.settleLocalHeldOrder(ticket.localUuid, payment))),
             QString("That held ticket is no longer on this device."));
}

// Two ways to recover: the device ticket is matched from the held list, or the cashier resumes it,
// adds an item and holds it again.
void TestPosControllerHeld::holdWhoseReplyIsLostBecomesOneTicket_data()
{
    QTest::addColumn<bool>("heldAgain");
    QTest::newRow("the held list finds the server's copy") << false;
    QTest::newRow("held again from the cart with an item more") << true;
}

// The hold reaches the server but its reply is lost: the ticket is held on
// the device under the key it was sent with. Once the server answers, that
// key finds the server's copy, which takes the ticket's lines: one ticket.
void TestPosControllerHeld::holdWhoseReplyIsLostBecomesOneTicket()
{
    QFETCH(bool, heldAgain);
    Rig rig;
    signInWithMenu(rig);
    PosController &c = *rig.controller;
    rig.goOnline();
    rig.server.setReply("POST", parkPath, FakeReply::droppedConnection());
    fillCart(c);

    const PlacedPosOrder local = posWait(c.parkCurrentTicket());
    QCOMPARE(local.id, qint64(0));
    QVERIFY(c.cart().isEmpty());
    const RecordedRequest lost = rig.server.requestsTo("POST", parkPath).first();
    const QString key = sentKey(lost);
    QVERIFY(isVersion4Uuid(key));
    // The key is in the request body too, and the device ticket takes it as its uuid, which is how
    // the two copies are matched later.
    QCOMPARE(lost.jsonBody().value("idempotency_key").toString(), key);
    QCOMPARE(heldTickets().size(), 1);
    QCOMPARE(heldTickets().first().localUuid, key);
    // This mark sets the ticket apart from one held offline: the server may already have a copy of
    // it.
    QVERIFY(heldTickets().first().sentToServer());
    // The count's look for server copies tries again and gets no reply either.
    QTRY_VERIFY(rig.requestsTo("POST", parkPath) >= 2);
    // The repeated attempt fails as well and must leave the one device ticket in place, neither
    // lost nor doubled.
    QCOMPARE(heldTickets().size(), 1);
    QJsonArray items = expectedItems();
    if (heldAgain) {
        // Open in the cart, it is left to its own hold.
        posWait(c.resumeHeldOrder(key, std::nullopt));
        c.addToCart(menuLine(c, 13));
        // Adds the Naan to the expected rows, so this case ends with one row more than the other,
        // and a stale server copy would be noticed.
        items.append(QJsonObject{{"menu_item_id", 13}, {"quantity", 1}});
    }

    // The server has held it: the same key is answered with that copy.
    rig.server.setReply("POST", parkPath, FakeReply::json(200, placedReply(30, "P-30")));
    // Finding the server's copy is not enough, as it may have the old lines. The controller is
    // expected to update it, and this answers that update.
    rig.server.setReply("PUT", orderPath(30), FakeReply::json(200, placedReply(30, "P-30")));
    rig.server.setReply("GET", "/api/v1/pos/open-orders",
                        FakeReply::json(200, wrapped(QJsonObject{
                                                 {"orders", QJsonArray{QJsonObject{{"id", 30}, {"order_number", "P-30"},
                                                                                   {"status", "held"}}}}})));
    if (heldAgain) {
        QCOMPARE(posWait(c.parkCurrentTicket()).id, qint64(30));
        QVERIFY(c.cart().isEmpty());
    }
    // In the first case the test makes no hold of its own once the server answers, so the device
    // ticket has to be matched by this call or by a look already under way.
    const QList<QJsonObject> rows = posWait(c.fetchHeldOrders());
    QStringList listed;
    for (const QJsonObject &row : rows)
        listed << row.value("order_number").toString();
    // Compares the entire list, so a leftover device ticket beside P-30 fails the test, and the
    // numbers found are printed.
    QVERIFY2(listed == QStringList{"P-30"}, qPrintable(listed.join(',')));
    QVERIFY2(heldTickets().isEmpty(), qPrintable(listed.join(',')));
    const QList<RecordedRequest> parks = rig.server.requestsTo("POST", parkPath);
    // Covers the lost request, the repeats and the second hold. A fresh key on one of them could
    // make the server create another order.
    for (const RecordedRequest &park : parks)
        QCOMPARE(sentKey(park), key);
    // The last update must hold the ticket's current lines, including the added Naan when it was
    // held again.
    QCOMPARE(rig.server.requestsTo("PUT", orderPath(30)).last().jsonBody().value("items").toArray(), items);
}

// Runs the tests with an event loop but without a display. The moc include below is needed because
// a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPosControllerHeld)
#include "tst_pos_controller_held.moc"
