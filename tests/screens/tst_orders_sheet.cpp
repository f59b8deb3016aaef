/*
 * Drives the state behind the orders sheet with prepared server replies and checks the queries it
 * sends, the rows and texts it shows and when it reloads. A SheetRig holds the controller, the
 * replies and the recorded requests. A reply given with answer() stands until replaced, while
 * enqueue() replies are used up first, in order. Opening a sheet already loads it, so replies and
 * held tickets have to be in place before that, and request counts are compared with a baseline
 * taken afterwards. Held rows come from the local store and the other tabs from the recent orders
 * request.
 */
#include <QtTest>

#include "orders_sheet_fixture.h"
#include "services/offline/local_held_order_store.h"

using namespace sheet_fixture;
using namespace std::chrono_literals;

// Loading, client filters, paging and freshness of the orders sheet against
// a loopback server.
class TestOrdersSheet : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row. PosApi keeps state for the
    // whole process, such as the rest noted after a 429, and that outlives a SheetRig.
    void init() { PosApi::resetProcessStateForTesting(); }

    void recentOrdersQuery_data();
    void recentOrdersQuery();
    void clientFilters_data();
    void clientFilters();
    void onlyTheNewestLoadApplies();
    void silentReloadSkipsWhileLoadingOrInBackground();
    void rateLimitedLoadRetriesWithoutError();
    void retryDelay_data();
    void retryDelay();
    void failedLoadKeepsRowsAndSilentFailureSaysNothing();
    void heldTabShowsCachedRowsThenReloadsSilently();
    void heldBadgeCountsWhatTheHeldListShows();
    void pagingAndEmptyTexts();
    void rangeWithoutRowNumbers_data();
    void rangeWithoutRowNumbers();
    void rangeCountsTheCardsShown();
    void sameOrdersRefreshInPlace();
    void headerAndTabs_data();
    void headerAndTabs();
};

void TestOrdersSheet::recentOrdersQuery_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("deliveryOnly");
    QTest::addColumn<QString>("typed");
    // filter, page, per_page, q, status, source; "-" means the key is absent.
    QTest::addColumn<QStringList>("expected");

    // The expected values stand in the order of the keys list in recentOrdersQuery(), so a new key
    // has to be added at the same place in both.
    QTest::newRow("orders today") << "orders" << "today" << false << "" << QStringList{"today", "1", "10", "-", "-", "-"};
    // The online pill is not a server filter: it asks for today's orders, 50 a page instead of 10,
    // and the client picks the online ones out of them.
    QTest::newRow("online pill") << "orders" << "online" << false << "" << QStringList{"today", "1", "50", "-", "-", "-"};
    QTest::newRow("unpaid") << "orders" << "unpaid" << false << "" << QStringList{"unpaid", "1", "10", "-", "-", "-"};
    // A platform pill goes out as the source, and the filter falls back to today.
    QTest::newRow("enabled platform") << "orders" << "zomato" << false << ""
                                      << QStringList{"today", "1", "10", "-", "-", "zomato"};
    // For a platform the register has not enabled, the source is left out and the sheet shows
    // plain today's orders instead of an empty list.
    QTest::newRow("platform not enabled") << "orders" << "swiggy" << false << ""
                                          << QStringList{"today", "1", "10", "-", "-", "-"};
    // A delivery sheet has no Held tab, so it starts on Orders even when asked for held. It mixes
    // several platforms, so one source would be too narrow.
    QTest::newRow("delivery never sends a source") << "held" << "zomato" << true << ""
                                                   << QStringList{"today", "1", "10", "-", "-", "-"};
    // The Cancelled tab adds a status to the query and passes the chosen filter on unchanged.
    QTest::newRow("cancelled tab") << "cancelled" << "all" << false << ""
                                   << QStringList{"all", "1", "10", "-", "cancelled", "-"};
    // Three blanks count as typed, so the search text is really set here, but trimming leaves
    // nothing and q is left out rather than sent empty.
    QTest::newRow("blank search") << "orders" << "today" << false << "   " << QStringList{"today", "1", "10", "-", "-", "-"};
    // The blanks around the name are trimmed before it is sent.
    QTest::newRow("typed search") << "orders" << "today" << false << "  Ravi " << QStringList{"today", "1", "10", "Ravi", "-", "-"};
}

