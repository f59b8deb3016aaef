/*
 * Feeds small JSON objects to the kitchen models' fromJson readers and checks what comes out when
 * keys are missing, null, blank, of another kind or present in several places. Ticket fields,
 * ticket lines and ticket identity run from data tables, while line items, dates, stations and the
 * board are checked directly. The expectations fix which key wins, which values fall back to a
 * default, and which malformed parts are dropped and which throw. The slots share no state, so
 * they can run in any order.
 */
#include <QTest>
#include <QTimeZone>

#include "models/kitchen_models.h"
#include "support/json_fixture.h"
#include "utils/pos_errors.h"

class TestKitchenModels : public QObject
{
    Q_OBJECT

private slots:
    // The field column names the member that ticketFields reads, and expected is its value as
    // text, so numbers and optional strings fit one table.
    void ticketFields_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");

        // A missing status becomes "pending", but one that is sent, even empty or padded as in the
        // next two rows, is kept unchanged.
        QTest::newRow("no status is pending") << QByteArray("{}") << "status" << "pending";
        QTest::newRow("empty status kept") << QByteArray(R"({"status":""})") << "status" << "";
        QTest::newRow("status kept as sent") << QByteArray(R"({"status":" Ready"})") << "status" << " Ready";
        QTest::newRow("round as text") << QByteArray(R"({"kot_round":"2"})") << "kotRound" << "2";
        // Text that is not a number gives round 1, the same as a missing round.
        QTest::newRow("round unreadable") << QByteArray(R"({"kot_round":"two"})") << "kotRound" << "1";
        QTest::newRow("round missing") << QByteArray("{}") << "kotRound" << "1";
        QTest::newRow("number from integer") << QByteArray(R"({"order_number":1042})") << "orderNumber" << "1042";
        QTest::newRow("source trimmed, case kept")
            << QByteArray(R"({"source":"  Zomato "})") << "source" << "Zomato";
        // A source that is blank once trimmed counts as absent, so the channel is used.
        QTest::newRow("blank source falls to channel")
            << QByteArray(R"({"source":" ","channel":"kiosk"})") << "source" << "kiosk";
        QTest::newRow("source from the nested order")
            << QByteArray(R"({"order":{"order_source":"web"}})") << "source" << "web";
        QTest::newRow("type before nested")
            << QByteArray(R"({"order_type":"dine_in","order":{"type":"delivery"}})") << "orderType" << "dine_in";
        // A null type and an "order" that is a list instead of an object both count as having no
        // value, so the optional stays empty without an exception.
        QTest::newRow("no type") << QByteArray(R"({"type":null,"order":[]})") << "orderType" << "<none>";
        // The fraction is cut off, not rounded: 3.7 gives 3.
        QTest::newRow("priority") << QByteArray(R"({"kitchen_priority":3.7})") << "kitchenPriority" << "3";
        QTest::newRow("ticket key is the ticket id")
            << QByteArray(R"({"id":7,"kitchen_ticket_id":70})") << "ticketKey" << "70";
        // A ticket id of 0 means none, so the key is the order id 7. In the row above, 70 is set
        // and wins over 7.
        QTest::newRow("ticket key falls back to the order id")
            << QByteArray(R"({"id":7,"kitchen_ticket_id":0})") << "ticketKey" << "7";
    }

    void ticketFields()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        const KitchenBoardOrder order = KitchenBoardOrder::fromJson(jsonObject(json));
        const auto shown = [](const std::optional<QString> &value) { return value.value_or(QStringLiteral("<none>")); };
        QString actual;
        // A field name added to the table needs a branch here; without one, actual stays empty.
        if (field == u"status")
            actual = order.status;
        else if (field == u"kotRound")
            actual = QString::number(order.kotRound);
        else if (field == u"orderNumber")
            actual = order.orderNumber;
        else if (field == u"source")
            actual = shown(order.source);
        else if (field == u"orderType")
            actual = shown(order.orderType);
        else if (field == u"kitchenPriority")
            actual = QString::number(order.kitchenPriority);
        else if (field == u"ticketKey")
            actual = QString::number(order.ticketKey());
        QCOMPARE(actual, expected);
    }

    // The lines come from the first of several keys that holds something other than null. The
    // ticket's own keys are tried before those of the nested order.
    void ticketLinesComeFromTheFirstKeyWithAValue_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("names");

        QTest::newRow("nested only") << QByteArray(R"({"order":{"order_items":[{"menu_item_name":"Dosa"}]}})")
                                     << QStringList{"Dosa"};
        // The null order_items is passed over, and the 5 in orderItems is dropped because it is
        // not an object, leaving one line.
        QTest::newRow("null falls through")
            << QByteArray(R"({"order_items":null,"orderItems":[{"menu_item_name":"Idli"},5]})") << QStringList{"Idli"};
        // An object is not null, so it ends the search although it gives no lines; orderItems is
        // not tried.
        QTest::newRow("an object stops the search")
            << QByteArray(R"({"order_items":{"menu_item_name":"X"},"orderItems":[{"menu_item_name":"Idli"}]})")
            << QStringList{};
        QTest::newRow("ticket before nested")
            << QByteArray(R"({"order_items":[{"menu_item_name":"A"}],"order":{"order_items":[{"menu_item_name":"B"}]}})")
            << QStringList{"A"};
    }

    void ticketLinesComeFromTheFirstKeyWithAValue()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, names);
        QStringList actual;
        for (const KitchenBoardItem &item : KitchenBoardOrder::fromJson(jsonObject(json)).items)
            actual << item.menuItemName;
        QCOMPARE(actual, names);
    }

    void lineReading()
    {
        // The id arrives as text and the quantity is missing, so these check conversion to 12 and
        // the default of 1.
        const KitchenBoardItem item = KitchenBoardItem::fromJson(jsonObject(R"({
            "id":"12","menu_item_name":"Thali","kitchen_status":"ready",
            "modifiers":[{"option_name":" Large "},{"modifier_name":"Size","option_name":"Large"},
                         {"modifier_name":"Spice"},{"modifier_name":" ","option_name":" "},{},"x"]})"));
        QCOMPARE(item.id, qint64(12));
        QCOMPARE(item.quantity, qint64(1));
        // Six entries give three texts. Names are trimmed, both names are joined as "Size: Large",
        // and one name stands alone. The entry with blank names, the empty object and the bare "x"
        // add nothing.
        QCOMPARE(item.modifiers, (QStringList{"Large", "Size: Large", "Spice"}));
        QVERIFY(item.isReady());
        QVERIFY(!item.isCooking());

        const KitchenBoardItem pending = KitchenBoardItem::fromJson(jsonObject(R"({"kitchen_status":"Cancelled"})"));
        QVERIFY(!pending.isLocked()); // compared exactly
        // A default item, with no JSON read, must not count as ready.
        QVERIFY(!KitchenBoardItem().isReady());
    }

    void dates()
    {
        const KitchenBoardOrder utc = KitchenBoardOrder::fromJson(jsonObject(R"({"created_at":"2026-03-01T10:15:30.250Z"})"));
        QVERIFY(utc.createdAt);
        // The milliseconds must survive, and the Z suffix makes the time UTC whatever the time
        // zone of the machine.
        QCOMPARE(*utc.createdAt, QDateTime(QDate(2026, 3, 1), QTime(10, 15, 30, 250), QTimeZone::utc()));

        const KitchenBoardOrder offset = KitchenBoardOrder::fromJson(jsonObject(R"({"created_at":"2026-03-01T15:45:00+05:30"})"));
        // 15:45 at an offset of +05:30 is 10:15 in UTC.
        QCOMPARE(offset.createdAt->toUTC(), QDateTime(QDate(2026, 3, 1), QTime(10, 15), QTimeZone::utc()));

        const KitchenBoardOrder local = KitchenBoardOrder::fromJson(jsonObject(R"({"created_at":"2026-03-01T10:15:00"})"));
        // Without an offset the text is taken as local time, which is also how QDateTime reads a
        // date and time given without a zone. The check therefore holds in whichever zone it runs.
        QCOMPARE(*local.createdAt, QDateTime(QDate(2026, 3, 1), QTime(10, 15)));

        // Unreadable text and null both leave the date empty, with no exception.
        const KitchenBoardOrder bad = KitchenBoardOrder::fromJson(
            jsonObject(R"({"created_at":"yesterday","preparing_started_at":null})"));
        QVERIFY(!bad.createdAt);
        QVERIFY(!bad.preparingStartedAt);
    }

    void sameTicket_data()
    {
        QTest::addColumn<qint64>("idA");
        QTest::addColumn<qint64>("ticketA");
        QTest::addColumn<qint64>("idB");
        QTest::addColumn<qint64>("ticketB");
        QTest::addColumn<bool>("same");
        // Order 5 appears twice, but tickets 50 and 51 differ, so an equal order id is not enough
        // when both sides have a ticket id.
        QTest::newRow("two rounds of one order") << qint64(5) << qint64(50) << qint64(5) << qint64(51) << false;
        QTest::newRow("same ticket id") << qint64(5) << qint64(50) << qint64(6) << qint64(50) << true;
        // Ticket id 0 on one side means there is nothing to compare it with, so the order ids
        // decide: 5 equals 5.
        QTest::newRow("one without ticket id: order id") << qint64(5) << qint64(0) << qint64(5) << qint64(51) << true;
    }

    void sameTicket()
    {
        QFETCH(qint64, idA);
        QFETCH(qint64, ticketA);
        QFETCH(qint64, idB);
        QFETCH(qint64, ticketB);
        QFETCH(bool, same);
        KitchenBoardOrder a;
        a.id = idA;
        a.kitchenTicketId = ticketA;
        KitchenBoardOrder b;
        b.id = idB;
        b.kitchenTicketId = ticketB;
        // Checked in both directions, since the fallback to the order id must not depend on which
        // side lacks the ticket id.
        QCOMPARE(a.isSameTicket(b), same);
        QCOMPARE(b.isSameTicket(a), same);
    }

    void bootstrapAndStations()
    {
        const KitchenBootstrap bootstrap = KitchenBootstrap::fromJson(jsonObject(R"({
            "kitchens":[{"id":"3","name":"Grill","counter_name":"  "},{"id":4,"name":"Bar","counter_name":" Drinks "},7],
            "queue_required":"true","branch":{"name":"Main"},"restaurant":{"name":"R"}})"));
        // The 7 is dropped because it is not an object, leaving two of the three entries.
        QCOMPARE(bootstrap.kitchens.size(), 2);
        QCOMPARE(bootstrap.kitchens.at(0).id, qint64(3));
        // A blank counter name gives way to the kitchen's name; for the next kitchen " Drinks " is
        // trimmed and preferred to "Bar".
        QCOMPARE(bootstrap.kitchens.at(0).label(), QStringLiteral("Grill"));
        QCOMPARE(bootstrap.kitchens.at(1).label(), QStringLiteral("Drinks"));
        QVERIFY(bootstrap.queueRequired);
        QCOMPARE(bootstrap.branchName, std::optional<QString>(QStringLiteral("Main")));

        // A branch or restaurant of the wrong kind refuses the whole bootstrap. The last check
        // shows the lenient side: a null branch and a "kitchens" that is not a list are accepted.
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, KitchenBootstrap::fromJson(jsonObject(R"({"branch":"Main"})")));
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, KitchenBootstrap::fromJson(jsonObject(R"({"restaurant":[1]})")));
        QVERIFY(!KitchenBootstrap::fromJson(jsonObject(R"({"branch":null,"kitchens":{}})")).branchName);
    }

    void board()
    {
        // No board at all reads as an empty one, not as an error.
        QCOMPARE(parseKitchenBoard(std::nullopt).totalActive(), 0);
        const KitchenBoard board = parseKitchenBoard(jsonObject(R"({
            "pending":[{"id":1},3,{"id":2}],"confirmed":{"id":9},"preparing":[{"id":5,"status":"preparing"}]})"));
        QCOMPARE(board.pending.size(), 2);
        // "confirmed" holds an object instead of a list, so it gives no orders, not even the one
        // inside.
        QCOMPARE(board.confirmed.size(), 0);
        QCOMPARE(board.ready.size(), 0);
        // Two pending orders and one preparing; the bare 3 among the pending ones is not counted.
        QCOMPARE(board.totalActive(), 3);
        QCOMPARE(board.forStatus(QStringLiteral("preparing")).first().id, qint64(5));
        // Statuses are matched with exact case, and one without a column, such as "delivered",
        // gives an empty list.
        QVERIFY(board.forStatus(QStringLiteral("Preparing")).isEmpty());
        QVERIFY(board.forStatus(QStringLiteral("delivered")).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestKitchenModels)
#include "tst_kitchen_models.moc"
