#include <QtTest>

#include "services/customer_display/customer_display_records.h"
#include "support/json_fixture.h"

namespace {

QStringList tokens(const QList<CustomerDisplayOrder> &orders)
{
    QStringList out;
    for (const CustomerDisplayOrder &order : orders)
        out << order.token;
    return out;
}

} // namespace

class TestCustomerDisplayRecords : public QObject
{
    Q_OBJECT

private slots:
    void orderKeysFallBack_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("status");
        QTest::newRow("snake") << QByteArray(R"({"id":7,"order_number":"A-1","token":"12","status":"ready"})")
                               << "7" << "A-1" << "12" << "ready";
        QTest::newRow("camel") << QByteArray(R"({"uuid":"u1","orderNumber":"B2","tokenNumber":3,"kitchenStatus":"cooking"})")
                               << "u1" << "B2" << "3" << "cooking";
        QTest::newRow("nothing") << QByteArray("{}") << "-" << "-" << "-" << "";
        // "number" stands for both the token and the order number.
        QTest::newRow("number only") << QByteArray(R"({"number":44})") << "44" << "44" << "44" << "";
        // A present blank value is taken: the first present key wins.
        QTest::newRow("blank token") << QByteArray(R"({"token":"","token_no":"9","order_id":5})")
                                     << "5" << "-" << "" << "";
        QTest::newRow("null skipped") << QByteArray(R"({"token":null,"display_token":"D4"})")
                                      << "D4" << "-" << "D4" << "";
    }

    void orderKeysFallBack()
    {
        QFETCH(QByteArray, json);
        const CustomerDisplayOrder order = CustomerDisplayOrder::fromJson(jsonObject(json));
        QTEST(order.id, "id");
        QTEST(order.orderNumber, "number");
        QTEST(order.token, "token");
        QTEST(order.status, "status");
    }

    void statusesNormalise_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("preparing");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("ready to collect") << " Ready  To collect " << true << false << false;
        QTest::newRow("in progress") << "In Progress" << false << true << false;
        QTest::newRow("started") << "started" << false << true << false;
        QTest::newRow("ready for pickup") << "READY_FOR_PICKUP" << true << false << false;
        QTest::newRow("canceled") << "Canceled" << false << false << true;
        QTest::newRow("served") << "served" << false << false << true;
        QTest::newRow("unknown") << "weird" << false << false << false;
    }

    void statusesNormalise()
    {
        QFETCH(QString, status);
        CustomerDisplayOrder order;
        order.status = status;
        QTEST(order.isReady(), "ready");
        QTEST(order.isPreparing(), "preparing");
        QTEST(order.isHidden(), "hidden");
    }

    void duplicatesKeepFirstPlaceAndLastContent()
    {
        const QList<CustomerDisplayOrder> orders = {
            {"1", "N1", "T1", "preparing"}, {"2", "N2", "T2", "preparing"}, {"1", "N1", "T1b", "ready"},
            // Without an id, token and order number tell orders apart.
            {"-", "N3", "-", ""}, {"-", "N4", "-", ""}, {"-", "N3", "-", "ready"}};
        const QList<CustomerDisplayOrder> kept = customer_display_records::deduplicated(orders);
        QCOMPARE(kept.size(), 4);
        QCOMPARE(kept[0].token, QStringLiteral("T1b"));
        QCOMPARE(kept[0].status, QStringLiteral("ready"));
        QCOMPARE(kept[1].id, QStringLiteral("2"));
        QCOMPARE(kept[2].orderNumber, QStringLiteral("N3"));
        QCOMPARE(kept[2].status, QStringLiteral("ready"));
        QCOMPARE(kept[3].orderNumber, QStringLiteral("N4"));
    }

    void boardRepliesInTheirForms_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("preparing");
        QTest::addColumn<QStringList>("ready");
        QTest::addColumn<QStringList>("orders");
        // Grouped lists: hidden statuses leave both columns; all = ready + preparing.
        QTest::newRow("grouped") << QByteArray(R"({"preparing":[{"id":1,"token":"A"},{"id":2,"token":"B","status":"served"}],
                                                  "ready":[{"id":3,"token":"C"},{"id":4,"token":"D","status":"cancelled"}]})")
                                 << QStringList{"A"} << QStringList{"C"} << QStringList{"C", "D", "A", "B"};
        QTest::newRow("data wrapper") << QByteArray(R"({"data":{"readyOrders":[{"id":1,"token":"R"}]}})")
                                      << QStringList{} << QStringList{"R"} << QStringList{"R"};
        QTest::newRow("empty data ignored") << QByteArray(R"({"data":{},"ready":[{"id":1,"token":"R"}]})")
                                            << QStringList{} << QStringList{"R"} << QStringList{"R"};
        // Status object: camel-case group, and its own groups plus the top-level extras.
        QTest::newRow("status object")
            << QByteArray(R"({"ordersByStatus":{"readyForPickup":[{"id":1,"token":"P"}],"inProgress":[{"id":2,"token":"Q"}],
                              "new":[{"id":3,"token":"N"}]},"cooking":[{"id":4,"token":"K"}]})")
            << QStringList{"N", "Q", "K"} << QStringList{"P"} << QStringList{"P", "N", "Q", "K"};
        // A flat list yields both columns from the status tests, with no hidden filter.
        QTest::newRow("flat orders")
            << QByteArray(R"({"orders":[{"id":1,"token":"A","status":"started"},{"id":2,"token":"B","status":"ready to collect"},
                                        {"id":3,"token":"C","status":"served"}],
                              "history":[{"id":2,"token":"B2","status":"ready"},{"id":5,"token":"E","status":"done"}]})")
            << QStringList{"A"} << QStringList{"B2", "E"} << QStringList{"A", "B2", "C", "E"};
        QTest::newRow("flat plus grouped")
            << QByteArray(R"({"ready":[{"id":9,"token":"Z","status":"served"}],"items":[{"id":9,"token":"Z","status":"preparing"}]})")
            << QStringList{"Z"} << QStringList{"Z"} << QStringList{"Z"};
    }

    void boardRepliesInTheirForms()
    {
        QFETCH(QByteArray, json);
        const CustomerBoardSnapshot board = CustomerBoardSnapshot::fromReply(jsonObject(json));
        QTEST(tokens(board.preparing), "preparing");
        QTEST(tokens(board.ready), "ready");
        QTEST(tokens(board.orders), "orders");
    }

    void cartLinesPriceThemselves_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<double>("unit");
        QTest::addColumn<double>("lineTotal"); // -1: none
        QTest::addColumn<QStringList>("options");
        QTest::newRow("total as text, qty as text")
            << QByteArray(R"({"item_name":"Tea","total":"90","qty":"3"})") << "Tea" << 3 << 30.0 << 90.0 << QStringList();
        QTest::newRow("pushed line") << QByteArray(R"({"name":"Coffee","quantity":2,"price":4.5})") << "Coffee" << 2
                                     << 4.5 << -1.0 << QStringList();
        QTest::newRow("pushed line with modifiers")
            << QByteArray(R"({"name":"Pizza","quantity":1,"price":9,"modifiers":[{"name":"Extra cheese","price_adjustment":1},{"name":" "},"No onion"]})")
            << "Pizza" << 1 << 9.0 << -1.0 << QStringList{"Extra cheese", "No onion"};
        QTest::newRow("no price") << QByteArray(R"({"menu_item":{"name":" Soup "}})") << "Soup" << 1 << 0.0 << -1.0
                                  << QStringList();
        // A quantity that is not a whole number counts 1, and the total stays the unit price.
        QTest::newRow("quantity zero") << QByteArray(R"({"title":"Cake","quantity":0,"lineTotal":12})") << "Cake" << 1
                                       << 12.0 << 12.0 << QStringList();
        QTest::newRow("quantity text") << QByteArray(R"({"name":"Pie","quantity":"two","amount_total":8})") << "Pie" << 1
                                       << 8.0 << 8.0 << QStringList();
    }

    void cartLinesPriceThemselves()
    {
        QFETCH(QByteArray, json);
        QFETCH(double, lineTotal);
        const CustomerCartItem item = CustomerCartItem::fromJson(jsonObject(json));
        QTEST(item.name, "name");
        QTEST(item.quantity, "quantity");
        QTEST(item.unitPrice, "unit");
        QTEST(item.options, "options");
        if (lineTotal < 0)
            QVERIFY(!item.lineTotal);
        else
            QCOMPARE(item.lineTotal.value_or(-1), lineTotal);
    }

    void cartReadsItsSourceAndNames()
    {
        const CustomerCart cart = CustomerCart::fromReply(jsonObject(R"({"data":{"active":true,
            "cart":{"items":[{"name":"Tea","quantity":1,"price":2}],"subtotal":"2","tax":0.1,"total":2.1,"updated_at":"2025-03-07T12:00:00Z"},
            "restaurant":{"name":""},"restaurant_name":"Ignored","branding":{"branchName":"Main"},"terminal":{"code":" T1 "}}})"));
        QVERIFY(cart.active);
        QCOMPARE(cart.items.size(), 1);
        QCOMPARE(cart.subtotal, 2.0);
        QCOMPARE(cart.total, 2.1);
        QCOMPARE(cart.currency, QStringLiteral("USD"));
        // The first present path wins even when blank.
        QVERIFY(!cart.restaurantName);
        QCOMPARE(cart.branchName.value_or(QString()), QStringLiteral("Main"));
        QCOMPARE(cart.terminalCode.value_or(QString()), QStringLiteral("T1"));
        QVERIFY(cart.updatedAt && cart.updatedAt->isValid());

        const CustomerCart loose = CustomerCart::fromReply(jsonObject(R"({"active":"true","cart":[],"updated_at":"soon"})"));
        QVERIFY(!loose.active);
        QVERIFY(loose.items.isEmpty());
        QVERIFY(!loose.updatedAt);
    }
};

QTEST_GUILESS_MAIN(TestCustomerDisplayRecords)
#include "tst_customer_display_records.moc"