void TestOrdersSheet::recentOrdersQuery()
{
    QFETCH(QString, tab);
    QFETCH(QString, filter);
    QFETCH(bool, deliveryOnly);
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);

    SheetRig s;
    PosOrdersSheetState &state = s.open(tab, filter, deliveryOnly);
    if (!typed.isEmpty()) {
        // Typed but not submitted: the next load already searches for it.
        state.setSearchText(typed);
        // The second argument makes the load silent: it shows no progress ring and reports no
        // failure.
        posWait(state.load(std::nullopt, true));
    }
    // Opening the sheet has already sent one request, so the last one is the one that carries the
    // typed text.
    const RecordedRequest request = s.recentRequests().last();
    const QStringList keys{"filter", "page", "per_page", "q", "status", "source"};
    for (int i = 0; i < keys.size(); ++i) {
        // Absent keys become "-", so a key sent with an empty value does not pass for a missing
        // one.
        const QString value = request.query.hasQueryItem(keys[i]) ? request.queryValue(keys[i]) : QStringLiteral("-");
        QCOMPARE(value, expected[i]);
    }
    // This is where the delivery row opened on "held" has to report "orders".
    QCOMPARE(state.tab(), deliveryOnly ? QStringLiteral("orders") : tab);
    QCOMPARE(state.onlineOnly(), filter == u"online");
}

void TestOrdersSheet::clientFilters_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("deliveryOnly");
    QTest::addColumn<QList<qint64>>("shown");

    // Order 6 is spelled "Cancelled" and is still dropped, so the status is compared without
    // regard to case. The last row has neither an id nor a readable number and is dropped as well.
    QTest::newRow("orders tab drops cancelled and unnamed") << "orders" << "today" << false << QList<qint64>{1, 2, 3, 4, 5};
    QTest::newRow("cancelled tab keeps only cancelled") << "cancelled" << "today" << false << QList<qint64>{6};
    // Order 2 counts although its source is " Web ", with blanks and a capital, and order 3 counts
    // through its channel key. MagicPin, kiosk and pos are not online channels here.
    QTest::newRow("online channels") << "orders" << "online" << false << QList<qint64>{2, 3};
    // Order 1 is in by its type although its source is pos; 3 and 4 are in by marketplace. The
    // dine-in web order 2 and the kiosk order 5 stay out.
    QTest::newRow("delivery and marketplaces") << "orders" << "today" << true << QList<qint64>{1, 3, 4};
}

void TestOrdersSheet::clientFilters()
{
    QFETCH(QString, tab);
    QFETCH(QString, filter);
    QFETCH(bool, deliveryOnly);
    QFETCH(QList<qint64>, shown);

    SheetRig s;
    // One mixed list serves all the data rows, so each of them also proves that the orders meant
    // for the others are left out.
    const QJsonArray rows{
        order(1, "pending", {{"source", "pos"}, {"type", "delivery"}}),
        order(2, "confirmed", {{"source", " Web "}, {"type", "dine_in"}}),
        order(3, "ready", {{"channel", "zomato"}}),
        order(4, "pending", {{"source", "MagicPin"}}),
        order(5, "pending", {{"order_source", "kiosk"}}),
        order(6, "Cancelled", {{"source", "web"}}),
        QJsonObject{{"status", "pending"}, {"order_number", "  "}, {"source", "web"}},
    };
    s.answer(FakeReply::json(200, page(rows)));
    s.open(tab, filter, deliveryOnly);
    QCOMPARE(s.shownIds(), shown);
}

