// The reports page's state on an injected clock and source, against a
// loopback server: ranges, periods, the latest load winning, the cache.
#include <QtTest>

#include <QLocale>

#include "screens/reports/pos_view_reports_page_state.h"
#include "support/fake_pos_server.h"
#include "support/pos_wait.h"

namespace {
const QByteArray docPath = "/api/v1/pos/reports/thermal-print";
const QByteArray ordersPath = "/api/v1/pos/admin/orders";

// A report answer with a fixed order count and tax. Only the revenue varies, and the page gives it
// back as total_revenue, so a test can tell by the number which answer it is looking at: 80 by
// default, 120 after a reload.
QJsonObject document(double revenue)
{
    return QJsonObject{{"rows", QJsonArray{QJsonObject{{"label", "Total orders"}, {"amount", 2}},
                                           QJsonObject{{"label", "Tax"}, {"amount", 1.5}}}},
                       {"totals", QJsonArray{QJsonObject{{"label", "Total"}, {"amount", revenue}}}}};
}

// A server, a clock and a source that pages read through lambdas capturing this. The rig must
// therefore outlive every page it makes and must not be copied or moved.
struct PageRig
{
    FakePosServer server;
    QDate today{2026, 5, 12};
    qint64 branch = 9;
    // Declared last so that it is destroyed first, while the server and the fields its lambdas
    // read still exist.
    std::unique_ptr<PosViewReportsPageState> page;

    PageRig()
    {
        server.listen();
        server.setReply("GET", docPath, FakeReply::json(200, document(80)));
        server.setReply("GET", ordersPath, FakeReply::json(200, QJsonObject{{"data", QJsonArray()}}));
        page = make();
    }

    // Makes another page on the same server, clock and branch. The lambdas read the rig's fields
    // at each call, so changing today or branch later also affects pages that already exist.
    std::unique_ptr<PosViewReportsPageState> make()
    {
        auto p = std::make_unique<PosViewReportsPageState>();
        p->setClock([this] { return today; });
        p->setSourceReader([this]() -> std::optional<PosReportSource> {
            PosReportSource s;
            s.serverUrl = server.url();
            s.session.token = QStringLiteral("t");
            s.session.restaurantId = 3;
            s.session.branchId = branch;
            return s;
        });
        return p;
    }

    static QStringList types(const PosViewReportsPageState &p)
    {
        QStringList out;
        for (const QVariant &s : p.sections())
            out << s.toMap().value("type").toString();
        return out;
    }
};
} // namespace

class TestReportsPage : public QObject
{
    Q_OBJECT

private slots:
    // Fixes day-before-month labels such as "3 May", whatever the locale of the machine.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom)); }
    // The cache is shared by all pages in the process and outlives them, so figures from an
    // earlier test or data row would otherwise show up in the next.
    void init() { PosViewReportsPageState::clearCache(); }
    void presetsAndPeriod_data();
    void presetsAndPeriod();
    void customRangeLabels();
    void todayKeptPastMidnight();
    void sectionsPerKind_data();
    void sectionsPerKind();
    void latestLoadWins();
    void cacheShownAtOnceThenReloaded();
    void cacheBelongsToItsBranch();
    void nothingLoadedShowsTheError();
};

// The period follows from the dates, not from the preset's name. On the 1st, "month" covers one
// day and gives "today"; on the 7th it covers 1 to 7 May and gives "last_7_days"; on the 12th it
// fits neither and gives "all".
void TestReportsPage::presetsAndPeriod_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QString>("period");
    QTest::addColumn<QString>("label");
    const QDate d(2026, 5, 12);
    QTest::newRow("today") << d << "today" << d << "today" << "Today";
    QTest::newRow("yesterday") << d << "yesterday" << d.addDays(-1) << "yesterday" << "Yesterday";
    // Seven days counting today: 12 May less 6 is 6 May.
    QTest::newRow("last 7 days") << d << "last7" << d.addDays(-6) << "last_7_days" << "7 days";
    QTest::newRow("month mid") << d << "month" << QDate(2026, 5, 1) << "all" << "Month";
    QTest::newRow("month on the 1st") << QDate(2026, 5, 1) << "month" << QDate(2026, 5, 1) << "today" << "Month";
    QTest::newRow("month on the 7th") << QDate(2026, 5, 7) << "month" << QDate(2026, 5, 1) << "last_7_days" << "Month";
    // A key the page does not know falls back to today.
    QTest::newRow("unknown key") << d << "fortnight" << d << "today" << "Today";
}

