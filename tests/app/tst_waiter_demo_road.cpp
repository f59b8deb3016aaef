// The README's waiter road against the demo server, through the whole
// application object: seat four at T1, order, review and send, see the
// token and the occupied table, the card cooking, then ready to run, mark it
// served and ask for the bill split three ways; every request on the way
// has a scripted answer.
#include <QtTest>

#include "screens/cart/pos_cart_panel_state.h"
#include "screens/cart/pos_table_grid_rules.h"
#include "screens/waiter/waiter_bill_state.h"
#include "screens/waiter/waiter_order_entry_state.h"
#include "screens/waiter/waiter_orders_state.h"
#include "screens/waiter/waiter_shell_state.h"
#include "screens/waiter/waiter_tables_state.h"
#include "support/demo_app_rig.h"
#include "support/preference_sandbox.h"
#include "support/waiter_road.h"
#include "theme/pos_qml_setup.h"
#include "support/toast_recorder.h"

class TestWaiterDemoRoad : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;
    ToastRecorder toasts;

    // A kitchen that starts a round at once and has it ready in a moment.
    static DemoBranch::Options fastKitchen()
    {
        DemoBranch::Options options;
        options.kitchenPreparingAfterMs = 100;
        options.kitchenReadyAfterMs = 300;
        return options;
    }

    // Signed in as the cashier, in the waiter's work mode, the floor read.
    static void enterWaiter(DemoAppRig &app)
    {
        PosController &c = app.controller();
        app.saveDemoServer();
        posWait(app.login.signIn(QStringLiteral("cashier@kovra-demo.test"), QStringLiteral("demo1234")));
        posWait(c.selectWorkMode(PosWorkMode::waiter));
        QTRY_COMPARE(c.phase(), PosAppPhase::ready);
        // Offline, the floor keeps what it had (nothing yet).
        QTRY_VERIFY(c.isOnline());
        posWait(c.refreshWaiterFloor());
    }

    // The bodies of the inbox's ready alerts for one order.
    static QStringList readyAlerts(const PosController &c, const QString &orderNumber)
    {
        QStringList out;
        for (const WaiterAlert &alert : c.waiterAlerts())
            if (alert.type == WaiterAlertType::kitchenReady && alert.orderNumber == orderNumber)
                out << alert.body;
        return out;
    }