void TestOrdersSheet::onlyTheNewestLoadApplies()
{
    // Two loads overlap and the older one answers last, which is the order in which stale rows
    // could overwrite fresh ones.
    SheetRig s;
    PosOrdersSheetState &state = s.open("orders");
    s.enqueue(FakeReply::json(200, page({order(1)})).delayed(300));
    s.enqueue(FakeReply::json(200, page({order(2)})));
    const int before = s.recentRequests().size();
    state.refresh();
    // Waits until the first request has reached the server and taken the slow reply. Without this
    // the two requests could swap replies and the test would prove nothing.
    QTRY_COMPARE(s.recentRequests().size(), before + 1);
    state.selectPill("unpaid");
    s.settle();
    // Order 1 arrives late for a load that has been replaced, so it may neither push out order 2
    // nor leave the sheet loading.
    QCOMPARE(s.shownIds(), QList<qint64>{2});
    QCOMPARE(state.filter(), QStringLiteral("unpaid"));
    QVERIFY(!state.loading());
}

void TestOrdersSheet::silentReloadSkipsWhileLoadingOrInBackground()
{
    SheetRig s;
    PosOrdersSheetTimings fast;
    // At 60 ms, the 300 ms wait below spans about five ticks and still ends before the 400 ms
    // reply, so the visible load is running all the while.
    fast.refresh = 60ms;
    PosOrdersSheetState &state = s.open("orders", "today", false, fast);

    // A visible load that takes long: the ticks in between start nothing.
    s.enqueue(FakeReply::json(200, page({order(1)})).delayed(400));
    const int before = s.recentRequests().size();
    state.refresh();
    QTest::qWait(300); // the ticks in between start nothing: only time passes
    QCOMPARE(s.recentRequests().size(), before + 1);
    s.settle();

    state.onApplicationStateChanged(Qt::ApplicationInactive); // another window in front: still reloading
    // One request is the refresh above; the second can only come from a tick while the window is
    // inactive.
    QTRY_VERIFY(s.recentRequests().size() >= before + 2);
    state.onApplicationStateChanged(Qt::ApplicationHidden);
    // A silent load may be under way when the window is hidden. It is let finish first, so that
    // its request is part of the baseline.
    s.settle();
    const int hidden = s.recentRequests().size();
    // Long enough for about four ticks, had they not been stopped.
    QTest::qWait(250); // nothing may be asked: only time passes
    QCOMPARE(s.recentRequests().size(), hidden);
    state.onApplicationStateChanged(Qt::ApplicationSuspended);
    QTest::qWait(150); // nothing may be asked: only time passes
    QCOMPARE(s.recentRequests().size(), hidden);

    // Back: one reload at once, then the ticks again.
    state.onApplicationStateChanged(Qt::ApplicationActive);
    // Checked before the event loop runs again, so the reload has to start inside the state change
    // itself and not at the next tick.
    QCOMPARE(state.loadsInFlight(), 1);
    // Two more than while hidden: the reload at once and at least one tick after it.
    QTRY_VERIFY(s.recentRequests().size() >= hidden + 2);
}

void TestOrdersSheet::rateLimitedLoadRetriesWithoutError()
{
    SheetRig s;
    s.answer(FakeReply::json(200, page({order(1)})));
    PosOrdersSheetState &state = s.open("orders");
    // Queued for one request only, so the retry finds the standing 200 reply again.
    s.enqueue(FakeReply::json(429, QJsonObject{{"message", "Too many requests"}}).withHeader("Retry-After", "1"));
    QElapsedTimer clock;
    clock.start();
    state.refresh();
    s.settle();
    QCOMPARE(s.shownIds(), QList<qint64>{1});
    QVERIFY(!state.hasError());
    QVERIFY(!state.loading());
    // The limit is not shown as an error. The rows stay, loading ends, and an armed timer is what
    // is left of the load.
    QVERIFY(state.retryArmed());
    const int afterLimit = s.recentRequests().size();

    // A silent load during a rest asks nothing. (The register's own replies
    // may end the rest early, so the rest is noted again right before.)
    PosApi::noteIfRateLimited(PosApiException(QStringLiteral("Too many requests"), 429, std::chrono::seconds(1)));
    posWait(state.load(std::nullopt, true));
    QCOMPARE(s.recentRequests().size(), afterLimit);

    // Nobody asks here: the additional request has to come from the armed retry.
    QTRY_COMPARE_WITH_TIMEOUT(s.recentRequests().size(), afterLimit + 1, 4000);
    // The bound lies above the bare 1 s rest, since the retry waits a margin on top of it. A retry
    // at the very end of the rest would fail here.
    QVERIFY2(clock.elapsed() >= 1100, qPrintable(QString::number(clock.elapsed())));
    s.settle();
    // A retry that succeeds does not arm another one.
    QVERIFY(!state.retryArmed());
}

