// The report loader and document reader: reading rules as tables, and the
// loads against a loopback server (headers, limits, scans, release).
#include <QtTest>

#include <QTimeZone>

#include <cstdlib>
#include <ctime>

#include "services/pos_api.h"
#include "services/pos_daily_report.h"
#include "support/fake_pos_server.h"
#include "support/pos_wait.h"

using namespace std::chrono_literals;

namespace {
const QByteArray docPath = "/api/v1/pos/reports/thermal-print";
// The bare path answers the paged order list. The tests add "/" and match by prefix for single
// orders, so lists and details can be counted apart.
const QByteArray ordersPath = "/api/v1/pos/admin/orders";

// Builds the nested form of a report reply, with the document under data.document; other tests put
// rows at the top level, and the loader reads both. The order count is fixed at 4, so only the
// revenue varies between callers.
QJsonObject summaryDocument(double revenue)
{
    return QJsonObject{{"data", QJsonObject{{"document", QJsonObject{
                           {"rows", QJsonArray{QJsonObject{{"label", "Total orders"}, {"amount", 4}}}},
                           {"totals", QJsonArray{QJsonObject{{"label", "Total"}, {"amount", revenue}}}}}}}}};
}

// The total is the size of this one page, not of the whole scan. A page of 20 rows therefore
// claims 20 in all, yet scansAreBounded still expects four pages per scan, so the scan must not
// stop on this number.
QJsonObject ordersPage(const QJsonArray &rows)
{
    return QJsonObject{{"data", rows}, {"meta", QJsonObject{{"total", rows.size()}}}};
}

// Ids run upward from firstId, so orders(19, 1) gives 1 to 19. Without a created text the field is
// left out altogether, and an undated order counts as inside any range, as rangeTest checks.
QJsonArray orders(int count, int firstId = 1, const QString &created = QString())
{
    QJsonArray rows;
    for (int i = 0; i < count; ++i) {
        QJsonObject row{{"id", firstId + i}, {"total", 10}, {"status", "completed"}};
        if (!created.isEmpty())
            row["created_at"] = created;
        rows.append(row);
    }
    return rows;
}
} // namespace

// Qt Test runs each private slot as a test in the order declared, feeds a test from the slot of
// the same name ending in _data, and calls init before each run. A new test must be declared among
// these slots or it will not run; source() is a plain helper and stays outside them.
class TestPosDailyReport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void amounts_data();
    void amounts();
    void summaryKeys_data();
    void summaryKeys();
    void documentReading();
    void mixCounts_data();
    void mixCounts();
    void totals_data();
    void totals();
    void rangeTest();
    void sevenDaysAcrossDaylightSaving();
    void staffSlicesKeepFirstSeenOrder();
    void loadSendsItsOwnFourHeaders();
    void replyReadInItsDeclaredCharacterSet();
    void atMostThreeDocumentsAndTimeOut();
    void rateLimitStopsFurtherKinds();
    void staffNamingInBatchesWithProgress();
    void scansAreBounded();
    void saleScanRateLimitedFirstPage();
    void seriesRequests();
    void nothingAskedNothingSent();

private:
    // The report address ends in a slash while the session's does not, so the loader has to join
    // paths correctly from a base with a trailing slash. Tests that need a time-out pass a short
    // one; the others keep 20 seconds, which is also the default of the type.
    PosReportSource source(const FakePosServer &server, std::chrono::milliseconds timeout = 20s) const
    {
        PosReportSource s;
        s.serverUrl = server.url() + QStringLiteral("/");
        s.session.serverUrl = server.url();
        s.session.token = QStringLiteral("tok-1");
        s.session.restaurantId = 3;
        s.session.branchId = 9;
        s.timeout = timeout;
        return s;
    }
};

void TestPosDailyReport::init()
{
    // The rate-limit state of PosApi is shared by the whole process. Without this reset, a state
    // left by one test could change the result of the next.
    PosApi::resetProcessStateForTesting();
}

