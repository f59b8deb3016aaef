#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "models/admin_models.h"
#include "models/kitchen_models.h"
#include "utils/pos_errors.h"

namespace {

QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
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
};

void TestAdminModels::orderSummaryReadsLooseValues_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("id");
    QTest::addColumn<QString>("orderNumber");
    QTest::addColumn<QVariant>("token"); // invalid: none
    QTest::addColumn<QVariant>("tableName");

    QTest::newRow("numeric text id, no number")
        << QByteArray(R"({"id":"42"})") << qint64(42) << "#42" << QVariant() << QVariant();
    QTest::newRow("number as order number, token text")
        << QByteArray(R"({"id":7.9,"order_number":1005,"token":" 12 "})") << qint64(7) << "1005"
        << QVariant(qint64(12)) << QVariant();
    QTest::newRow("fractional token is none")
        << QByteArray(R"({"id":1,"order_number":"A1","token":12.5})") << qint64(1) << "A1"
        << QVariant() << QVariant();
    QTest::newRow("table object name wins")
        << QByteArray(R"({"id":1,"table":{"name":" T4 "},"table_name":"Old"})") << qint64(1)
        << "#1" << QVariant() << QVariant(QStringLiteral("T4"));
    QTest::newRow("blank table object name falls back")
        << QByteArray(R"({"id":1,"table":{"name":"  "},"table_name":" Patio "})") << qint64(1)
        << "#1" << QVariant() << QVariant(QStringLiteral("Patio"));
    QTest::newRow("empty table_name is kept")
        << QByteArray(R"({"id":1,"table_name":""})") << qint64(1) << "#1" << QVariant()
        << QVariant(QString(""));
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

    const AdminOrderSummary row = AdminOrderSummary::fromJson(parse(json.constData()));
    QCOMPARE(row.id, id);
    QCOMPARE(row.orderNumber, orderNumber);
    QCOMPARE(row.token.has_value(), token.isValid());
    if (token.isValid())
        QCOMPARE(*row.token, token.toLongLong());
    QCOMPARE(row.tableName.has_value(), tableName.isValid());
    if (tableName.isValid())
        QCOMPARE(*row.tableName, tableName.toString());
}

void TestAdminModels::orderSummaryDefaults()
{
    const AdminOrderSummary row = AdminOrderSummary::fromJson(parse(
        R"({"id":3,"status":"Draft","total":12.5,"created_at":"yesterday",
            "payment_method":null,"payment_hint":"Awaiting UPI"})"));
    QCOMPARE(row.status, QStringLiteral("Draft"));
    QCOMPARE(row.paymentStatus, QStringLiteral("pending"));
    QCOMPARE(row.total, 12.5);
    QVERIFY(!row.createdAt);
    QVERIFY(!row.paymentMethod);
    QCOMPARE(row.paymentHint, std::optional<QString>(QStringLiteral("Awaiting UPI")));

    const AdminOrderSummary dated = AdminOrderSummary::fromJson(
        parse(R"({"id":3,"created_at":"2024-03-10T09:15:00.250Z"})"));
    QVERIFY(dated.createdAt);
    QCOMPARE(dated.createdAt->toUTC(),
             QDateTime(QDate(2024, 3, 10), QTime(9, 15, 0, 250), Qt::UTC));
    QCOMPARE(dated.status, QStringLiteral("pending"));
}

void TestAdminModels::strictFieldsFailTheRead_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::newRow("total as text") << QByteArray(R"({"data":[{"id":1,"total":"12"}]})");
    QTest::newRow("status as number") << QByteArray(R"({"data":[{"id":1,"status":2}]})");
    QTest::newRow("created_at as number") << QByteArray(R"({"data":[{"created_at":5}]})");
    QTest::newRow("data as object") << QByteArray(R"({"data":{"id":1}})");
    QTest::newRow("meta as list") << QByteArray(R"({"data":[],"meta":[]})");
    QTest::newRow("page as text") << QByteArray(R"({"meta":{"current_page":"2"}})");
    QTest::newRow("fractional total count") << QByteArray(R"({"meta":{"total":2.5}})");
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
    QCOMPARE(bare.data.size(), 2);
    QCOMPARE(bare.data.at(1).id, qint64(2));
    QCOMPARE(bare.currentPage, qint64(1));
    QCOMPARE(bare.lastPage, qint64(1));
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
    const KitchenBoard board = parseKitchenBoard(parse(
        R"({"pending":[{"id":1},3,{"id":2}],"confirmed":{"id":9},"ready":[{"id":4}]})"));
    QCOMPARE(board.pending.size(), 2);
    QCOMPARE(board.confirmed.size(), 0);
    QCOMPARE(board.preparing.size(), 0);
    QCOMPARE(board.ready.size(), 1);

    const KitchenBootstrap start = KitchenBootstrap::fromJson(
        parse(R"({"kitchens":[{"id":1},"x"],"queue_required":"1","branch":{"name":"Main"}})"));
    QCOMPARE(start.kitchens.size(), 1);
    QVERIFY(start.queueRequired);
    QCOMPARE(start.branchName, std::optional<QString>(QStringLiteral("Main")));
}

QTEST_GUILESS_MAIN(TestAdminModels)
#include "tst_admin_models.moc"