void TestOrdersSheet::retryDelay_data()
{
    QTest::addColumn<int>("restMs");
    QTest::addColumn<int>("delayMs");
    // A negative rest stands for "none known" in this table and is turned into an empty optional
    // below. The retry then waits a fixed 950 ms.
    QTest::newRow("no rest known") << -1 << 950;
    // 250 ms are added to a known rest, so 2000 becomes 2250 and the retry falls after the end of
    // the server's limit.
    QTest::newRow("server rest") << 2000 << 2250;
}

void TestOrdersSheet::retryDelay()
{
    QFETCH(int, restMs);
    QFETCH(int, delayMs);
    const auto rest = restMs < 0 ? std::nullopt : std::optional(std::chrono::milliseconds(restMs));
    // retryDelay() is static and depends on its argument alone, so no rig or server is needed.
    QCOMPARE(PosOrdersSheetState::retryDelay(rest).count(), qint64(delayMs));
}

void TestOrdersSheet::failedLoadKeepsRowsAndSilentFailureSaysNothing()
{
    SheetRig s;
    s.answer(FakeReply::json(200, page({order(1), order(2)})));
    PosOrdersSheetState &state = s.open("orders");
    // Stands for both loads that follow, so the silent and the visible one meet the same failure
    // and differ only in what they say.
    s.answer(FakeReply::json(500, QJsonObject{{"message", "Server Error"}}));

    posWait(state.load(std::nullopt, true));
    QVERIFY(!state.hasError());

    state.refresh();
    s.settle();
    // The cashier asked for this load, so its failure is told. The rows from before stay on screen
    // beside the error.
    QVERIFY(state.hasError());
    QVERIFY(!state.errorText().isEmpty());
    QCOMPARE(s.shownIds(), (QList<qint64>{1, 2}));
    QVERIFY(!state.loading());

    // A silent success clears the error like any load.
    s.answer(FakeReply::json(200, page({order(3)})));
    posWait(state.load(std::nullopt, true));
    QVERIFY(!state.hasError());
    QCOMPARE(s.shownIds(), QList<qint64>{3});
}

void TestOrdersSheet::heldTabShowsCachedRowsThenReloadsSilently()
{
    SheetRig s;
    // Offline, the held tickets come from the local store alone.
    s.rig.goOffline();
    const QList<CartLine> lines{menuLine(s.controller(), 13)};
    posWait(LocalHeldOrderStore::create(9, lines, QStringLiteral("takeaway"), {}));
    // This fills the controller's cache with one ticket. The second is then written straight to
    // the store, so cache and store differ, 1 against 2, and the checks can tell which of them is
    // shown.
    const QList<QJsonObject> cached = posWait(s.controller().fetchHeldOrders());
    QCOMPARE(cached.size(), 1);
    posWait(LocalHeldOrderStore::create(9, lines, QStringLiteral("dine_in"), {}));

    PosOrdersSheetOptions options;
    options.initialTab = "held";
    // Built by hand so that the first checks run right after start(), before the event loop can
    // finish the reload.
    PosOrdersSheetState state(s.rig.controller.get(), &s.printJobs, options, scripted(s.script));
    state.start();
    // At once: the cached rows, no progress ring, and a silent reload under way.
    QVERIFY(!state.loading());
    QCOMPARE(state.rows().size(), 1);
    QCOMPARE(state.heldCount(), 1);
    QCOMPARE(state.loadsInFlight(), 1);
    // Waiting here runs the event loop, and the silent reload brings in the second ticket.
    QTRY_COMPARE(state.loadsInFlight(), 0);
    QVERIFY(!state.loading());
    QCOMPARE(state.rows().size(), 2);
    QCOMPARE(state.heldCount(), 2);
    // The Held tab does not ask for recent orders at all.
    QCOMPARE(s.recentRequests().size(), 0);
}