void TestPosDailyReport::amounts_data()
{
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<double>("amount");
    QTest::newRow("rupee text") << QJsonValue("₹450.50") << 450.5;
    // The minus sign counts even though a currency symbol stands between it and the digits.
    QTest::newRow("negative") << QJsonValue("-₹40") << -40.0;
    // The accounting habit of writing a negative in parentheses is not followed: the brackets are
    // simply dropped.
    QTest::newRow("parentheses stay positive") << QJsonValue("(40.00)") << 40.0;
    QTest::newRow("boolean") << QJsonValue(true) << 0.0;
    QTest::newRow("null") << QJsonValue() << 0.0;
    QTest::newRow("number") << QJsonValue(12.25) << 12.25;
    // Text with more than one decimal point is no number and gives zero, not the leading 1.2.
    QTest::newRow("two points") << QJsonValue("1.2.3") << 0.0;
    // Commas are removed as grouping marks wherever they stand, so "1,5" becomes "15" and not one
    // and a half.
    QTest::newRow("decimal comma dropped") << QJsonValue("1,5") << 15.0;
    QTest::newRow("grouping") << QJsonValue("$1,234.50") << 1234.5;
    // An abbreviation's point is not a decimal point.
    QTest::newRow("Rs. 100") << QJsonValue("Rs. 100") << 100.0;
    QTest::newRow("Rs.100") << QJsonValue("Rs.100") << 100.0;
    // An object is read through its display text, by the same rules as plain text.
    QTest::newRow("object display") << QJsonValue(QJsonObject{{"display", "₹12"}}) << 12.0;
    QTest::newRow("object without amount") << QJsonValue(QJsonObject{{"x", 1}}) << 0.0;
}

void TestPosDailyReport::amounts()
{
    QFETCH(QJsonValue, value);
    QFETCH(double, amount);
    // QCOMPARE allows doubles a small relative difference, which shrinks to nothing at zero, so
    // the rows that expect 0.0 need an exact zero.
    QCOMPARE(parseReportAmount(value), amount);
}

void TestPosDailyReport::summaryKeys_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("key"); // empty: none
    // The label also contains "order", yet the average wins over the order count. Case does not
    // matter, as the next row shows.
    QTest::newRow("avg order") << "Avg order" << "average_order";
    QTest::newRow("avg order value") << "AVG ORDER VALUE" << "average_order";
    // The word alone is too vague to be a figure; "Items sold today" further down does get a key.
    QTest::newRow("items alone") << "Items" << "";
    // The word "service" decides before "tax" does, so this label lands with the service charge.
    QTest::newRow("service tax") << "Service tax" << "total_service_charge";
    // A label that speaks of orders goes to the order count, even when another word follows.
    QTest::newRow("order discounts") << "ORDER DISCOUNTS" << "total_orders";
    // A tax label with a rate is one line of a breakdown and gets no key, while a bare "tax", with
    // the spaces around it trimmed, is the total.
    QTest::newRow("tax 5%") << "TAX 5%" << "";
    QTest::newRow("tax") << " tax " << "total_tax";
    QTest::newRow("total tax") << "Total tax" << "total_tax";
    QTest::newRow("tips received") << "Tips received" << "total_tips";
    QTest::newRow("items sold today") << "Items sold today" << "items_sold";
    QTest::newRow("extra") << "Extra fees" << "total_extra_charges";
}

void TestPosDailyReport::summaryKeys()
{
    QFETCH(QString, label);
    QFETCH(QString, key);
    // A label without a key returns an empty optional, which becomes the empty text used in the
    // table.
    QCOMPARE(posreport::summaryKey(label).value_or(QString()), key);
}

