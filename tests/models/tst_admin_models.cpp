/*
 * Pins down how admin and kitchen replies turn into records: which fields read loosely, which
 * wrong types fail the whole read with JsonFormatError, and which defaults fill gaps. JSON text
 * goes through parse(), which notes how its numbers were written, and on to a record's fromJson;
 * the results are then compared field by field. That note is needed because some whole-number
 * fields accept 12 but not 12.0 or 1.2e1. The data tables hold one case a row, so a new rule
 * usually means a new row.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "models/admin_capabilities.h"
#include "models/admin_models.h"
#include "models/kitchen_models.h"
#include "utils/json_number_forms.h"
#include "utils/pos_errors.h"

namespace {

// Decoded as replies are, so that 12.0 stays apart from 12.
QJsonObject parse(const char *text)
{
    return json::decodeNotingNumberForms(QByteArray(text)).object();
}

} // namespace

class TestAdminModels : public QObject
{
    Q_OBJECT

private slots:
    void orderSummaryReadsLooseValues_data();
    void orderSummaryReadsLooseValues();
    void orderSummaryDefaults();
    void strictFieldsFailTheRead_data();
    void strictFieldsFailTheRead();
    void ordersPageSkipsNonObjectsAndDefaultsMeta();
    void kitchenBoardKeepsOnlyTicketObjects();
    void recordsFailOnStrictFields_data();
    void recordsFailOnStrictFields();
    void menuRecordsRead();
    void tablesAndPaymentCheckRead();
    void capabilitiesAreTrueOnlyForJsonTrue();
};

void TestAdminModels::orderSummaryReadsLooseValues_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("orderNumber");
    QTest::addColumn<QVariant>("token"); // invalid: none
    // An invalid variant stands for no table name, a valid one holding empty text for a name that
    // is there but empty; the two must not be mixed up.
    QTest::addColumn<QVariant>("tableName");

    QTest::newRow("numeric text id, no number")
        << QByteArray(R"({"id":"42"})") << qint64(42) << "#42" << QVariant() << QVariant();
    // The id 7.9 is cut to 7, the numeric order number becomes text, and the token text is trimmed
    // before it is read as 12.
    QTest::newRow("number as order number, token text")
        << QByteArray(R"({"id":7.9,"order_number":1005,"token":" 12 "})") << qint64(7) << "1005"
        << QVariant(qint64(12)) << QVariant();
    QTest::newRow("fractional token is none")
        << QByteArray(R"({"id":1,"order_number":"A1","token":12.5})") << qint64(1) << "A1"
        << QVariant() << QVariant();
    // Equal to 12 in value, but the token goes by how the number was written and takes no
    // fraction, not even a zero one.
    QTest::newRow("whole token written with a fraction is none")
        << QByteArray(R"({"id":1,"order_number":"A1","token":12.0})") << qint64(1) << "A1"
        << QVariant() << QVariant();
    // The id is not held to that rule: 1.0 reads as 1, while 1.2e1, which is 12, gives no token.
    QTest::newRow("whole token written with an exponent is none")
        << QByteArray(R"({"id":1.0,"order_number":"A1","token":1.2e1})") << qint64(1) << "A1"
        << QVariant() << QVariant();
    QTest::newRow("table object name wins")
        << QByteArray(R"({"id":1,"table":{"name":" T4 "},"table_name":"Old"})") << qint64(1)
        << "#1" << QVariant() << QVariant(QStringLiteral("T4"));
    // The nested name trims to nothing, so the flat one is used, trimmed as well.
    QTest::newRow("blank table object name falls back")
        << QByteArray(R"({"id":1,"table":{"name":"  "},"table_name":" Patio "})") << qint64(1)
        << "#1" << QVariant() << QVariant(QStringLiteral("Patio"));
    // Unlike a blank nested name, an empty flat name still counts as present.
    QTest::newRow("empty table_name is kept")
        << QByteArray(R"({"id":1,"table_name":""})") << qint64(1) << "#1" << QVariant()
        << QVariant(QString(""));
    // An id that cannot be read does not fail the record; it becomes 0, and the order number made
    // from it becomes "#0".
    QTest::newRow("bad id gives zero")
        << QByteArray(R"({"id":"x9","token":true})") << qint64(0) << "#0" << QVariant()
        << QVariant();
}

void TestAdminModels::orderSummaryReadsLooseValues()
{
    QFETCH(QByteArray, json);
    QFETCH(qint64, id);
    QFETCH(QString, orderNumber);
    QFETCH(QVariant, token);
    QFETCH(QVariant, tableName);

    const QJsonObject decoded = parse(json.constData());
    // Read at once, and again later from a kept copy (an order opened in a
    // detail sheet after other replies came in): both reads agree.
    for (int reading = 0; reading < 2; ++reading) {
        // The second pass rebuilds the object from a variant map, so what marks 12.0 as written
        // with a fraction has to survive that trip. If it were lost, the token would come out as
        // 12 and the rows expecting none would fail.
        const QJsonObject object = reading == 0 ? decoded : QJsonObject::fromVariantMap(decoded.toVariantMap());
        const AdminOrderSummary row = AdminOrderSummary::fromJson(object);
        QCOMPARE(row.id, id);
        QCOMPARE(row.orderNumber, orderNumber);
        QCOMPARE(row.token.has_value(), token.isValid());
        // QCOMPARE returns from the function on a mismatch, so the optional is known to hold a
        // value when it is read here.
        if (token.isValid())
            QCOMPARE(*row.token, token.toLongLong());
        QCOMPARE(row.tableName.has_value(), tableName.isValid());
        if (tableName.isValid())
            QCOMPARE(*row.tableName, tableName.toString());
        // Decodes another reply between the two passes and drops the result; notes made for its
        // 4.0 must not change how the kept object reads.
        parse(R"({"orders":[{"id":9,"token":4.0}]})");
    }
}

void TestAdminModels::orderSummaryDefaults()
{
    const AdminOrderSummary row = AdminOrderSummary::fromJson(parse(
        R"({"id":3,"status":"Draft","total":12.5,"created_at":"yesterday",
            "payment_method":null,"payment_hint":"Awaiting UPI"})"));
    QCOMPARE(row.status, QStringLiteral("Draft"));
    QCOMPARE(row.paymentStatus, QStringLiteral("pending"));
    QCOMPARE(row.total, 12.5);
    // Text that is no date gives no date, whereas a number in this field fails the read.
    QVERIFY(!row.createdAt);
    QVERIFY(!row.paymentMethod);
    QCOMPARE(row.paymentHint, std::optional<QString>(QStringLiteral("Awaiting UPI")));

    const AdminOrderSummary dated = AdminOrderSummary::fromJson(
        parse(R"({"id":3,"created_at":"2024-03-10T09:15:00.250Z"})"));
    QVERIFY(dated.createdAt);
    // Both sides are in UTC, so the result does not depend on the machine's time zone; .250 must
    // arrive as 250 milliseconds.
    QCOMPARE(dated.createdAt->toUTC(),
             QDateTime(QDate(2024, 3, 10), QTime(9, 15, 0, 250), Qt::UTC));
    QCOMPARE(dated.status, QStringLiteral("pending"));
}

void TestAdminModels::strictFieldsFailTheRead_data()
{
    QTest::addColumn<QByteArray>("page");
    // One bad row fails the whole page. Amounts are not converted from text, though the id is.
    QTest::newRow("total as text") << QByteArray(R"({"data":[{"id":1,"total":"12"}]})");
    QTest::newRow("status as number") << QByteArray(R"({"data":[{"id":1,"status":2}]})");
    QTest::newRow("created_at as number") << QByteArray(R"({"data":[{"created_at":5}]})");
    QTest::newRow("data as object") << QByteArray(R"({"data":{"id":1}})");
    QTest::newRow("meta as list") << QByteArray(R"({"data":[],"meta":[]})");
    QTest::newRow("page as text") << QByteArray(R"({"meta":{"current_page":"2"}})");
    // Counts are not cut to whole numbers as an id of 7.9 is.
    QTest::newRow("fractional total count") << QByteArray(R"({"meta":{"total":2.5}})");
    QTest::newRow("page written with a fraction") << QByteArray(R"({"meta":{"current_page":2.0}})");
}

void TestAdminModels::strictFieldsFailTheRead()
{
    QFETCH(QByteArray, page);
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, AdminOrdersPage::fromJson(parse(page.constData())));
}

void TestAdminModels::ordersPageSkipsNonObjectsAndDefaultsMeta()
{
    const AdminOrdersPage bare =
        AdminOrdersPage::fromJson(parse(R"({"data":[{"id":1},null,"x",7,{"id":2}]})"));
    // Null, text and number entries are skipped, so the record with id 2 moves up to index 1.
    QCOMPARE(bare.data.size(), 2);
    QCOMPARE(bare.data.at(1).id, qint64(2));
    QCOMPARE(bare.currentPage, qint64(1));
    QCOMPARE(bare.lastPage, qint64(1));
    // Without meta the total is 0 and is not worked out from the two rows read.
    QCOMPARE(bare.total, qint64(0));

    const AdminOrdersPage paged = AdminOrdersPage::fromJson(
        parse(R"({"data":[],"meta":{"current_page":2,"last_page":5,"total":93}})"));
    QCOMPARE(paged.currentPage, qint64(2));
    QCOMPARE(paged.lastPage, qint64(5));
    QCOMPARE(paged.total, qint64(93));
}

void TestAdminModels::kitchenBoardKeepsOnlyTicketObjects()
{
    QCOMPARE(parseKitchenBoard(std::nullopt).pending.size(), 0);
    // The 3 is skipped, and an object in place of a list or a missing column gives an empty
    // column. The orders page is stricter: there an object under data fails the read.
    const KitchenBoard board = parseKitchenBoard(parse(
        R"({"pending":[{"id":1},3,{"id":2}],"confirmed":{"id":9},"ready":[{"id":4}]})"));
    QCOMPARE(board.pending.size(), 2);
    QCOMPARE(board.confirmed.size(), 0);
    QCOMPARE(board.preparing.size(), 0);
    QCOMPARE(board.ready.size(), 1);

    const KitchenBootstrap start = KitchenBootstrap::fromJson(
        parse(R"({"kitchens":[{"id":1},"x"],"queue_required":"1","branch":{"name":"Main"}})"));
    QCOMPARE(start.kitchens.size(), 1);
    // The text "1" counts as true here, unlike in the admin capabilities.
    QVERIFY(start.queueRequired);
    QCOMPARE(start.branchName, std::optional<QString>(QStringLiteral("Main")));
}

void TestAdminModels::recordsFailOnStrictFields_data()
{
    // record: m menu, t tables, p payment check
    QTest::addColumn<char>("record");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("category without name") << 'm' << QByteArray(R"({"categories":[{"id":1}]})");
    QTest::newRow("category id as text") << 'm' << QByteArray(R"({"categories":[{"id":"1","name":"A"}]})");
    QTest::newRow("category is_active as text")
        << 'm' << QByteArray(R"({"categories":[{"id":1,"name":"A","is_active":"true"}]})");
    QTest::newRow("item without price")
        << 'm' << QByteArray(R"({"categories":[{"id":1,"name":"A","items":[{"id":2,"name":"B"}]}]})");
    QTest::newRow("item price as text")
        << 'm' << QByteArray(R"({"categories":[{"id":1,"name":"A","items":[{"id":2,"name":"B","price":"3"}]}]})");
    // The ids in modifier_ids would be enough to link the groups, yet the embedded ones are read
    // as well, so a nameless group still fails the item.
    QTest::newRow("embedded group without name fails the item even with modifier_ids")
        << 'm'
        << QByteArray(R"({"categories":[{"id":1,"name":"A","items":[{"id":2,"name":"B","price":3,)"
                      R"("modifier_ids":[4],"modifiers":[{"id":4}]}]}]})");
    QTest::newRow("group sort_order as text")
        << 'm' << QByteArray(R"({"modifiers":[{"id":1,"name":"A","sort_order":"1"}]})");
    QTest::newRow("option name as number")
        << 'm' << QByteArray(R"({"modifiers":[{"id":1,"name":"A","options":[{"name":5}]}]})");
    QTest::newRow("slot start as number")
        << 'm' << QByteArray(R"({"time_slots":[{"id":1,"name":"L","start_time":900}]})");
    QTest::newRow("table shape as number")
        << 't' << QByteArray(R"({"tables":[{"id":1,"name":"T1","shape":3}]})");
    QTest::newRow("category id written with a fraction")
        << 'm' << QByteArray(R"({"categories":[{"id":12.0,"name":"A"}]})");
    QTest::newRow("option id written with an exponent")
        << 'm' << QByteArray(R"({"modifiers":[{"id":1,"name":"A","options":[{"id":3E0,"name":"B"}]}]})");
    QTest::newRow("table area id written with a fraction")
        << 't' << QByteArray(R"({"tables":[{"id":1,"name":"T1","table_area_id":2.0}]})");
    QTest::newRow("table capacity fractional")
        << 't' << QByteArray(R"({"tables":[{"id":1,"name":"T1","capacity":2.5}]})");
    QTest::newRow("area tables' pos_x as text")
        << 't' << QByteArray(R"({"table_areas":[{"id":1,"name":"P","tables":[{"id":1,"name":"T","pos_x":"1"}]}]})");
    QTest::newRow("check paid as text") << 'p' << QByteArray(R"({"paid":"yes"})");
    QTest::newRow("check failure_message as number") << 'p' << QByteArray(R"({"failure_message":1})");
}

void TestAdminModels::recordsFailOnStrictFields()
{
    QFETCH(char, record);
    QFETCH(QByteArray, json);
    const QJsonObject object = parse(json.constData());
    // Letters other than m and t go to the payment check, so a further record kind needs its own
    // branch.
    if (record == 'm')
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, AdminMenuPayload::fromJson(object));
    else if (record == 't')
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, AdminTablesPayload::fromJson(object));
    else
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, AdminPaymentCheckResult::fromJson(object));
}

void TestAdminModels::menuRecordsRead()
{
    const AdminMenuPayload menu = AdminMenuPayload::fromJson(parse(R"({
        "categories":[null,"x",{"id":1,"name":"Mains","time_slot_ids":["2",3.7,null,"x"],"items":[
            {"id":10,"name":"Soup","price":4.5,"modifier_ids":[],"modifiers":[{"id":3,"name":"Size"}]},
            {"id":11,"name":"Stew","price":6,"is_available":false,
             "modifier_ids":["4",5.9,null,"x"],"modifiers":[{"id":9,"name":"Side"}]}]}],
        "time_slots":[{"id":7,"name":"All day"}],
        "modifiers":[{"id":3,"name":"Size","is_required":true,"options":[{"name":"L"}]},
                     {"id":4,"name":"Side","max_selections":2,"sort_order":1,"options":[]}],
        "extra":1})"));
    QCOMPARE(menu.categories.size(), 1);
    const AdminMenuCategory &mains = menu.categories.first();
    // Text "2" is read as 2 and 3.7 is cut to 3; null and "x" are dropped rather than turned into
    // 0.
    QCOMPARE(mains.timeSlotIds, (QList<qint64>{2, 3}));
    QVERIFY(mains.isActive);
    // An empty modifier_ids falls back to the ids of the embedded groups, here 3.
    QCOMPARE(mains.items.at(0).modifierIds, QList<qint64>{3});
    // A filled modifier_ids wins over the embedded group 9: "4" gives 4, 5.9 gives 5, and the rest
    // is dropped.
    QCOMPARE(mains.items.at(1).modifierIds, (QList<qint64>{4, 5}));
    QVERIFY(!mains.items.at(1).isAvailable);

    const AdminMenuTimeSlot &slot = menu.timeSlots.first();
    // Without start and end times the slot covers the whole day.
    QCOMPARE(slot.windowLabel(), QStringLiteral("00:00 – 23:59"));
    QVERIFY(slot.isActive);
    QVERIFY(!slot.isLive);

    QCOMPARE(menu.modifiers.at(0).summaryLabel(), QStringLiteral("Required · 1 option"));
    QCOMPARE(menu.modifiers.at(1).summaryLabel(), QStringLiteral("Optional · 0 options"));
    QCOMPARE(menu.modifiers.at(1).maxSelections, std::optional<qint64>(2));

    const AdminMenuModifierOption option = menu.modifiers.at(0).options.first();
    QVERIFY(!option.id);
    // An option without an id must leave the key out when written, not send null or 0.
    QVERIFY(!option.toJson().contains(QStringLiteral("id")));
    QCOMPARE(option.toJson().value(QStringLiteral("price_adjustment")).toDouble(), 0.0);
    AdminMenuModifierOption withId = option;
    withId.id = 8;
    QCOMPARE(withId.toJson().value(QStringLiteral("id")).toInteger(), qint64(8));

    // Gives a changed copy, since mains itself is const, and carries the items over.
    const AdminMenuCategory inactive = mains.copyWith(false);
    QVERIFY(!inactive.isActive);
    QCOMPARE(inactive.items, mains.items);
    QVERIFY(mains.items.at(1).withAvailability(true).isAvailable);
}

void TestAdminModels::tablesAndPaymentCheckRead()
{
    const AdminTablesPayload tables = AdminTablesPayload::fromJson(parse(R"({
        "table_areas":[{"id":1,"name":"Patio","sort_order":2,"tables":[{"id":5,"name":"P1","table_area_id":1,"capacity":4}]}],
        "tables_without_area":[{"id":6,"name":"Bar","shape":"round","pos_x":3}],
        "tables":"nope"})"));
    QCOMPARE(tables.tableAreas.first().tables.first().capacity, std::optional<qint64>(4));
    QCOMPARE(tables.tablesWithoutArea.first().status, QStringLiteral("available"));
    QVERIFY(!tables.tablesWithoutArea.first().tableAreaId);
    // A text in place of this list reads as an empty list and does not fail.
    QVERIFY(tables.tables.isEmpty());

    const AdminPaymentCheckResult textOrder =
        AdminPaymentCheckResult::fromJson(parse(R"({"order":"gone","timed_out":true,"paid":false})"));
    // An order that is not an object is dropped without an error, while paid and failure_message
    // are strict.
    QVERIFY(!textOrder.order);
    QVERIFY(textOrder.timedOut);
    QCOMPARE(textOrder.message, QString());
    const AdminPaymentCheckResult withOrder =
        AdminPaymentCheckResult::fromJson(parse(R"({"order":{"id":3},"message":"Paid"})"));
    QCOMPARE(withOrder.order->value(QStringLiteral("id")).toInt(), 3);

    const AdminOrderSummary channel = AdminOrderSummary::fromJson(parse(R"({"id":1,"pos_channel":"counter"})"));
    QCOMPARE(channel.posChannel, std::optional<QString>(QStringLiteral("counter")));
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, AdminOrderSummary::fromJson(parse(R"({"pos_channel":2})")));
}

void TestAdminModels::capabilitiesAreTrueOnlyForJsonTrue()
{
    // The text "true" and the number 1 leave a right switched off, so a loosely typed reply can
    // withhold rights but not grant them.
    const PosAdminCapabilities caps = PosAdminCapabilities::fromJson(
        parse(R"({"can_manage_menu":"true","can_view_menu":1,"can_view_tables":true})"));
    QVERIFY(!caps.canManageMenu);
    QVERIFY(!caps.canViewMenu);
    QVERIFY(caps.canViewTables);
    QVERIFY(caps.permissions.isEmpty());
    QCOMPARE(PosAdminCapabilities::fromJson(std::nullopt), PosAdminCapabilities::none());
}

// Runs without a GUI application. The include below brings in the meta-object code, which is
// needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestAdminModels)
#include "tst_admin_models.moc"