void TestOrdersSheet::heldBadgeCountsWhatTheHeldListShows()
{
    SheetRig s;
    s.rig.goOffline();
    const QList<CartLine> lines{menuLine(s.controller(), 13)};
    const LocalHeldOrder parked = posWait(LocalHeldOrderStore::create(9, lines, QStringLiteral("takeaway"), {}));
    posWait(s.controller().refreshHeldOrderCount());
    PosOrdersSheetState &state = s.open("orders"); // the handheld's Orders tab
    // The Held list has not been loaded yet, so the badge shows the count of the register.
    QCOMPARE(state.heldCount(), 1);

    // Resumed or paid elsewhere: the badge leaves with the ticket.
    posWait(LocalHeldOrderStore::remove(parked.localUuid));
    posWait(s.controller().refreshHeldOrderCount());
    // The badge follows the register's new count without a load of the sheet.
    QCOMPARE(state.heldCount(), 0);

    // Parked meanwhile and not yet counted by the register: the Held list
    // shows it, and the badge keeps counting it back on the Orders tab.
    posWait(LocalHeldOrderStore::create(9, lines, QStringLiteral("dine_in"), {}));
    state.selectTab("held");
    s.settle();
    QCOMPARE(state.rows().size(), 1);
    // The register still says 0 at this point; the badge takes its number from the list just
    // shown.
    QCOMPARE(state.heldCount(), 1);
    state.selectTab("orders");
    s.settle();
    // Going back to Orders may not bring back the older count of 0.
    QTRY_COMPARE(state.heldCount(), 1);
}

void TestOrdersSheet::pagingAndEmptyTexts()
{
    SheetRig s;
    s.answer(FakeReply::json(200, page({order(1)}, {{"current_page", 1}, {"last_page", 3}, {"from", 1},
                                                                 {"to", 10}, {"total", 27}})));
    PosOrdersSheetState &state = s.open("orders");
    QVERIFY(state.showPaging());
    // The numbers come from the paging block, not from the single row in this reply: 1 to 10 of
    // 27.
    QCOMPARE(state.rangeText(), QStringLiteral("1–10 of 27"));
    QVERIFY(!state.canPrevious());
    QVERIFY(state.canNext());
    state.nextPage();
    s.settle();
    QCOMPARE(s.recentRequests().last().queryValue("page"), QStringLiteral("2"));
    // The standing reply still says current_page 1, so page() follows the page that was asked for.
    QCOMPARE(state.page(), 2);

    // No paging block: no bar; an empty platform list names the platform.
    s.answer(FakeReply::json(200, page({})));
    SheetRig &p = s;
    PosOrdersSheetState &platform = p.open("orders", "zomato");
    QVERIFY(!platform.showPaging());
    QCOMPARE(platform.emptyTitle(), QStringLiteral("Zomato"));
    QCOMPARE(platform.emptySubtitle(), QStringLiteral("No Zomato orders today."));
    QCOMPARE(platform.emptyAccent(), QColor::fromRgba(0xFFE23744));
    platform.selectPill("online");
    p.settle();
    QCOMPARE(platform.emptyTitle(), QStringLiteral("No online orders"));
    // The online pill does not drop the platform chosen at opening, so zomato still goes out as
    // the source.
    QCOMPARE(p.recentRequests().last().queryValue("source"), QStringLiteral("zomato"));
    platform.selectTab("held");
    p.settle();
    // Held tickets are not paged.
    QVERIFY(!platform.showPaging());
    QCOMPARE(platform.emptyTitle(), QStringLiteral("No held tickets"));
    QCOMPARE(platform.subtitle(), QStringLiteral("Parked drafts waiting to be resumed"));
}