void TestPosDailyReport::documentReading()
{
    // Empty rows: the commands are read; a row without a right part gives nothing.
    const QJsonObject document{
        {"rows", QJsonArray()},
        {"commands", QJsonArray{QJsonObject{{"type", "row"}, {"left", "Total orders"}, {"right", "7"}},
                                QJsonObject{{"type", "row"}, {"left", "Tips"}, {"right", "  "}},
                                QJsonObject{{"type", "text"}, {"text", "Avg order"}, {"right", "₹12.50"}},
                                QJsonObject{{"type", "cut"}, {"left", "x"}, {"right", "1"}}}},
        {"totals", QJsonArray{QJsonObject{{"label", "Total"}, {"amount", 100}},
                              QJsonObject{{"label", "Total orders"}, {"amount", 7}},
                              QJsonObject{{"label", "Grand total"}, {"display", "₹120.00"}}}}};
    // The commands give total_orders 7 and average_order 12.5; the blank tips and the cut command
    // add nothing. A text command takes its label from "text", a row command from "left". The
    // totals then set the revenue to 100 and, through "Grand total", to 120: here the later match
    // replaces the earlier one.
    const QMap<QString, double> summary = posreport::summaryFromDocument(document);
    const QMap<QString, double> expected{{"total_orders", 7}, {"average_order", 12.5}, {"total_revenue", 120}};
    QCOMPARE(summary, expected);
    QVERIFY(posreport::summaryFromDocument(std::nullopt).isEmpty());
    // The revenue reader takes the first match and skips order counts.
    QCOMPARE(revenueFromThermalDocument(document), 100.0);
    // A total may also carry its label in "description" and its amount in "right".
    QCOMPARE(revenueFromThermalDocument(QJsonObject{{"totals", QJsonArray{QJsonObject{{"description", "Net sales"},
                                                                                      {"right", "₹9.50"}}}}}),
             9.5);
    // A document without totals gives zero, not an error.
    QCOMPARE(revenueFromThermalDocument(QJsonObject{}), 0.0);
}

void TestPosDailyReport::mixCounts_data()
{
    QTest::addColumn<QJsonObject>("row");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<double>("amount");
    QTest::addColumn<qint64>("count"); // -1: none
    // The part before the slash is the number of orders, here 3.
    QTest::newRow("count before slash") << QJsonObject{{"label", "Dine in"}, {"display", "3 / ₹45.00"}} << true << 0.0 << qint64(3);
    QTest::newRow("no slash") << QJsonObject{{"label", "Dine in"}, {"display", "₹45.00"}} << true << 45.0 << qint64(-1);
    // With nothing before the slash there is no count, and the figure after it is the amount.
    QTest::newRow("slash first") << QJsonObject{{"label", "Pos"}, {"display", "/5"}} << true << 5.0 << qint64(-1);
    // The amount field is present here, and the display text still supplies the count of 2.
    QTest::newRow("amount first") << QJsonObject{{"name", "Card"}, {"amount", 20}, {"display", "2/₹20"}} << true << 20.0 << qint64(2);
    // A row without a label cannot be shown as a slice and is dropped, even though it has an
    // amount.
    QTest::newRow("no label") << QJsonObject{{"amount", 20}} << false << 0.0 << qint64(-1);
}

void TestPosDailyReport::mixCounts()
{
    QFETCH(QJsonObject, row);
    QFETCH(bool, kept);
    QFETCH(double, amount);
    QFETCH(qint64, count);
    const QList<PosReportSlice> slices = posreport::mixFromDocument(QJsonObject{{"rows", QJsonArray{row}}});
    QCOMPARE(slices.size(), kept ? 1 : 0);
    // A dropped row leaves the list empty, so the test has to end before it calls first().
    if (!kept)
        return;
    // Rows with a count are checked on the count; the amount column is compared only for rows
    // marked -1.
    if (count >= 0) {
        QCOMPARE(slices.first().count, std::optional<qint64>(count));
    } else {
        QVERIFY(!slices.first().count);
        QCOMPARE(slices.first().amount, amount);
    }
}

void TestPosDailyReport::totals_data()
{
    QTest::addColumn<QJsonValue>("reply");
    QTest::addColumn<qint64>("total");
    // A total of 0 in meta is a real answer. Testing for a value above zero instead of for
    // presence would wrongly fall through to 5.
    QTest::newRow("meta wins over pagination")
        << QJsonValue(QJsonObject{{"meta", QJsonObject{{"total", 0}}}, {"pagination", QJsonObject{{"total", 5}}}}) << qint64(0);
    QTest::newRow("a null total is no total")
        << QJsonValue(QJsonObject{{"meta", QJsonObject{{"total", QJsonValue::Null}}}, {"pagination", QJsonObject{{"total", 5}}}})
        << qint64(5);
    QTest::newRow("text total") << QJsonValue(QJsonObject{{"meta", QJsonObject{{"total", "12"}}}}) << qint64(12);
    // Text must be a whole number as written: "12" is read, but "12.0" gives 0, while the numeric
    // 12.7 below is cut to 12.
    QTest::newRow("decimal text") << QJsonValue(QJsonObject{{"meta", QJsonObject{{"total", "12.0"}}}}) << qint64(0);
    QTest::newRow("cut toward zero") << QJsonValue(QJsonObject{{"pagination", QJsonObject{{"total", 12.7}}}}) << qint64(12);
    QTest::newRow("inside data") << QJsonValue(QJsonObject{{"data", QJsonObject{{"meta", QJsonObject{{"total", 4}}}}}}) << qint64(4);
    QTest::newRow("not an object") << QJsonValue(QJsonArray{1}) << qint64(0);
}

