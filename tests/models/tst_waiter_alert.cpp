/*
 * Checks how waiter alerts are turned into JSON and stored text, how leniently they are read back,
 * and how the per-branch store in the preferences limits and filters them. fullAlert() supplies an
 * alert with its fields filled in, and compareAlerts() matches a pair after a trip through one of
 * the forms. The store slots write through PosWaiterAlertsStorage or put raw text under its key,
 * then read the branch again. Qt Test calls init() before each test function and data row to renew
 * the preference sandbox they work in.
 */
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

#include "models/waiter_alert.h"
#include "utils/json_number_forms.h"
#include "models/waiter_alert_stored_form.h"
#include "services/pos_storage.h"
#include "services/pos_waiter_alerts_storage.h"
#include "utils/marketplace_platform_ui.h"
#include "support/preference_sandbox.h"

namespace {

// The values are chosen so that losses show: the time has milliseconds, the total has a fraction,
// and the source has outer spaces that must survive storing. A field added to the alert needs a
// value here and a line in compareAlerts(), or its loss would go unnoticed.
WaiterAlert fullAlert()
{
    WaiterAlert alert;
    alert.id = QStringLiteral("new-order-1001");
    alert.type = WaiterAlertType::marketplaceOrder;
    alert.title = QStringLiteral("Priority · Zomato");
    alert.body = QStringLiteral("Partner order Z-9 needs attention");
    alert.at = QDateTime(QDate(2024, 5, 1), QTime(18, 30, 5, 42));
    alert.isRead = true;
    alert.tableId = 4;
    alert.orderId = 1001;
    alert.tableName = QStringLiteral("T4");
    alert.orderNumber = QStringLiteral("Z-9");
    alert.source = QStringLiteral(" Zomato ");
    alert.externalId = QStringLiteral("zx-77");
    alert.orderType = QStringLiteral("delivery");
    alert.total = 412.5;
    alert.token = QStringLiteral("17");
    return alert;
}

// A failing QCOMPARE returns only from this helper: the failure is recorded, but the calling slot
// carries on with its next line.
void compareAlerts(const WaiterAlert &a, const WaiterAlert &b)
{
    QCOMPARE(a.id, b.id);
    QCOMPARE(a.type, b.type);
    QCOMPARE(a.title, b.title);
    QCOMPARE(a.body, b.body);
    QCOMPARE(a.at, b.at);
    QCOMPARE(a.isRead, b.isRead);
    QCOMPARE(a.tableId, b.tableId);
    QCOMPARE(a.orderId, b.orderId);
    QCOMPARE(a.tableName, b.tableName);
    QCOMPARE(a.orderNumber, b.orderNumber);
    QCOMPARE(a.source, b.source);
    QCOMPARE(a.externalId, b.externalId);
    QCOMPARE(a.orderType, b.orderType);
    QCOMPARE(a.total, b.total);
    QCOMPARE(a.token, b.token);
}

// Bypasses PosWaiterAlertsStorage::write so that damaged text can be stored, while using the
// store's own key so that read() finds it.
void storeRaw(qint64 branchId, const QString &text)
{
    PosStorage::openPreferences()->setValue(PosWaiterAlertsStorage::key(branchId), text);
}

} // namespace

class TestWaiterAlert : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;