void TestOrdersSheet::rangeWithoutRowNumbers_data()
{
    QTest::addColumn<QJsonObject>("meta");
    QTest::addColumn<QString>("range");
    // Without "from" and "to" the range is worked out from page and page size: page 1 of 10 gives
    // 1 to 10.
    QTest::newRow("first page") << QJsonObject{{"current_page", 1}, {"last_page", 2}, {"per_page", 10}, {"total", 13}}
                                << QStringLiteral("1–10 of 13");
    // The start is (2 - 1) * 10 + 1 = 11. The end would be 20 and is cut at the total, 13.
    QTest::newRow("last page, partly filled")
        << QJsonObject{{"current_page", 2}, {"last_page", 2}, {"per_page", 10}, {"total", 13}}
        << QStringLiteral("11–13 of 13");
    // Without per_page the 10 that was requested is used: (3 - 1) * 10 + 1 = 21, and the end, 30,
    // is cut at 25.
    QTest::newRow("no page size: the one asked for")
        << QJsonObject{{"current_page", 3}, {"last_page", 3}, {"total", 25}} << QStringLiteral("21–25 of 25");
    // An empty result reads 0–0, where the plain sum would give a start of 1.
    QTest::newRow("nothing found") << QJsonObject{{"current_page", 1}, {"last_page", 1}, {"total", 0}}
                                   << QStringLiteral("0–0 of 0");
}

void TestOrdersSheet::rangeWithoutRowNumbers()
{
    QFETCH(QJsonObject, meta);
    QFETCH(QString, range);
    SheetRig s;
    s.answer(FakeReply::json(200, page({order(1)}, meta)));
    QCOMPARE(s.open("orders").rangeText(), range);
}

// Cancelled orders the server counts on the Orders tab are not shown, nor
// counted: page 1 shows 8 cards of 10 rows, page 2 the next two.
void TestOrdersSheet::rangeCountsTheCardsShown()
{
    SheetRig s;
    QJsonArray first;
    for (int id = 1; id <= 10; ++id)
        first.append(order(id, id == 3 || id == 7 ? QStringLiteral("cancelled") : QStringLiteral("pending")));
    s.answer(FakeReply::json(200, page(first, {{"current_page", 1}, {"last_page", 2}, {"from", 1}, {"to", 10},
                                               {"total", 12}})));
    PosOrdersSheetState &state = s.open("orders");
    QCOMPARE(state.rows().size(), 8);
    // Two cancelled rows are taken off both the end and the total: 10 - 2 = 8 and 12 - 2 = 10.
    QCOMPARE(state.rangeText(), QStringLiteral("1–8 of 10"));
    s.answer(FakeReply::json(200, page({order(11), order(12)}, {{"current_page", 2}, {"last_page", 2}, {"from", 11},
                                                                 {"to", 12}, {"total", 12}})));
    state.nextPage();
    s.settle();
    QCOMPARE(state.rows().size(), 2);
    // The two rows dropped on page 1 are remembered here: 11 - 2 = 9 and 12 - 2 = 10. Without
    // that, page 2 would read 11–12 and leave a gap after 8.
    QCOMPARE(state.rangeText(), QStringLiteral("9–10 of 10"));
    // Another query counts afresh.
    s.answer(FakeReply::json(200, page({order(21, QStringLiteral("pending"), {{"source", "online"}})},
                                       {{"current_page", 1}, {"last_page", 1}, {"from", 1}, {"to", 1}, {"total", 1}})));
    // Changing the pill starts a new query, so the two dropped rows no longer count. Otherwise 1 -
    // 2 would give a negative range.
    state.selectPill("online");
    s.settle();
    QCOMPARE(state.rangeText(), QStringLiteral("1–1 of 1"));
}