void TestPosDailyReport::totals()
{
    QFETCH(QJsonValue, reply);
    QFETCH(qint64, total);
    QCOMPARE(ordersTotalFromResponse(reply), total);
}

void TestPosDailyReport::rangeTest()
{
    const QDate day(2026, 5, 12);
    // Qt writes a local time in ISO form without its offset. Converting to a fixed offset first
    // puts the offset in the text, as a server would send it.
    const auto at = [](const QDateTime &moment) {
        return QJsonObject{{"created_at", moment.toOffsetFromUtc(moment.offsetFromUtc()).toString(Qt::ISODate)}};
    };
    const QDateTime lastMinute(day, QTime(23, 59));
    QVERIFY(posreport::createdInRange(at(lastMinute), day, day));
    // One minute after 23:59 is 00:00 of the next day, the first moment outside the range.
    QVERIFY(!posreport::createdInRange(at(lastMinute.addSecs(60)), day, day));
    // An order with no creation time, or with one that cannot be read, stays in the range, so it
    // is not lost from the report.
    QVERIFY(posreport::createdInRange(QJsonObject{}, day, day));
    QVERIFY(posreport::createdInRange(QJsonObject{{"created_at", "soon"}}, day, day));
    // A UTC time is taken to the local day.
    const QDateTime utc = lastMinute.toUTC();
    QVERIFY(posreport::createdInRange(QJsonObject{{"created_at", utc.toString(Qt::ISODate)}}, day, day));
}