void TestReportsPage::presetsAndPeriod()
{
    QFETCH(QDate, today);
    QFETCH(QString, preset);
    QFETCH(QDate, from);
    QFETCH(QString, period);
    QFETCH(QString, label);
    PageRig rig;
    // Set before applyPreset(), which works out the dates from the clock.
    rig.today = today;
    PosViewReportsPageState &page = *rig.page;
    page.applyPreset(preset);
    QCOMPARE(page.fromDate(), from);
    // Yesterday is the one preset here that does not end today.
    QCOMPARE(page.toDate(), preset == u"yesterday" ? today.addDays(-1) : today);
    QCOMPARE(page.period(), period);
    QCOMPARE(page.rangeLabel(), label);
    QTRY_VERIFY(!page.loading());
    // The channel document belongs to the page's own load (the series ask per day).
    bool asked = false;
    // One matching request is enough; others to the same path may carry another type or day.
    for (const RecordedRequest &r : rig.server.requestsTo("GET", docPath))
        asked = asked || (r.queryValue("type") == u"channel" && r.queryValue("date_from") == from.toString("yyyy-MM-dd"));
    QVERIFY(asked);
}

void TestReportsPage::customRangeLabels()
{
    PageRig rig;
    PosViewReportsPageState &page = *rig.page;
    // A range of one day is labelled with that day alone, not as "3 May–3 May".
    page.applyCustom(QDate(2026, 5, 3), QDate(2026, 5, 3));
    QCOMPARE(page.preset(), QStringLiteral("custom"));
    QCOMPARE(page.rangeLabel(), QStringLiteral("3 May"));
    page.applyCustom(QDate(2026, 5, 6), QDate(2026, 5, 12));
    QCOMPARE(page.rangeLabel(), QStringLiteral("6 May–12 May"));
    // The same dates as "Last 7 days": the same period and cache entry.
    QCOMPARE(page.period(), QStringLiteral("last_7_days"));
    const QString customKey = page.cacheKey();
    page.applyPreset("last7");
    QCOMPARE(page.cacheKey(), customKey);
}

// The preset's dates are fixed when it is applied, while the period is worked out against the
// clock on each call. Once the clock moves to 13 May, the page still covers 12 May and is labelled
// "Today", but its period has become "yesterday".
void TestReportsPage::todayKeptPastMidnight()
{
    PageRig rig;
    PosViewReportsPageState &page = *rig.page;
    page.applyPreset("today");
    rig.today = rig.today.addDays(1);
    QCOMPARE(page.rangeLabel(), QStringLiteral("Today"));
    QCOMPARE(page.fromDate(), QDate(2026, 5, 12));
    QCOMPARE(page.period(), QStringLiteral("yesterday"));
}

void TestReportsPage::sectionsPerKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("types");
    QTest::addColumn<QStringList>("tiles"); // of the first key-figures part
    QTest::newRow("overview") << int(PosViewReportsPageState::overview)
                              << QStringList{"kpis", "trend", "status", "mix", "insights"}
                              << QStringList{"Revenue", "Orders", "Avg order", "Tax"};
    QTest::newRow("sales") << int(PosViewReportsPageState::sales) << QStringList{"kpis", "mix", "slices", "slices"}
                           << QStringList{"Revenue", "Orders", "Avg order"};
    QTest::newRow("staff") << int(PosViewReportsPageState::staff) << QStringList{"kpis", "slices", "rows"}
                           << QStringList{"Revenue", "Orders", "Tips", "Staff"};
    QTest::newRow("discounts") << int(PosViewReportsPageState::discounts) << QStringList{"kpis"}
                               << QStringList{"Discounts", "Tips", "Service charge", "Extra charges"};
    QTest::newRow("tax") << int(PosViewReportsPageState::tax) << QStringList{"kpis", "slices"}
                         << QStringList{"Tax", "Revenue"};
    QTest::newRow("voids") << int(PosViewReportsPageState::voids) << QStringList{"kpis", "rows"}
                           << QStringList{"Cancelled", "Abandoned", "Lost revenue"};
}

// Checks which parts each kind of report shows and in what order, then the tiles of the first
// part, which is "kpis" for every kind in the table.
void TestReportsPage::sectionsPerKind()
{
    QFETCH(int, kind);
    QFETCH(QStringList, types);
    QFETCH(QStringList, tiles);
    PageRig rig;
    PosViewReportsPageState &page = *rig.page;
    // Before any load the page has a single text part.
    QCOMPARE(PageRig::types(page), QStringList{"text"});
    page.selectKind(kind);
    QTRY_VERIFY(!page.loading());
    // Polled rather than compared once, since parts may still be added after loading() has turned
    // false.
    QTRY_COMPARE(PageRig::types(page), types);
    QStringList labels;
    for (const QVariant &t : page.sections().first().toMap().value("tiles").toList())
        labels << t.toMap().value("label").toString();
    QCOMPARE(labels, tiles);
    // The figures come from different places in document(): the tax of 1.5 from its rows, the
    // revenue of 80 from its totals.
    if (kind == PosViewReportsPageState::tax) {
        const QVariantList values = page.sections().first().toMap().value("tiles").toList();
        QCOMPARE(values.at(0).toMap().value("value").toString(), QStringLiteral("$1.50"));
        QCOMPARE(values.at(1).toMap().value("value").toString(), QStringLiteral("$80.00"));
    }
}