void TestOrdersSheet::sameOrdersRefreshInPlace()
{
    SheetRig s;
    s.answer(FakeReply::json(200, page({order(1), order(2)})));
    PosOrdersSheetState &state = s.open("orders");
    auto *model = qobject_cast<PosRowModel *>(state.rowModel());
    QCOMPARE(model->count(), 2);
    // The spies are set up after the first load, so its own changes to the model are not counted.
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy updates(model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserts(model, &QAbstractItemModel::rowsInserted);

    posWait(state.load(std::nullopt, true));
    QCOMPARE(resets.count(), 0);
    // The same reply again touches nothing, so a periodic reload does not disturb a list that is
    // being read.
    QCOMPARE(updates.count(), 0);

    s.answer(FakeReply::json(200, page({order(1), order(2, "confirmed")})));
    posWait(state.load(std::nullopt, true));
    QCOMPARE(resets.count(), 0);
    QCOMPARE(updates.count(), 1);
    // Just the changed order is announced, as row 1. A reset would rebuild the delegates of the
    // whole list.
    QCOMPARE(updates.first().first().toModelIndex().row(), 1);
    QCOMPARE(model->get(1).value("order").toMap().value("status").toString(), QStringLiteral("confirmed"));

    // A new order on top comes in on top; the other rows keep their delegates.
    s.answer(FakeReply::json(200, page({order(3), order(1), order(2)})));
    posWait(state.load(std::nullopt, true));
    QCOMPARE(resets.count(), 0);
    // Order 2 also goes back to its first status in this reply, so a dataChanged may come along.
    // What counts is one insert and no reset.
    QCOMPARE(inserts.count(), 1);
    QCOMPARE(model->count(), 3);
    QCOMPARE(model->get(0).value("order").toMap().value("id").toInt(), 3);
}

void TestOrdersSheet::headerAndTabs_data()
{
    QTest::addColumn<bool>("deliveryOnly");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<int>("held");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QStringList>("tabs"); // label, with the badge after a colon

    // With nothing parked the badge is null rather than 0, and the subtitle falls back to a
    // general text.
    QTest::newRow("held, none") << false << "held" << 0 << "Orders" << "Parked drafts waiting to be resumed"
                                << QStringList{"Held", "Orders", "Cancelled"};
    // One ticket takes the singular; the next row covers the plural.
    QTest::newRow("held, one") << false << "held" << 1 << "Orders" << "1 parked ticket ready to resume"
                               << QStringList{"Held:1", "Orders", "Cancelled"};
    QTest::newRow("held, two") << false << "held" << 2 << "Orders" << "2 parked tickets ready to resume"
                               << QStringList{"Held:2", "Orders", "Cancelled"};
    QTest::newRow("orders") << false << "orders" << 0 << "Orders" << "Branch activity on this register"
                            << QStringList{"Held", "Orders", "Cancelled"};
    QTest::newRow("cancelled") << false << "cancelled" << 0 << "Orders" << "Cancelled tickets"
                               << QStringList{"Held", "Orders", "Cancelled"};
    // A delivery sheet opened on "held" has no Held tab, and its first tab is named Delivery.
    QTest::newRow("delivery") << true << "held" << 0 << "Delivery orders" << "Swiggy, Zomato and other delivery tickets"
                              << QStringList{"Delivery", "Cancelled"};
}

void TestOrdersSheet::headerAndTabs()
{
    QFETCH(bool, deliveryOnly);
    QFETCH(QString, tab);
    QFETCH(int, held);
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QStringList, tabs);

    SheetRig s;
    QList<QJsonObject> rows;
    for (int i = 0; i < held; ++i)
        rows << order(40 + i, "held");
    PosOrdersSheetOptions options;
    options.initialTab = tab;
    options.deliveryOnly = deliveryOnly;
    PosOrdersSheetState state(s.rig.controller.get(), &s.printJobs, options, scripted(s.script));
    // The state is not started. The snapshot puts the rows in directly, so the texts are checked
    // without any load.
    state.showSnapshot(rows, {});
    QCOMPARE(state.title(), title);
    QCOMPARE(state.subtitle(), subtitle);
    QStringList shown;
    for (const QVariant &entry : state.tabs()) {
        const QVariantMap map = entry.toMap();
        // A null badge leaves the bare label, while one held ticket gives "Held:1".
        shown << map.value("label").toString() + (map.value("badge").isNull() ? QString() : ":" + map.value("badge").toString());
    }
    QCOMPARE(shown, tabs);
}

QTEST_MAIN(TestOrdersSheet)
#include "tst_orders_sheet.moc"