void TestPosDailyReport::sevenDaysAcrossDaylightSaving()
{
    const QByteArray previous = qgetenv("TZ");
    qputenv("TZ", "America/New_York");
    // The C library keeps the zone it has already read, so a change to TZ takes effect only after
    // this call.
    tzset();
    // Clocks went forward on 8 March 2026 and back on 1 November.
    for (const QDate today : {QDate(2026, 3, 10), QDate(2026, 11, 3)}) {
        // Both windows contain a clock change: 4 to 10 March and 28 October to 3 November.
        // Stepping back in blocks of 24 hours could repeat or skip a date there, so the days must
        // be counted on the calendar.
        const QList<QDate> days = last7ReportDays(today);
        QCOMPARE(days.size(), 7);
        for (int i = 0; i < 7; ++i)
            QCOMPARE(days.at(i), today.addDays(i - 6));
    }
    if (previous.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", previous);
    // The old zone has to be read in again, or the tests that follow would run in New York time.
    tzset();
}

void TestPosDailyReport::staffSlicesKeepFirstSeenOrder()
{
    const QList<QJsonObject> rows{
        QJsonObject{{"staff_name", "Bea"}, {"total", 30}, {"tip", 2}, {"items_count", 3}},
        QJsonObject{{"staff_name", "Al"}, {"total", "₹30"}, {"tip_total", 1}, {"tip", 9}},
        QJsonObject{{"staff_name", "  "}, {"total", 50}},
        QJsonObject{{"staff_name", "Bea"}, {"total", 0}, {"items_count", 1.5}},
        QJsonObject{{"staff_name", "Al"}, {"total", 0}, {"tip_total", QJsonValue::Null}, {"tip", 4}},
    };
    // The unnamed order leads with 50. Bea and Al both total 30, so the one seen first stays
    // ahead. Bea's items are 3 + 1.5 = 4.5. Al's tips are 1 + 4 = 5: tip_total wins over tip in
    // his first order, and its null in the second falls back to tip.
    const QList<PosReportSlice> slices = posreport::staffSlices(rows);
    QCOMPARE(slices.size(), 3);
    QCOMPARE(slices[0].label, QStringLiteral("Unassigned / online"));
    QCOMPARE(slices[1].label, QStringLiteral("Bea"));
    QCOMPARE(slices[1].count, std::optional<qint64>(2));
    QCOMPARE(slices[1].tips, 2.0);
    QCOMPARE(slices[1].items, 4.5);
    QCOMPARE(slices[2].label, QStringLiteral("Al"));
    QCOMPARE(slices[2].tips, 5.0);
}

void TestPosDailyReport::loadSendsItsOwnFourHeaders()
{
    FakePosServer server;
    QVERIFY(server.listen());
    server.setReply("GET", docPath, FakeReply::json(200, summaryDocument(80)));
    // The last two arguments ask for the staff and void scans. The period "all" does not appear in
    // the document query below, which carries only the kind and the two dates.
    const PosViewReportData data = posWait(loadPosViewReport(source(server), "2026-05-01", "2026-05-12", "all",
                                                             {"summary"}, false, false));
    QCOMPARE(data.summary.value("total_revenue"), 80.0);
    QCOMPARE(data.summary.value("total_orders"), 4.0);
    QVERIFY(!data.error);
    const RecordedRequest r = server.lastRequest();
    QCOMPARE(r.rawQuery, QByteArray("type=summary&date_from=2026-05-01&date_to=2026-05-12"));
    QCOMPARE(r.header("Accept"), QByteArray("application/json"));
    QCOMPARE(r.header("Authorization"), QByteArray("Bearer tok-1"));
    QCOMPARE(r.header("X-Restaurant-Id"), QByteArray("3"));
    QCOMPARE(r.header("X-Branch-Id"), QByteArray("9"));
    // Any other X- header fails the test, as does a content type, since these requests have no
    // body.
    for (const auto &[name, value] : r.headers) {
        const QByteArray lower = name.toLower();
        QVERIFY2(!lower.startsWith("x-") || lower == "x-restaurant-id" || lower == "x-branch-id", name.constData());
        QVERIFY(lower != "content-type");
    }
    // The loader's network client must already be released when the result arrives.
    QCOMPARE(posreport::liveClients(), 0);
    QCOMPARE(PosReportSource().timeout, std::chrono::milliseconds(20s));
}

// A server that answers in Latin-1 and says so: "Café" stays "Café", and a
// reply without a character set is UTF-8.
void TestPosDailyReport::replyReadInItsDeclaredCharacterSet()
{
    FakePosServer server;
    QVERIFY(server.listen());
    // The single byte 0xE9 is é in Latin-1 but is not valid UTF-8 on its own, so the label comes
    // out right only if the declared character set is used. It is added as a char to keep the
    // source file's own encoding out of the test.
    const QByteArray latin1 = QByteArray(R"({"rows":[{"label":"Caf)") + char(0xE9) + R"(","amount":12}]})";
    server.setReply("GET", docPath, FakeReply::raw(200, latin1, "application/json; charset=ISO-8859-1"));
    PosViewReportData data = posWait(loadPosViewReport(source(server), "2026-05-12", "2026-05-12", "today",
                                                       {"channel"}, false, false));
    QCOMPARE(data.channels.size(), 1);
    QCOMPARE(data.channels.first().label, QStringLiteral("Caf\u00e9"));

    server.setReply("GET", docPath, FakeReply::raw(200, QStringLiteral(R"({"rows":[{"label":"Caf\u00e9","amount":12}]})").toUtf8(),
                                                   "application/json"));
    data = posWait(loadPosViewReport(source(server), "2026-05-12", "2026-05-12", "today", {"channel"}, false, false));
    QCOMPARE(data.channels.first().label, QStringLiteral("Caf\u00e9"));
}

void TestPosDailyReport::atMostThreeDocumentsAndTimeOut()
{
    FakePosServer server;
    QVERIFY(server.listen());
    server.setReply("GET", docPath, FakeReply::unanswered());
    bool done = false;
    PosViewReportData data;
    const QStringList kinds{"summary", "channel", "order_type", "consolidated", "item"};
    const PosReportSource slow = source(server, 400ms);
    // The test has to look at the server while the load is still running, so it starts the load as
    // a coroutine instead of using posWait. The coroutine writes to these locals through
    // references, so they and the lambda must outlive it; the wait for done sees to that.
    auto load = [&]() -> QCoro::Task<void> {
        PosViewReportData answer = co_await loadPosViewReport(slow, "2026-05-12", "2026-05-12", "today", kinds, false, false);
        data = answer;
        done = true;
    };
    auto running = load();
    QTRY_COMPARE(server.requestCount(), 3);
    // The three open requests share one client.
    QCOMPARE(posreport::liveClients(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    // Each worker went on after its time-out: all five were asked, three at a time.
    QCOMPARE(server.requestCount(), 5);
    // Nothing at all was loaded, so the general error is set. Partial results leave it unset, as
    // the next test shows.
    QCOMPARE(data.error, std::optional<QString>(QStringLiteral("Could not load this report.")));
    QCOMPARE(posreport::liveClients(), 0);
}

void TestPosDailyReport::rateLimitStopsFurtherKinds()
{
    FakePosServer server;
    QVERIFY(server.listen());
    // The 429 comes at once while the other replies take 150 ms, so the limit is known while two
    // requests are still open. Those two are let finish and their rows are used; the last two
    // kinds are not sent, which makes three requests.
    server.setHandler("GET", docPath, [](const RecordedRequest &r) {
        if (r.queryValue("type") == u"summary")
            return FakeReply::json(429, QJsonObject{{"message", "slow down"}});
        return FakeReply::json(200, QJsonObject{{"rows", QJsonArray{QJsonObject{{"label", r.queryValue("type")}, {"amount", 5}}}}})
            .delayed(150);
    });
    const PosViewReportData data =
        posWait(loadPosViewReport(source(server), "2026-05-12", "2026-05-12", "today",
                                  {"summary", "channel", "order_type", "consolidated", "item"}, false, false));
    QCOMPARE(server.requestCount(), 3);
    QCOMPARE(data.channels.size(), 1);
    QCOMPARE(data.orderTypes.size(), 1);
    QVERIFY(data.consolidated.isEmpty());
    QVERIFY(!data.error);
    // The register's own client knows nothing of it.
    QVERIFY(!PosApi::isRateLimited());

    // With the only kind refused there is nothing to show, so this time the rate-limit message is
    // set.
    server.setReply("GET", docPath, FakeReply::json(429, QJsonObject{}));
    const PosViewReportData none = posWait(
        loadPosViewReport(source(server), "2026-05-12", "2026-05-12", "today", {"summary"}, false, false));
    QCOMPARE(none.error, std::optional<QString>(QStringLiteral("Too many attempts. Wait a moment, then try again.")));
}

void TestPosDailyReport::staffNamingInBatchesWithProgress()
{
    FakePosServer server;
    QVERIFY(server.listen());
    server.setHandler("GET", ordersPath, [](const RecordedRequest &r) {
        if (r.queryValue("page") == u"1") {
            // Twenty orders at 10 or 4 each remain to be named: ids 1 to 19 and the one without an
            // id. Order 99 is dropped for its status, whatever the letter case.
            QJsonArray rows = orders(19, 1);
            rows.append(QJsonObject{{"total", 4}}); // no id: never asked for
            rows.append(QJsonObject{{"id", 99}, {"status", "Cancelled"}, {"total", 4}});
            return FakeReply::json(200, ordersPage(rows));
        }
        // The empty second page ends the scan, which is why two list requests are expected.
        return FakeReply::json(200, ordersPage({}));
    });
    server.setHandler("GET", ordersPath + "/", [](const RecordedRequest &r) {
        const int id = r.decodedPath().section(u'/', -1).toInt();
        // A missing or null quantity counts as one, so each order has 2 + 1 + 1 = 4 items.
        QJsonObject detail{{"items", QJsonArray{QJsonObject{{"quantity", 2}}, QJsonObject{},
                                                QJsonObject{{"quantity", QJsonValue::Null}}}}};
        // Only even ids name a member of staff, and the spaces around the name must be trimmed.
        // That gives Ravi 9 orders and 9 x 4 = 36 items; the 10 odd ids and the order without an
        // id make 11 unassigned.
        if (id % 2 == 0)
            detail["status_logs"] = QJsonArray{QJsonObject{{"user", QJsonObject{{"name", " Ravi "}}}}};
        return FakeReply::json(200, QJsonObject{{"data", detail}});
    }, FakePosServer::Match::Prefix);
    QList<qsizetype> named;
    // Each report holds the staff totals so far, not just the latest batch, so the counts add up
    // to 8, 16 and 20.
    PosReportProgress progress = [&named](const PosViewReportData &partial) {
        qint64 orders = 0;
        for (const PosReportSlice &s : partial.staff)
            orders += s.count.value_or(0);
        named.append(orders);
    };
    const PosViewReportData data = posWait(
        loadPosViewReport(source(server), "2026-05-12", "2026-05-12", "today", {}, true, false, progress));
    // 20 kept (the cancelled one is dropped before naming): batches of 8, 8 and 4.
    QCOMPARE(named, (QList<qsizetype>{8, 16, 20}));
    QCOMPARE(server.requestsTo("GET", ordersPath).size(), 2);
    QCOMPARE(data.staff.size(), 2);
    QCOMPARE(data.staff[0].label, QStringLiteral("Unassigned / online"));
    QCOMPARE(data.staff[0].count, std::optional<qint64>(11));
    QCOMPARE(data.staff[1].label, QStringLiteral("Ravi"));
    QCOMPARE(data.staff[1].items, 36.0);
    QCOMPARE(posreport::liveClients(), 0);
}

void TestPosDailyReport::scansAreBounded()
{
    FakePosServer server;
    QVERIFY(server.listen());
    // Counts list requests over all scans, so the generated ids differ from page to page.
    int page = 0;
    server.setHandler("GET", ordersPath, [&page](const RecordedRequest &r) {
        ++page;
        // Rows outside the range are examined but not kept.
        const QString created = r.queryValue("status").isEmpty() ? QString() : QStringLiteral("2020-01-01T10:00:00");
        QJsonArray rows = orders(20, page * 100, created);
        // The replaced row has no creation time and so stays in range. Each status page thus keeps
        // one void out of twenty, and eight pages give eight voids. They all share one id, so rows
        // must not be merged by id.
        rows[0] = QJsonObject{{"id", QString("7/../x")}, {"status", r.queryValue("status")}, {"total", 3},
                              {"order_number", "A-1"}};
        return FakeReply::json(200, ordersPage(rows));
    });
    server.setHandler("GET", ordersPath + "/", [](const RecordedRequest &) {
        return FakeReply::json(200, QJsonObject{});
    }, FakePosServer::Match::Prefix);
    const PosViewReportData data = posWait(
        loadPosViewReport(source(server), "2026-05-12", "2026-05-12", "today", {}, true, true));
    const QList<RecordedRequest> lists = server.requestsTo("GET", ordersPath);
    // Two statuses of four pages, then four sale pages.
    QCOMPARE(lists.size(), 12);
    QCOMPARE(lists.first().rawQuery, QByteArray("status=cancelled&period=today&payment=all&page=1&per_page=20"));
    // The fifth list request is the first page of the second status: the four pages of the first
    // come before it.
    QCOMPARE(lists.at(4).queryValue("status"), QStringLiteral("abandoned"));
    QCOMPARE(data.voids.size(), 8);
    // The server's id enters the path as one encoded segment.
    bool encoded = false;
    // The recorded path is still encoded. If the slashes in the id were sent as they are, the
    // request would point to a different path.
    for (const RecordedRequest &r : server.requests())
        encoded = encoded || r.path == ordersPath + "/7%2F..%2Fx";
    QVERIFY(encoded);
    qint64 named = 0;
    for (const PosReportSlice &s : data.staff)
        named += s.count.value_or(0);
    // Four sale pages of 20 undated rows are all kept and named.
    QCOMPARE(named, 80);
}

void TestPosDailyReport::saleScanRateLimitedFirstPage()
{
    FakePosServer server;
    QVERIFY(server.listen());
    server.setReply("GET", ordersPath, FakeReply::json(429, QJsonObject{}));
    // The limit strikes before any order is kept, so there is nothing to fall back on and the
    // message is set.
    const PosViewReportData data =
        posWait(loadPosViewReport(source(server), "2026-05-12", "2026-05-12", "today", {}, true, false));
    QCOMPARE(data.error, std::optional<QString>(QStringLiteral("Too many attempts. Wait a moment, then try again.")));

    // A 429 after orders were kept: those are used and no error is set.
    server.setHandler("GET", ordersPath, [](const RecordedRequest &r) {
        if (r.queryValue("page") == u"1")
            return FakeReply::json(200, ordersPage(orders(3)));
        return FakeReply::json(429, QJsonObject{});
    });
    server.setHandler("GET", ordersPath + "/", [](const RecordedRequest &) {
        return FakeReply::json(200, QJsonObject{});
    }, FakePosServer::Match::Prefix);
    const PosViewReportData kept =
        posWait(loadPosViewReport(source(server), "2026-05-12", "2026-05-12", "today", {}, true, false));
    QVERIFY(!kept.error);
    QCOMPARE(kept.staff.size(), 1);
    // The details name no one, so all three orders fall into one slice.
    QCOMPARE(kept.staff.first().count, std::optional<qint64>(3));
}

void TestPosDailyReport::seriesRequests()
{
    FakePosServer server;
    QVERIFY(server.listen());
    server.setReply("GET", ordersPath, FakeReply::unanswered());
    bool statusesDone = false;
    PosReportChartData statuses;
    const PosReportSource slow = source(server, 500ms);
    // Run as a coroutine for the same reason as in the document test: the open requests are
    // counted before the time-out ends them.
    auto statusLoad = [&]() -> QCoro::Task<void> {
        PosReportChartData answer = co_await loadReportStatuses(slow);
        statuses = answer;
        statusesDone = true;
    };
    auto running = statusLoad();
    // All six at once.
    QTRY_COMPARE(server.requestCount(), 6);
    QTRY_VERIFY_WITH_TIMEOUT(statusesDone, 20000);
    // A status whose request timed out keeps its place with a count of 0, so the chart always has
    // six entries in a fixed order.
    QCOMPARE(statuses.statuses.size(), 6);
    QCOMPARE(statuses.statuses.first().label, QStringLiteral("Pending"));
    QCOMPARE(statuses.statuses.last().color, QRgb(0xFFEF4444));
    QCOMPARE(statuses.statuses.first().count, 0);

    // Recorded requests are dropped here, so the counts below start from zero.
    server.clear();
    server.setHandler("GET", docPath, [](const RecordedRequest &r) {
        // One failed day must not spoil the series; it shows as 0 between its neighbours.
        if (r.queryValue("date_from") == u"2026-05-10")
            return FakeReply::json(500, QJsonObject{});
        // The revenue is the day of the month, so "2026-05-06" gives 6 and a value in the wrong
        // place is easy to see. The delay keeps the first requests open long enough to count them.
        return FakeReply::json(200, summaryDocument(r.queryValue("date_from").right(2).toDouble())).delayed(400);
    });
    bool revenueDone = false;
    PosReportChartData revenue;
    const PosReportSource plain = source(server);
    auto revenueLoad = [&]() -> QCoro::Task<void> {
        PosReportChartData answer = co_await loadReportRevenue(plain, QDate(2026, 5, 12));
        revenue = answer;
        revenueDone = true;
    };
    auto runningRevenue = revenueLoad();
    // Daily documents are also asked three at a time, unlike the statuses; all seven days have
    // been asked by the end.
    QTRY_COMPARE(server.requestCount(), 3);
    QTRY_VERIFY(revenueDone);
    QCOMPARE(server.requestCount(), 7);
    QList<double> days;
    for (const PosDayRevenue &d : revenue.days)
        days << d.revenue;
    // The days run from the oldest to the given one, 12 - 6 = 6 up to 12, whatever order the
    // replies come in.
    QCOMPARE(days, (QList<double>{6, 7, 8, 9, 0, 11, 12}));
    QCOMPARE(posreport::liveClients(), 0);
}

void TestPosDailyReport::nothingAskedNothingSent()
{
    FakePosServer server;
    QVERIFY(server.listen());
    // With no kinds and both scans off the load still completes, with an empty result and no
    // error.
    const PosViewReportData data =
        posWait(loadPosViewReport(source(server), "2026-05-12", "2026-05-12", "today", {}, false, false));
    QVERIFY(!data.error);
    QCOMPARE(server.requestCount(), 0);
}

// Supplies main with the application object whose event loop the network calls need. The moc file
// is included after it because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestPosDailyReport)
#include "tst_pos_daily_report.moc"