private slots:
    // If renewing fails here, Qt Test does not run the test function.
    void init() { QVERIFY(preferences.renew()); }

    void typeFromStorage_data()
    {
        // The column is an optional so that the last row can pass no text at all, which is
        // different from empty text.
        QTest::addColumn<std::optional<QString>>("text");
        QTest::addColumn<WaiterAlertType>("type");
        QTest::newRow("billRequested") << std::optional<QString>("billRequested") << WaiterAlertType::billRequested;
        QTest::newRow("bill") << std::optional<QString>("bill") << WaiterAlertType::billRequested;
        QTest::newRow("marketplace") << std::optional<QString>("marketplace") << WaiterAlertType::marketplaceOrder;
        QTest::newRow("marketplaceOrder")
            << std::optional<QString>("marketplaceOrder") << WaiterAlertType::marketplaceOrder;
        QTest::newRow("order") << std::optional<QString>("order") << WaiterAlertType::newOrder;
        QTest::newRow("newOrder") << std::optional<QString>("newOrder") << WaiterAlertType::newOrder;
        // Names are matched exactly. Unknown or missing text falls back to kitchenReady instead of
        // failing, so a misspelt name turns into that type without any error.
        QTest::newRow("case matters") << std::optional<QString>("NewOrder") << WaiterAlertType::kitchenReady;
        QTest::newRow("missing") << std::optional<QString>() << WaiterAlertType::kitchenReady;
    }

    void typeFromStorage()
    {
        QFETCH(std::optional<QString>, text);
        QFETCH(WaiterAlertType, type);
        QCOMPARE(waiterAlertTypeFromStorage(text), type);
    }

    void jsonFormRoundTrips()
    {
        const WaiterAlert alert = fullAlert();
        const QJsonObject json = alert.toJson();
        QCOMPARE(json.size(), 15);
        QCOMPARE(json.value("type").toString(), QStringLiteral("marketplaceOrder"));
        // The time is written as local time without a zone suffix and with three digits of
        // milliseconds, even when they are zero as in the bare alert below.
        QCOMPARE(json.value("at").toString(), QStringLiteral("2024-05-01T18:30:05.042"));
        QVERIFY(json.value("isRead").isBool());
        QCOMPARE(json.value("orderId").toInteger(), 1001);
        QCOMPARE(json.value("total").toDouble(), 412.5);
        compareAlerts(WaiterAlert::fromJson(json), alert);

        WaiterAlert bare;
        bare.id = QStringLiteral("x");
        bare.at = QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5));
        const QJsonObject bareJson = bare.toJson();
        // Unset fields are still written, as null, so a bare alert has the same 15 keys as a full
        // one.
        QCOMPARE(bareJson.size(), 15);
        QCOMPARE(bareJson.value("at").toString(), QStringLiteral("2024-01-02T03:04:05.000"));
        // isNull() is false for a key that is missing, since value() then gives Undefined; the
        // loop therefore proves both that the key is there and that it holds null.
        for (const char *key : {"tableId", "orderId", "tableName", "orderNumber", "source", "externalId", "orderType",
                                "total", "token"})
            QVERIFY2(bareJson.value(QLatin1String(key)).isNull(), key);
        compareAlerts(WaiterAlert::fromJson(bareJson), bare);
    }

    // As the store keeps them: the keys in their own order, not sorted; ids
    // given as 12.0 are no ids, as in the bill-request store.
    void storedTextKeepsTheKeyOrderAndWholeIds()
    {
        // The order has to be checked on the bytes, because QJsonObject sorts its keys and would
        // hide it.
        const QByteArray text = waiterAlertStoredText(fullAlert());
        QVERIFY2(text.startsWith(R"({"id":)"), text.constData());
        QStringList keys;
        for (const char *key : {"id", "type", "title", "body", "at", "isRead", "tableId", "orderId", "tableName",
                                   "orderNumber", "source", "externalId", "orderType", "total", "token"})
            keys << QString::number(text.indexOf(QByteArray("\"") + key + "\":"));
        QStringList sorted = keys;
        // The positions are held as text, so they are compared as numbers; as text, "100" would
        // sort before "20".
        std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) { return a.toInt() < b.toInt(); });
        QCOMPARE(keys, sorted);
        // indexOf gives -1 for a key that is not in the text.
        QVERIFY(!keys.contains("-1"));
        compareAlerts(WaiterAlert::fromJson(QJsonDocument::fromJson(text).object()), fullAlert());

        // An ordinary decode makes 12, 12.0 and 1.2e1 equal, so this decoder is needed to tell how
        // a number was spelled. Each entry carries one plain and one other spelling, swapped
        // between tableId and orderId, so both fields are tested both ways.
        const QJsonArray stored =
            json::decodeNotingNumberForms(R"([{"id":"a","tableId":12.0,"orderId":12},{"id":"b","tableId":12,"orderId":1.2e1}])")
                .array();
        const WaiterAlert first = WaiterAlert::fromJson(stored.at(0).toObject());
        const WaiterAlert second = WaiterAlert::fromJson(stored.at(1).toObject());
        QCOMPARE(first.tableId, std::nullopt);
        QCOMPARE(first.orderId, std::optional<qint64>(12));
        QCOMPARE(second.tableId, std::optional<qint64>(12));
        QCOMPARE(second.orderId, std::nullopt);
    }

    void readsOtherFormsLeniently()
    {
        // Numbers become text for id, orderNumber and token, numeric text becomes a number for
        // tableId and total, and snake_case keys and "message" stand in for the usual ones. Two
        // values are not accepted: isRead as the text "true" reads as false, and an orderId of
        // 12.5 reads as unset.
        const QJsonObject json{
            {"id", 77},
            {"type", "bill"},
            {"message", "Table 4 wants the bill"},
            {"at", "2024-05-01T10:00:00Z"},
            {"isRead", "true"},
            {"tableId", "12"},
            {"orderId", 12.5},
            {"orderNumber", 1001},
            {"external_id", "ext-1"},
            {"order_type", "dine_in"},
            {"total", "99.5"},
            {"token", 8},
        };
        const WaiterAlert alert = WaiterAlert::fromJson(json);
        QCOMPARE(alert.id, QStringLiteral("77"));
        QCOMPARE(alert.type, WaiterAlertType::billRequested);
        QCOMPARE(alert.body, QStringLiteral("Table 4 wants the bill"));
        QCOMPARE(alert.at, QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC));
        // QDateTime equality compares instants, so the line above passes in any time zone; the
        // conversion to local time needs its own check.
        QCOMPARE(alert.at.timeSpec(), Qt::LocalTime);
        QVERIFY(!alert.isRead);
        QCOMPARE(alert.tableId, std::optional<qint64>(12));
        QCOMPARE(alert.orderId, std::nullopt);
        QCOMPARE(alert.orderNumber, std::optional<QString>("1001"));
        QCOMPARE(alert.externalId, std::optional<QString>("ext-1"));
        QCOMPARE(alert.orderType, std::optional<QString>("dine_in"));
        QCOMPARE(alert.total, std::optional<double>(99.5));
        QCOMPARE(alert.token, std::optional<QString>("8"));

        // An unreadable time is "now"; a present body wins over "message".
        const QDateTime before = QDateTime::currentDateTime();
        const WaiterAlert other = WaiterAlert::fromJson(
            QJsonObject{{"id", "a"}, {"at", "yesterday"}, {"body", ""}, {"message", "ignored"}, {"total", true}});
        // A second of slack on each side keeps the check from depending on how finely the time is
        // taken.
        QVERIFY(other.at >= before.addSecs(-1) && other.at <= QDateTime::currentDateTime().addSecs(1));
        // The body is present though empty, so "message" must not replace it. A total of true is
        // not taken as a number.
        QCOMPARE(other.body, QString());
        QCOMPARE(other.total, std::nullopt);
    }

    void marketplaceSources()
    {
        // Outer spaces and case are ignored, and blank or missing text is no marketplace.
        QVERIFY(isMarketplaceOrderSource(QStringLiteral(" ZOMATO ")));
        QVERIFY(isMarketplaceOrderSource(QStringLiteral("swiggy")));
        QVERIFY(!isMarketplaceOrderSource(QStringLiteral("pos")));
        QVERIFY(!isMarketplaceOrderSource(QStringLiteral("  ")));
        QVERIFY(!isMarketplaceOrderSource(std::nullopt));
    }

    void storeKeepsFortyInOrderPerBranch()
    {
        QList<WaiterAlert> alerts;
        // Five more than the store keeps, with numbered ids to show which ones are dropped.
        for (int i = 0; i < 45; ++i) {
            WaiterAlert alert = fullAlert();
            alert.id = QStringLiteral("a-%1").arg(i);
            alerts.append(alert);
        }
        PosWaiterAlertsStorage::write(9, alerts);
        // The key is spelled out rather than taken from key(), so that renaming it, which would
        // orphan alerts already stored, fails the test.
        const QJsonDocument stored = QJsonDocument::fromJson(
            PosStorage::openPreferences()->value(QStringLiteral("quend_pos_waiter_alerts_9")).toString().toUtf8());
        QCOMPARE(stored.array().size(), 40);

        const QList<WaiterAlert> back = PosWaiterAlertsStorage::read(9);
        QCOMPARE(back.size(), 40);
        // The first forty are kept and the tail is cut, so a-40 to a-44 are lost. Callers must put
        // the alerts that matter most at the front.
        QCOMPARE(back.first().id, QStringLiteral("a-0"));
        QCOMPARE(back.last().id, QStringLiteral("a-39"));
        compareAlerts(back.at(3), alerts.at(3));
        QVERIFY(PosWaiterAlertsStorage::read(10).isEmpty());
    }

    void storeReadsDamagedValuesAsEmpty_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("empty") << QString() << QStringList();
        QTest::newRow("not json") << QStringLiteral("[{oops") << QStringList();
        QTest::newRow("object") << QStringLiteral(R"({"id":"a"})") << QStringList();
        // One bad entry does not cost the others: values that are not objects and objects with an
        // empty or missing id are skipped. A root that is not a list gives nothing, even if it
        // looks like a single alert.
        QTest::newRow("skips entries")
            << QStringLiteral(R"([1, "x", {"id":""}, {"title":"no id"}, {"id":"keep","type":"newOrder"}, null])")
            << QStringList{"keep"};
    }

    void storeReadsDamagedValuesAsEmpty()
    {
        QFETCH(QString, raw);
        QFETCH(QStringList, ids);
        storeRaw(9, raw);
        QStringList read;
        for (const WaiterAlert &alert : PosWaiterAlertsStorage::read(9))
            read.append(alert.id);
        QCOMPARE(read, ids);
    }
};

QTEST_GUILESS_MAIN(TestWaiterAlert)
#include "tst_waiter_alert.moc"