// Starts three loads in a row: the overview for today, discounts for today, then discounts for
// yesterday. Only the last may show its figures, though the slower answers to the first two arrive
// after it.
void TestReportsPage::latestLoadWins()
{
    PageRig rig;
    // The overview's documents and series arrive late; the discounts' at once.
    rig.server.setHandler("GET", docPath, [](const RecordedRequest &r) {
        // True only for the last load's summary, as the clock stands at 12 May and yesterday is 11
        // May. That one gets 5 at once; every other document gets 900 after 500 ms.
        const bool discounts = r.queryValue("type") == u"summary" && r.queryValue("date_from") == u"2026-05-11";
        return FakeReply::json(200, document(discounts ? 5 : 900)).delayed(discounts ? 0 : 500);
    });
    PosViewReportsPageState &page = *rig.page;
    page.refresh(); // the overview for today
    // Makes sure the overview's load is really under way before it is replaced.
    QTRY_VERIFY(rig.server.requestCount() >= 1);
    page.selectKind(PosViewReportsPageState::discounts);
    page.applyPreset("yesterday");
    QTRY_VERIFY(!page.loading());
    QCOMPARE(page.report()->summary.value("total_revenue"), 5.0);
    // Let every older request end; none of their figures appear or are kept.
    QTRY_VERIFY_WITH_TIMEOUT(rig.server.requestCount() >= 4 + 7 + 6, 15000);
    QTest::qWait(700); // the older answers land meanwhile and must change nothing: only time passes
    QCOMPARE(page.report()->summary.value("total_revenue"), 5.0);
    QVERIFY(page.revenueDays().isEmpty());
    // Going back to the replaced load's kind and range shows whether its late 900 was cached. No
    // report and a new load mean it was not.
    page.selectKind(PosViewReportsPageState::overview);
    page.applyPreset("today");
    QVERIFY(!page.report().has_value());
    QVERIFY(page.loading());
}

// The first page fills the cache with 80 and is destroyed, so what the second page shows at once
// can only come from the cache.
void TestReportsPage::cacheShownAtOnceThenReloaded()
{
    PageRig rig;
    rig.page->start();
    // The daily series has to be complete as well, because the second page is expected to show all
    // seven days from the cache.
    QTRY_COMPARE(rig.page->revenueDays().size(), 7);
    rig.page.reset();

    // The delay keeps the new answer away while the remembered figures are checked; without it 120
    // might already have replaced 80.
    rig.server.setReply("GET", docPath, FakeReply::json(200, document(120)).delayed(300));
    auto again = rig.make();
    again->start();
    // At once: the remembered figures, no progress.
    QVERIFY(!again->loading());
    QCOMPARE(again->report()->summary.value("total_revenue"), 80.0);
    QCOMPARE(again->revenueDays().size(), 7);
    QTRY_COMPARE(again->report()->summary.value("total_revenue"), 120.0);
}

void TestReportsPage::cacheBelongsToItsBranch()
{
    PageRig rig;
    rig.page->start();
    QTRY_VERIFY(!rig.page->loading());
    // The source reader picks this up on its next call, so the new page asks as branch 10 with the
    // same dates and kind.
    rig.branch = 10;
    // Only the documents fail; the orders path keeps its empty but successful reply.
    rig.server.setReply("GET", docPath, FakeReply::json(500, QJsonObject{}));
    auto other = rig.make();
    other->start();
    // Nothing of branch 9 is shown for branch 10, nor kept after its failed load.
    QVERIFY(other->loading());
    QVERIFY(!other->report().has_value());
    QTRY_VERIFY(!other->loading());
    // The failed load still leaves a report, which carries the error. A total of 80 here would
    // have come from branch 9.
    QCOMPARE(other->report()->error, std::optional<QString>(QStringLiteral("Could not load this chart.")));
    QCOMPARE(other->report()->summary.value("total_revenue"), 0.0);
}

// A first load succeeds and is remembered, then a reload fails. The page keeps the old figures
// while the reload runs, and reports the failure through errorText().
void TestReportsPage::nothingLoadedShowsTheError()
{
    PageRig rig;
    PosViewReportsPageState &page = *rig.page;
    page.selectKind(PosViewReportsPageState::discounts);
    QTRY_VERIFY(!page.loading());
    QCOMPARE(page.report()->summary.value("total_revenue"), 80.0);
    // A dropped connection on the reload: nothing loaded, the loader's text is shown.
    rig.server.setReply("GET", docPath, FakeReply::droppedConnection());
    page.refresh();
    // The remembered figures stay on show while it runs.
    QVERIFY(!page.loading());
    QCOMPARE(page.report()->summary.value("total_revenue"), 80.0);
    // Set only once the dropped request has ended, hence the polling.
    QTRY_COMPARE(page.errorText(), QStringLiteral("Could not load this report."));
    // Money keeps its minus after the symbol.
    QCOMPARE(page.money(-40), QStringLiteral("$-40.00"));
}

QTEST_MAIN(TestReportsPage)
#include "tst_reports_page.moc"