private slots:
    void initTestCase()
    {
        posUseMaterialStyle();
    }

    void waiterRoadIsFullyScripted()
    {
        QVERIFY(preferences.renew());
        DemoAppRig app(fastKitchen());
        QVERIFY(app.start());
        PosController &c = app.controller();
        enterWaiter(app);
        QCOMPARE(c.waiterTables().size(), 8);

        // Seat 4 at T1.
        WaiterTablesState tables;
        tables.setController(&c);
        seatOnTap(tables, 4);
        QSignalSpy entry(&tables, &WaiterTablesState::openOrderEntry);
        posWait(tables.tapTableAsync(c.waiterTables().first()));
        QCOMPARE(entry.size(), 1);

        // Add items, review, send to the kitchen.
        WaiterOrderEntryState order;
        order.setController(&c);
        QCOMPARE(order.subtitle(), QStringLiteral("4 guests · Order"));
        addSimpleItems(c, order, 2);
        QCOMPARE(c.cart().size(), 2);
        order.setPreviewOpener([](QVariantMap) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("sentToKitchen"); });
        QStringList sent;
        order.setKotSentOpener([&sent](QString number, QString table, QString token) -> QCoro::Task<void> {
            sent = {number, table, token};
            co_return;
        });
        posWait(order.sendKotAsync());
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent.at(1), QStringLiteral("T1"));
        QVERIFY(!sent.at(2).isEmpty());

        // The table is occupied with its amount; the card is in the kitchen.
        posWait(c.refreshWaiterFloor());
        const QJsonObject t1 = c.waiterTables().first();
        QCOMPARE(t1.value("status").toString(), QStringLiteral("occupied"));
        QVERIFY(tables.floorInfoFor(t1.toVariantMap()).toMap().contains("amountLabel"));
        WaiterOrdersState orders;
        orders.setController(&c);
        const auto runFoodShown = [&orders] {
            return orders.cards().first().toMap().value("banner").toMap().value("title").toString()
                == QStringLiteral("Run food now");
        };
        // A slow run may find the kitchen already done: the label follows what it reached.
        QCOMPARE(orders.cards().first().toMap().value("statusLabel").toString(),
                 runFoodShown() ? QStringLiteral("Needs you") : QStringLiteral("In kitchen"));

        // Later the food is ready to run; mark it served.
        const auto refreshedRunFood = [&] {
            posWait(c.refreshWaiterFloor());
            return runFoodShown();
        };
        QTRY_VERIFY_WITH_TIMEOUT(refreshedRunFood(), 60000);
        // The inbox tells the waiter, once, whatever the refreshes in between.
        QCOMPARE(readyAlerts(c, sent.at(0)), QStringList{sent.at(0) + QStringLiteral(" is ready for pickup · T1")});
        QVariantMap card = orders.cards().first().toMap();
        posWait(orders.markServedAsync(QJsonObject::fromVariantMap(card.value("order").toMap()), std::nullopt));
        QCOMPARE(toasts.last(), QStringLiteral("Marked 2 ready as served"));
        QCOMPARE(orders.cards().first().toMap().value("statusLabel").toString(), QStringLiteral("Delivered"));

        // An equal split three ways.
        WaiterBillState bill;
        bill.setController(&c);
        bill.setOrder(c.activeOrderForTable(101));
        bill.setProperty("tableId", 101);
        bill.setProperty("tableName", "T1");
        bill.setMode(QStringLiteral("equal"));
        bill.stepParts(1);
        posWait(bill.requestAsync());
        QCOMPARE(toasts.last(), QStringLiteral("Checkout requested for this table"));
        // The first may join a refresh that read the floor before the request.
        posWait(c.refreshWaiterFloor());
        posWait(c.refreshWaiterFloor());
        QCOMPARE(orders.cards().first().toMap().value("statusLabel").toString(), QStringLiteral("Bill out"));

        const QStringList unscripted = app.stopAndListUnscripted();
        QVERIFY2(unscripted.isEmpty(), qPrintable(unscripted.join(u'\n')));
    }

    // Hold T2, open it again from Orders with Add more: its lines are this
    // round, it reads Held, and Send to Kitchen sends exactly them as one
    // kitchen ticket the waiter can mark served. A second round is not a held
    // ticket, and each round that comes ready reaches the inbox.
    void aHeldTicketIsSentAsItIsAndEachRoundComesReady()
    {
        QVERIFY(preferences.renew());
        DemoAppRig app(fastKitchen());
        QVERIFY(app.start());
        PosController &c = app.controller();
        enterWaiter(app);
        QCOMPARE(c.waiterTables().size(), 8);
        const QJsonObject t2 = c.waiterTables().at(1);
        const qint64 t2Id = t2.value("id").toInteger();

        WaiterTablesState tables;
        tables.setController(&c);
        seatOnTap(tables, 2);
        posWait(tables.tapTableAsync(t2));
        WaiterOrderEntryState order;
        order.setController(&c);
        addSimpleItems(c, order, 2);
        QCOMPARE(c.cart().size(), 2);

        // Held: the toast names the roads the waiter app has.
        order.setPreviewOpener([](QVariantMap) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("saveOrder"); });
        posWait(order.sendKotAsync());
        QVERIFY(c.cart().isEmpty());
        const QString toast = toasts.last();
        QVERIFY2(toast.endsWith(QStringLiteral(" held — open it from its table or Orders with Add more to send it")),
                 qPrintable(toast));
        QVERIFY(!toast.contains(QStringLiteral("Orders → Held")));

        // Add more from Orders: the held lines are in the cart, not sent.
        posWait(c.refreshWaiterFloor());
        std::optional<QJsonObject> held = floorOrderOf(c, t2Id);
        QVERIFY(held);
        QCOMPARE(held->value("status").toString(), QStringLiteral("held"));
        WaiterOrdersState orders;
        orders.setController(&c);
        QSignalSpy entry(&orders, &WaiterOrdersState::openOrderEntry);
        posWait(orders.addMoreAsync(*held));
        QCOMPARE(entry.size(), 1);
        QCOMPARE(c.cart().size(), 2);
        QVERIFY(!c.hasWaiterSentItems());
        QVERIFY(c.openOrderHeld());
        QCOMPARE(order.subtitle(), QStringLiteral("2 guests · Token %1 · Held").arg(held->value("token").toInteger()));
        QVERIFY(order.sentNotice().isEmpty());
        PosCartPanelState panel;
        panel.setControllerObject(&c);
        QVERIFY(panel.heldBannerShown());
        QCOMPARE(panel.heldLabel(), QStringLiteral("Held ticket Token %1").arg(held->value("token").toInteger()));

        // Sent as it is: one kitchen ticket with exactly the held lines.
        order.setPreviewOpener([](QVariantMap) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("sentToKitchen"); });
        QString sentNumber;
        order.setKotSentOpener([&sentNumber](QString number, QString, QString) -> QCoro::Task<void> {
            sentNumber = number;
            co_return;
        });
        posWait(order.sendKotAsync());
        QCOMPARE(sentNumber, held->value("order_number").toString());
        QVERIFY(c.cart().isEmpty());
        posWait(c.refreshWaiterFloor());
        std::optional<QJsonObject> fired = floorOrderOf(c, t2Id);
        QVERIFY(fired);
        QCOMPARE(fired->value("id").toInteger(), held->value("id").toInteger());
        QCOMPARE(fired->value("items").toArray().size(), 2);
        QCOMPARE(fired->value("kitchen_tickets").toArray().size(), 1);
        QCOMPARE(fired->value("total").toDouble(), held->value("total").toDouble());
        const qint64 ticket = fired->value("kitchen_tickets").toArray().first().toObject().value("id").toInteger();
        for (const QJsonValue &line : fired->value("items").toArray())
            QCOMPARE(line.toObject().value("kitchen_ticket_id").toInteger(), ticket);

        // Ready: the inbox has it, and the ticket is marked served.
        const auto refreshedReady = [&](int alerts) {
            posWait(c.refreshWaiterFloor());
            return readyAlerts(c, sentNumber).size() == alerts;
        };
        QTRY_VERIFY_WITH_TIMEOUT(refreshedReady(1), 60000);
        posWait(orders.markServedAsync(*floorOrderOf(c, t2Id), ticket));
        QCOMPARE(toasts.last(), QStringLiteral("Marked 2 ready as served"));

        // A second round: the ticket the kitchen has is not a held one. (An
        // unread alert of the same order stands for both: the waiter read it.)
        c.markAllWaiterAlertsRead();
        posWait(orders.addMoreAsync(*floorOrderOf(c, t2Id)));
        QVERIFY(!c.openOrderHeld());
        QCOMPARE(c.waiterSentItemCount(), 2);
        QVERIFY(!panel.heldBannerShown());
        QVERIFY(panel.heldLabel().isEmpty());
        addSimpleItems(c, order, 1);
        // Holding it would put the new line over the ones the kitchen has.
        QCOMPARE(posWait(errorOf(c.parkCurrentTicket())),
                 QStringLiteral("This ticket is already in the kitchen. Send the new items or clear them."));
        QCOMPARE(c.cart().size(), 1);
        posWait(order.sendKotAsync());
        QTRY_VERIFY_WITH_TIMEOUT(refreshedReady(2), 60000);
        QCOMPARE(floorOrderOf(c, t2Id)->value("items").toArray().size(), 3);
        QCOMPARE(floorOrderOf(c, t2Id)->value("kitchen_tickets").toArray().size(), 2);

        const QStringList unscripted = app.stopAndListUnscripted();
        QVERIFY2(unscripted.isEmpty(), qPrintable(unscripted.join(u'\n')));
    }

    // Lines taken for a table and not sent stay with it: its tile shows them,
    // and switching to the register asks before they go.
    void unsentLinesKeepTheirTable()
    {
        QVERIFY(preferences.renew());
        DemoAppRig app;
        QVERIFY(app.start());
        PosController &c = app.controller();
        enterWaiter(app);
        QCOMPARE(c.waiterTables().size(), 8);
        const QJsonObject t3 = c.waiterTables().at(2);
        const qint64 t3Id = t3.value("id").toInteger();

        WaiterTablesState tables;
        tables.setController(&c);
        QVERIFY(!tables.openTicketIds().contains(t3Id));
        seatOnTap(tables, 2);
        posWait(tables.tapTableAsync(t3));
        WaiterOrderEntryState order;
        order.setController(&c);
        addSimpleItems(c, order, 2);
        order.close();

        QVERIFY(tables.openTicketIds().contains(t3Id));
        const QVariantMap info = tables.floorInfoFor(t3.toVariantMap()).toMap();
        QCOMPARE(info.value("unsentLabel").toString(), QStringLiteral("2 items not sent"));
        const QVariantMap tile = PosTableGridRules().tile(t3.toVariantMap(), QVariant(), {}, tables.openTicketIds(), true,
                                                          info, QVariant(), false);
        QCOMPARE(tile.value("footer").toString(), QStringLiteral("2 items not sent"));
        QVERIFY(!tile.value("noOrder").toBool());

        // Switching asks; staying keeps the lines on their table.
        WaiterProfileState profile;
        profile.setController(&c);
        QStringList asked;
        bool answer = false;
        profile.setConfirm([&](PosConfirmRequest ask) -> QCoro::Task<bool> {
            asked << ask.message;
            co_return answer;
        });
        posWait(profile.activateAsync(QStringLiteral("switchRegister")));
        QCOMPARE(asked, QStringList{QStringLiteral("2 items for %1 never reached the kitchen. Discard them and switch "
                                                   "to Register POS, or cancel and send them first.")
                                        .arg(t3.value("name").toString())});
        // So does changing the work mode.
        posWait(profile.activateAsync(QStringLiteral("changeMode")));
        QCOMPARE(asked.size(), 2);
        QVERIFY2(asked.last().contains(QStringLiteral("pick the work mode again")), qPrintable(asked.last()));
        QVERIFY(c.workMode() == PosWorkMode::waiter);
        QCOMPARE(c.cart().size(), 2);
        QVERIFY(c.tableId() == t3Id);

        // Discarded on purpose: the register starts with an empty cart.
        answer = true;
        posWait(profile.activateAsync(QStringLiteral("switchRegister")));
        QVERIFY(c.workMode() == PosWorkMode::register_);
        QVERIFY(c.cart().isEmpty());
        QVERIFY(!c.tableId());
        app.stopAndListUnscripted();
    }
};

QTEST_MAIN(TestWaiterDemoRoad)
#include "tst_waiter_demo_road.moc"
