// The README's waiter road against the demo server, through the whole
// application object: seat four at T1, order, review and send, see the
// token and the occupied table, the card cooking, then ready to run, mark it
// served and ask for the bill split three ways; every request on the way
// has a scripted answer.
#include <QtTest>

#include "screens/waiter/waiter_bill_state.h"
#include "screens/waiter/waiter_order_entry_state.h"
#include "screens/waiter/waiter_orders_state.h"
#include "screens/waiter/waiter_tables_state.h"
#include "support/demo_app_rig.h"
#include "support/preference_sandbox.h"
#include "theme/pos_qml_setup.h"
#include "widgets/pos_toast_host.h"

class TestWaiterDemoRoad : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;
    QObject toastLayer;

private slots:
    void initTestCase()
    {
        posUseMaterialStyle();
        PosToastHost::instance()->attachLayer(&toastLayer);
    }

    void waiterRoadIsFullyScripted()
    {
        QVERIFY(preferences.renew());
        DemoBranch::Options options;
        options.kitchenPreparingAfterMs = 100;
        options.kitchenReadyAfterMs = 300;
        DemoAppRig app(options);
        QVERIFY(app.start());
        PosController &c = app.controller();
        app.saveDemoServer();
        posWait(app.login.signIn(QStringLiteral("cashier@kovra-demo.test"), QStringLiteral("demo1234")));
        posWait(c.selectWorkMode(PosWorkMode::waiter));
        QTRY_COMPARE(c.phase(), PosAppPhase::ready);
        posWait(c.refreshWaiterFloor());
        QCOMPARE(c.waiterTables().size(), 8);

        // Seat 4 at T1.
        WaiterTablesState tables;
        tables.setController(&c);
        tables.setActionsOpener([](QVariantMap) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("seatGuests"); });
        tables.setOpenTableOpener([](QString) -> QCoro::Task<std::optional<int>> { co_return 4; });
        QSignalSpy entry(&tables, &WaiterTablesState::openOrderEntry);
        posWait(tables.tapTableAsync(c.waiterTables().first()));
        QCOMPARE(entry.size(), 1);

        // Add items, review, send to the kitchen.
        WaiterOrderEntryState order;
        order.setController(&c);
        QCOMPARE(order.subtitle(), QStringLiteral("4 guests · Order"));
        int added = 0;
        for (const MenuItem &item : c.flatItems()) {
            if (added < 2 && !item.hasOptions() && item.isAvailable && !outsideScheduleConfirmation(item)) {
                posWait(order.tapItemAsync(item));
                ++added;
            }
        }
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
        QVariantMap card = orders.cards().first().toMap();
        posWait(orders.markServedAsync(QJsonObject::fromVariantMap(card.value("order").toMap()), std::nullopt));
        QCOMPARE(PosToastHost::instance()->message(), QStringLiteral("Marked 2 ready as served"));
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
        QCOMPARE(PosToastHost::instance()->message(), QStringLiteral("Checkout requested for this table"));
        // The first may join a refresh that read the floor before the request.
        posWait(c.refreshWaiterFloor());
        posWait(c.refreshWaiterFloor());
        QCOMPARE(orders.cards().first().toMap().value("statusLabel").toString(), QStringLiteral("Bill out"));

        const QStringList unscripted = app.stopAndListUnscripted();
        QVERIFY2(unscripted.isEmpty(), qPrintable(unscripted.join(u'\n')));
    }
};

QTEST_MAIN(TestWaiterDemoRoad)
#include "tst_waiter_demo_road.moc"
