// The back-office controller against the loopback server, through a real register controller.
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include "providers/pos_admin_controller.h"
#include "pos_controller_fixture.h"

using namespace ctl_fixture;

namespace {

// The tests name their controller admin as well, which hides this constant inside them. p() stands
// outside that scope and still joins the path.
const QByteArray admin = "/api/v1/pos/admin";

QByteArray p(const char *path)
{
    return admin + path;
}

// The ids are what the tests lean on: category 1 holds the single item 10, and the only time slot
// is 7. An id such as 99 or 12345 is therefore unknown to a controller that loaded this menu.
QJsonObject menuJson(bool available = true)
{
    return QJsonObject{
        {"categories", QJsonArray{QJsonObject{{"id", 1}, {"name", "Mains"}, {"items", QJsonArray{QJsonObject{
                                                  {"id", 10}, {"name", "Soup"}, {"price", 4.5},
                                                  {"is_available", available}}}}}}},
        {"time_slots", QJsonArray{QJsonObject{{"id", 7}, {"name", "Lunch"}}}},
        {"modifiers", QJsonArray()},
    };
}

QJsonObject orderRow(int id, const QString &status)
{
    return QJsonObject{{"id", id}, {"order_number", QStringLiteral("N%1").arg(id)}, {"status", status}};
}

// The total is given apart from the rows, so a reply can list an order twice and the test can
// still tell which number the controller started from.
QJsonObject ordersPage(const QList<int> &ids, int total, const QString &status = QStringLiteral("pending"))
{
    QJsonArray rows;
    for (int id : ids)
        rows.append(orderRow(id, status));
    return QJsonObject{{"data", rows}, {"meta", QJsonObject{{"current_page", 1}, {"last_page", 1}, {"total", total}}}};
}

QJsonObject tablesJson(const QString &name)
{
    return QJsonObject{{"tables", QJsonArray{QJsonObject{{"id", 1}, {"name", name}}}}};
}

QJsonObject body(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

const QStringList managerPermissions{"access_pos", "manage_menu", "view_menu", "manage_tables", "view_orders",
                                     "manage_orders", "manage_menu_time_slots"};


// Requests to the back office and to the bootstrap: the register's own pollers are left out.
int adminRequestCount(const Rig &rig)
{
    // The slash after orders counts reads of a single order through the register's route, but
    // leaves out its list, which the register may poll by itself at any moment.
    int count = 0;
    for (const RecordedRequest &request : rig.server.requests()) {
        if (request.path.startsWith("/api/v1/pos/admin") || request.path == bootstrapPath
            || request.path.startsWith("/api/v1/pos/orders/"))
            ++count;
    }
    return count;
}

} // namespace

// Each test signs a register in on its own Rig, builds the controller on top and usually clears
// the server's record, so that the counts cover only what the controller asked. Tasks kept in a
// variable are already running, as a QCoro task starts at the call. That is how a test gets a
// second call in while the first still waits for a delayed reply.
class TestPosAdminController : public QObject
{
    Q_OBJECT

private slots:
    // The loaded menu is kept outside any one controller and outlives a test. Without the reset a
    // new controller could start with the menu of the test before it, and checks for an empty menu
    // would fail.
    void init() { PosAdminController::resetMenuCacheForTesting(); }

    void changesRefuseAtOnceWithoutTheRight();
    void loadRefreshesOnceBeforeRefusingAndLoadsWhenGranted();
    void forbiddenLoadRetriesOnceAfterARefresh();
    void menuIsSharedPerSignedInUser();
    void menuSavesAreKeyedAndCarryTheHeldFlag();
    void togglesAreOptimisticAndReverted();
    void overlappingChangesHoldTheMutatingFlag();
    void firstOrdersPageGetsTheHeldDraftsInFront();
    void orderFallsBackToTheViewOnlyForDecimalKeys();
    void newestOrdersFilterWinsOverARunningLoad();
    void lateOrderRepliesNeverReplaceTheLatest();
    void newestTablesLoadWinsAndChangesReload();
    void timeSlotChangeWaitsForTheBootstrapRefresh();
    void disposedControllerIsSilentAndWarmNeedsASession();
};

// A change is judged on the rights in hand and refused without asking the server, where a load
// first refreshes them. Three kinds of change are tried: tables, orders and the menu.
void TestPosAdminController::changesRefuseAtOnceWithoutTheRight()
{
    Rig rig;
    rig.startSignedIn({"access_pos", "view_tables", "view_orders"});
    PosAdminController admin(rig.api.get(), rig.controller.get());
    rig.server.clear();

    QVERIFY(!posWait(admin.createTable(PosJsonBody().add("name", "T9"))));
    QCOMPARE(admin.errorText(), QStringLiteral("You do not have permission for this action."));
    // With the first message wiped, the text found at the end must come from one of the later
    // refusals.
    admin.clearError();
    QVERIFY(!posWait(admin.updateOrderStatus("5", "ready")));
    QVERIFY(!posWait(admin.deleteTimeSlot(7)));
    QVERIFY(!posWait(admin.toggleMenuItem(10)));
    QCOMPARE(admin.errorText(), PosAdminController::permissionDeniedText());
    QCOMPARE(adminRequestCount(rig), 0); // not even a bootstrap refresh
}

// A load without the right reads the bootstrap once before it gives up. The first call gets the
// same rights again and is refused without asking for the menu; the second finds the right granted
// in that refresh and goes on.
void TestPosAdminController::loadRefreshesOnceBeforeRefusingAndLoadsWhenGranted()
{
    Rig rig;
    rig.startSignedIn({"access_pos", "view_tables"});
    rig.server.setReply("GET", p("/menu"), FakeReply::json(200, wrapped(menuJson())));
    PosAdminController admin(rig.api.get(), rig.controller.get());
    rig.server.clear();

    posWait(admin.loadMenu());
    QCOMPARE(admin.errorText(), PosAdminController::permissionDeniedText());
    QCOMPARE(rig.requestsTo("GET", bootstrapPath), 1);
    QCOMPARE(rig.requestsTo("GET", p("/menu")), 0);

    // The owner grants the menu meanwhile: the refresh lets the load through without an error.
    const QStringList granted{"access_pos", "view_menu"};
    // Both replies must carry the new right, because the profile and the bootstrap each bring a
    // set of keys, and a key missing from the profile keeps an action closed.
    rig.answerMe(profileJson(granted));
    rig.answerBootstrap(bootstrapJson(granted));
    posWait(admin.loadMenu());
    QVERIFY(!admin.hasError());
    QCOMPARE(admin.categories().size(), 1);
    QCOMPARE(admin.timeSlots().first().name, QStringLiteral("Lunch"));
}

// A 403 on a load may only mean that the rights in hand are stale. The controller reads the
// bootstrap once and repeats the load once, so a load costs two requests at the most here, even
// when the server keeps refusing.
void TestPosAdminController::forbiddenLoadRetriesOnceAfterARefresh()
{
    Rig rig;
    rig.startSignedIn(managerPermissions);
    PosAdminController admin(rig.api.get(), rig.controller.get());
    rig.server.clear();
    // Queued replies are used up in order: the first request gets the 403 and the repeat gets the
    // tables. The menu reply further down is a standing one and refuses both attempts.
    rig.server.enqueueReply("GET", p("/tables"), FakeReply::json(403, QJsonObject{{"message", "Forbidden"}}));
    rig.server.enqueueReply("GET", p("/tables"), FakeReply::json(200, wrapped(tablesJson("T1"))));
    posWait(admin.loadTables());
    QVERIFY(!admin.hasError());
    QCOMPARE(admin.tablesPayload()->tables.first().name, QStringLiteral("T1"));
    QCOMPARE(rig.requestsTo("GET", p("/tables")), 2);
    QCOMPARE(rig.requestsTo("GET", bootstrapPath), 1);

    // A second 403 is the answer, shown while nothing is held.
    rig.server.clear();
    rig.server.setReply("GET", p("/menu"), FakeReply::json(403, QJsonObject{{"message", "No menu for you"}}));
    posWait(admin.loadMenu());
    QCOMPARE(rig.requestsTo("GET", p("/menu")), 2);
    QCOMPARE(rig.requestsTo("GET", bootstrapPath), 1);
    QVERIFY(admin.hasError());
    QVERIFY(admin.categories().isEmpty());
}

void TestPosAdminController::menuIsSharedPerSignedInUser()
{
    Rig rig;
    rig.startSignedIn(managerPermissions);
    // The delay keeps the first request open while the second controller asks. Both must then be
    // served by that one reply, which the count of 1 shows.
    rig.server.setReply("GET", p("/menu"), FakeReply::json(200, wrapped(menuJson())).delayed(150));
    PosAdminController first(rig.api.get(), rig.controller.get());
    PosAdminController second(rig.api.get(), rig.controller.get());
    rig.server.clear();

    QCoro::Task<void> a = first.loadMenu();
    QCoro::Task<void> b = second.loadMenu();
    QTRY_VERIFY(!first.categories().isEmpty() && !second.categories().isEmpty());
    QCOMPARE(rig.requestsTo("GET", p("/menu")), 1);

    // A later controller of the same sign-in starts from the cache and loads without a spinner.
    PosAdminController third(rig.api.get(), rig.controller.get());
    QCOMPARE(third.categories().size(), 1);
    QSignalSpy spy(&third, &PosAdminController::changed);
    QCoro::Task<void> c = third.loadMenu();
    // A controller that already has a menu to show refreshes it in the background, so the loading
    // flag stays down while the request is under way.
    QCOMPARE(third.loadingMenu(), false);
    posWait(std::move(c));

    // Another user of the same branch and server never sees it.
    QCOMPARE(PosAdminController::menuKeyOf(rig.session(42)) == PosAdminController::menuKeyOf(rig.session(43)), false);
    // The key depends on the server address too: the same user 42 on another server gets a
    // different one, so a menu cannot cross over.
    PosSession otherServer = rig.session(42);
    otherServer.serverUrl = QStringLiteral("http://other.test");
    QVERIFY(PosAdminController::menuKeyOf(otherServer) != PosAdminController::menuKeyOf(rig.session(42)));
}

void TestPosAdminController::menuSavesAreKeyedAndCarryTheHeldFlag()
{
    Rig rig;
    rig.startSignedIn(managerPermissions);
    // The held item is set to unavailable, so a false in the later PATCH body can only come from
    // the loaded menu, not from a default.
    rig.server.setReply("GET", p("/menu"), FakeReply::json(200, wrapped(menuJson(false))));
    rig.server.setReply("POST", p("/menu-items"), FakeReply::json(201, wrapped(QJsonObject{{"id", 11}})).delayed(100));
    rig.server.setReply("PATCH", p("/menu-items/10"), FakeReply::json(200, wrapped(QJsonObject{{"id", 10}})));
    rig.server.setReply("PATCH", p("/menu-items/99"), FakeReply::json(200, wrapped(QJsonObject{{"id", 99}})));
    PosAdminController admin(rig.api.get(), rig.controller.get());
    posWait(admin.loadMenu());
    rig.server.clear();

    // The delayed reply leaves the first save open. The same save made meanwhile returns false
    // with no error and sends nothing, so a double tap creates one item.
    QCoro::Task<bool> firstSave = admin.createMenuItem(PosJsonBody().add("name", "Tea"));
    QVERIFY(!posWait(admin.createMenuItem(PosJsonBody().add("name", "Tea"))));
    QVERIFY(!admin.hasError());
    QVERIFY(posWait(std::move(firstSave)));
    QCOMPARE(rig.requestsTo("POST", p("/menu-items")), 1);
    // The body is compared byte by byte. A new item is sent as available although the caller did
    // not say so, and the keys stand in alphabetical order, not in the order they were added.
    QCOMPARE(rig.server.requestsTo("POST", p("/menu-items")).first().body,
             QByteArray(R"({"is_available":true,"name":"Tea"})"));

    QVERIFY(posWait(admin.updateMenuItem(10, PosJsonBody().add("name", "Broth"))));
    QCOMPARE(rig.server.requestsTo("PATCH", p("/menu-items/10")).first().body,
             QByteArray(R"({"is_available":false,"name":"Broth"})"));
    // Item 99 is not in the loaded menu, so there is no flag to carry and only the name is sent.
    QVERIFY(posWait(admin.updateMenuItem(99, PosJsonBody().add("name", "New"))));
    QCOMPARE(rig.server.requestsTo("PATCH", p("/menu-items/99")).first().body, QByteArray(R"({"name":"New"})"));
}

// A toggle flips the held item before the server answers, puts it back when the request fails, and
// otherwise takes the value from the reply.
void TestPosAdminController::togglesAreOptimisticAndReverted()
{
    Rig rig;
    rig.startSignedIn(managerPermissions);
    rig.server.setReply("GET", p("/menu"), FakeReply::json(200, wrapped(menuJson(true))));
    PosAdminController admin(rig.api.get(), rig.controller.get());
    posWait(admin.loadMenu());

    rig.server.setReply("POST", p("/menu-items/10/toggle-available"),
                        FakeReply::json(500, QJsonObject{{"message", "Toggle failed"}}).delayed(100));
    QCoro::Task<bool> failing = admin.toggleMenuItem(10);
    QCOMPARE(admin.categories().first().items.first().isAvailable, false); // shown at once
    QVERIFY(!posWait(std::move(failing)));
    QCOMPARE(admin.categories().first().items.first().isAvailable, true);
    QVERIFY(admin.hasError());

    // The server's answer wins over the flipped value.
    rig.server.setReply("POST", p("/menu-items/10/toggle-available"),
                        FakeReply::json(200, wrapped(QJsonObject{{"is_available", true}})));
    // The item flips from true to false on the call, but the reply says true, so true is what
    // remains. Keeping the local flip would leave the screen at odds with the server.
    QVERIFY(posWait(admin.toggleMenuItem(10)));
    QVERIFY(!admin.hasError());
    QCOMPARE(admin.categories().first().items.first().isAvailable, true);

    rig.server.clear();
    // There is no held item to flip for an unknown id, so the call returns false without a request
    // and without an error.
    QVERIFY(!posWait(admin.toggleMenuItem(12345)));
    QVERIFY(!admin.hasError());
    QCOMPARE(adminRequestCount(rig), 0);

    // Category 99 does not exist. The staged order passes over it and leaves category 1 in place.
    admin.stageCategoryOrder({1, 99});
    QCOMPARE(admin.categories().first().id, qint64(1));
}

// Two changes overlap, one answered after 50 ms and one after 400 ms. The flag must hold until the
// last has ended; a plain on and off would drop it when the quick one finished.
void TestPosAdminController::overlappingChangesHoldTheMutatingFlag()
{
    Rig rig;
    rig.startSignedIn(managerPermissions);
    rig.server.setReply("GET", p("/tables"), FakeReply::json(200, wrapped(tablesJson("T1"))));
    rig.server.setReply("PATCH", p("/tables/1/status"), FakeReply::json(200, wrapped(QJsonObject())).delayed(50));
    rig.server.setReply("DELETE", p("/tables/2"), FakeReply::json(200, wrapped(QJsonObject())).delayed(400));
    PosAdminController admin(rig.api.get(), rig.controller.get());

    QCoro::Task<bool> quick = admin.updateTableStatus(1, "cleaning");
    QCoro::Task<bool> slow = admin.deleteTable(2);
    QVERIFY(admin.mutating());
    QVERIFY(posWait(std::move(quick)));
    QVERIFY(admin.mutating()); // the delete still runs
    QVERIFY(posWait(std::move(slow)));
    QVERIFY(!admin.mutating());
    QCOMPARE(body(rig.server.requestsTo("PATCH", p("/tables/1/status")).first()).value("status").toString(),
             QStringLiteral("cleaning"));
    // Each of the two changes reloads the tables once after it succeeds.
    QCOMPARE(rig.requestsTo("GET", p("/tables")), 2);
}

// An unfiltered first page is joined with a search for drafts. The search returns 5, 9 and 9:
// order 5 is already on the page and the second 9 is a repeat, so only one 9 goes in front of 5
// and 6. The total grows by that one, from 2 to 3.
void TestPosAdminController::firstOrdersPageGetsTheHeldDraftsInFront()
{
    Rig rig;
    rig.startSignedIn(managerPermissions);
    // The draft search and the list share the path; the draft search asks with status=draft.
    rig.server.setHandler("GET", p("/orders"), [](const RecordedRequest &request) {
        if (request.queryValue("status") == u"draft")
            return FakeReply::json(200, wrapped(ordersPage({5, 9, 9}, 3, QStringLiteral("draft"))));
        if (request.queryValue("status") == u"pending")
            return FakeReply::json(200, wrapped(ordersPage({5}, 1)));
        return FakeReply::json(200, wrapped(ordersPage({5, 6}, 2)));
    });
    PosAdminController admin(rig.api.get(), rig.controller.get());
    rig.server.clear();

    posWait(admin.loadOrders({}));
    QList<qint64> ids;
    for (const AdminOrderSummary &row : admin.ordersPage()->data)
        ids.append(row.id);
    QCOMPARE(ids, (QList<qint64>{9, 5, 6}));
    QCOMPARE(admin.ordersPage()->total, qint64(3));

    const int before = adminRequestCount(rig);
    PosAdminController::OrdersQuery pending;
    pending.status = QStringLiteral("pending");
    posWait(admin.loadOrders(pending));
    // A chosen status makes a single request: drafts are not searched for and not mixed into the
    // filtered page.
    QCOMPARE(adminRequestCount(rig), before + 1);
    QCOMPARE(admin.ordersPage()->data.size(), 1);

    // A failed draft search leaves the page as fetched, without a word.
    rig.server.setHandler("GET", p("/orders"), [](const RecordedRequest &request) {
        if (request.queryValue("status") == u"draft")
            return FakeReply::json(500, QJsonObject{{"message", "Drafts down"}});
        return FakeReply::json(200, wrapped(ordersPage({5, 6}, 2)));
    });
    posWait(admin.loadOrders({}));
    QVERIFY(!admin.hasError());
    QCOMPARE(admin.ordersPage()->total, qint64(2));

    // While the rate limit holds nothing is sent.
    PosApi::noteIfRateLimited(PosApiException(QStringLiteral("Slow down"), 429, std::chrono::seconds(60)));
    QVERIFY(PosApi::isRateLimited());
    const int held = adminRequestCount(rig);
    posWait(admin.loadOrders({}));
    QCOMPARE(adminRequestCount(rig), held);
}

// The pending list answers after 400 ms, the ready list at once. The older reply arrives last and
// must be dropped, or the list would show orders of a filter the user has already left.
void TestPosAdminController::newestOrdersFilterWinsOverARunningLoad()
{
    Rig rig;
    rig.startSignedIn(managerPermissions);
    rig.server.setHandler("GET", p("/orders"), [](const RecordedRequest &request) {
        if (request.queryValue("status") == u"pending")
            return FakeReply::json(200, wrapped(ordersPage({5}, 1))).delayed(400);
        return FakeReply::json(200, wrapped(ordersPage({7}, 1, QStringLiteral("ready"))));
    });
    PosAdminController admin(rig.api.get(), rig.controller.get());
    auto query = [](const QString &status, bool silent) {
        PosAdminController::OrdersQuery q;
        q.status = status;
        q.silent = silent;
        return q;
    };
    // The register's own draft poll shares the path; only the list's filtered reads count here.
    auto sent = [&rig] {
        const QList<RecordedRequest> all = rig.server.requestsTo("GET", p("/orders"));
        return std::count_if(all.cbegin(), all.cend(), [](const RecordedRequest &r) {
            return r.queryValue("status") == u"pending" || r.queryValue("status") == u"ready";
        });
    };

    QCoro::Task<void> older = admin.loadOrders(query("pending", false));
    // The older request must have reached the server before the next is made, otherwise the two
    // could not overlap as intended.
    QTRY_COMPARE(sent(), 1);
    QVERIFY(admin.loadingOrders());
    // A silent refresh waits; a chosen filter goes at once and its page stays.
    posWait(admin.loadOrders(query("ready", true)));
    QCOMPARE(sent(), 1);
    posWait(admin.loadOrders(query("ready", false)));
    QCOMPARE(sent(), 2);
    // Waiting for the older load lets its reply come in before the checks. Row 5 is thrown away
    // and row 7 stays.
    posWait(std::move(older));
    QCOMPARE(admin.ordersPage()->data.size(), 1);
    QCOMPARE(admin.ordersPage()->data.first().id, qint64(7));
    QVERIFY(!admin.loadingOrders());
}

// A 404 from the back office sends the controller on to the register's own view of the order, but
// only when the key is a plain number. "1024" is found there, with the order nested one level
// deeper in the reply; "A-17" ends with the 404.
void TestPosAdminController::orderFallsBackToTheViewOnlyForDecimalKeys()
{
    Rig rig;
    rig.startSignedIn(managerPermissions);
    rig.server.setReply("GET", p("/orders/1024"), FakeReply::json(404, QJsonObject{{"message", "Not found"}}));
    rig.server.setReply("GET", "/api/v1/pos/orders/1024",
                        FakeReply::json(200, wrapped(QJsonObject{{"order", QJsonObject{{"id", 1024}}}})));
    rig.server.setReply("GET", p("/orders/A-17"), FakeReply::json(404, QJsonObject{{"message", "Not found"}}));
    PosAdminController admin(rig.api.get(), rig.controller.get());
    rig.server.clear();

    const auto viewed = posWait(admin.loadOrder("1024"));
    QCOMPARE(viewed->value("id").toInt(), 1024);
    QCOMPARE(admin.orderDetail()->value("id").toInt(), 1024);
    QVERIFY(!admin.hasError());

    rig.server.clear();
    QVERIFY(!posWait(admin.loadOrder("A-17")));
    // Only the admin detail is asked; the register's own polls may run meanwhile.
    QList<QByteArray> detailPaths;
    for (const RecordedRequest &request : rig.server.requests()) {
        if (request.path.contains("/orders/"))
            detailPaths << request.path;
    }
    QCOMPARE(detailPaths, QList<QByteArray>{p("/orders/A-17")});
    QVERIFY(admin.hasError());
    // Order 1024 was on show before. The failed load clears it, so the error does not stand beside
    // another order's details.
    QVERIFY(!admin.orderDetail());
}

// The controller shows the order opened last, whatever order the replies come in. Here order 1 is
// asked for first and answers 300 ms later, after order 2 is already on show.
void TestPosAdminController::lateOrderRepliesNeverReplaceTheLatest()
{
    Rig rig;
    rig.startSignedIn(managerPermissions);
    rig.server.setReply("GET", p("/orders/1"), FakeReply::json(200, wrapped(QJsonObject{{"id", 1}})).delayed(300));
    rig.server.setReply("GET", p("/orders/2"), FakeReply::json(200, wrapped(QJsonObject{{"id", 2}})));
    rig.server.setReply("PATCH", p("/orders/2/status"),
                        FakeReply::json(200, wrapped(QJsonObject{{"id", 2}, {"status", "ready"}})).delayed(300));
    PosAdminController admin(rig.api.get(), rig.controller.get());

    QCoro::Task<std::optional<QJsonObject>> early = admin.loadOrder("1");
    QCOMPARE(posWait(admin.loadOrder("2"))->value("id").toInt(), 2);
    QCOMPARE(posWait(std::move(early))->value("id").toInt(), 1); // the caller still gets its answer
    QCOMPARE(admin.orderDetail()->value("id").toInt(), 2);

    // A status reply for order 2 arriving after order 1 was opened changes nothing on show.
    rig.server.setReply("GET", p("/orders/1"), FakeReply::json(200, wrapped(QJsonObject{{"id", 1}})));
    // The change is sent while order 2 is on show, then order 1 is opened before the 300 ms are
    // over. The change still reports success, but its reply must not bring order 2 back.
    QCoro::Task<bool> change = admin.updateOrderStatus("2", "ready");
    posWait(admin.loadOrder("1"));
    QVERIFY(posWait(std::move(change)));
    QCOMPARE(admin.orderDetail()->value("id").toInt(), 1);
}

void TestPosAdminController::newestTablesLoadWinsAndChangesReload()
{
    Rig rig;
    rig.startSignedIn(managerPermissions);
    rig.server.enqueueReply("GET", p("/tables"), FakeReply::json(200, wrapped(tablesJson("Old"))).delayed(300));
    rig.server.enqueueReply("GET", p("/tables"), FakeReply::json(200, wrapped(tablesJson("New"))));
    PosAdminController admin(rig.api.get(), rig.controller.get());

    QCoro::Task<void> older = admin.loadTables();
    // The queue hands out its replies by arrival, so the first load must be at the server before
    // the second starts. Otherwise "Old" could go to the wrong one.
    QTRY_COMPARE(rig.requestsTo("GET", p("/tables")), 1);
    posWait(admin.loadTables());
    posWait(std::move(older));
    QCOMPARE(admin.tablesPayload()->tables.first().name, QStringLiteral("New"));
    QVERIFY(!admin.loadingTables());

    // The change stands when the reload after it fails; the reload's error shows.
    rig.server.setReply("POST", p("/table-areas"), FakeReply::json(201, wrapped(QJsonObject{{"id", 4}})));
    rig.server.setReply("GET", p("/tables"), FakeReply::json(500, QJsonObject{{"message", "Tables down"}}));
    // The result speaks for the change alone: true, since the area was created. The failed reload
    // shows up as an error, and the tables loaded earlier stay on screen.
    QVERIFY(posWait(admin.createTableArea(PosJsonBody().add("name", "Patio"))));
    QVERIFY(admin.hasError());
    QCOMPARE(admin.tablesPayload()->tables.first().name, QStringLiteral("New"));
}

void TestPosAdminController::timeSlotChangeWaitsForTheBootstrapRefresh()
{
    Rig rig;
    rig.startSignedIn(managerPermissions);
    rig.server.setReply("GET", p("/menu"), FakeReply::json(200, wrapped(menuJson())));
    rig.server.setReply("POST", p("/menu-time-slots"), FakeReply::json(201, wrapped(QJsonObject{{"id", 8}})));
    rig.answerBootstrap(bootstrapJson(managerPermissions));
    // The delayed reply takes the place of the one just set. With 200 ms to wait, a change that
    // did not wait for the refresh would return too early and the check below would see it.
    rig.server.setReply("GET", bootstrapPath, FakeReply::json(200, wrapped(bootstrapJson(managerPermissions))).delayed(200));
    PosAdminController admin(rig.api.get(), rig.controller.get());
    rig.server.clear();

    const PosJsonBody slot = PosJsonBody().add("name", "Dinner").add("start_time", "18:00");
    QVERIFY(posWait(admin.createTimeSlot(slot)));
    // By the time the change answers, the menu was reloaded and the bootstrap refresh has ended.
    QCOMPARE(rig.requestsTo("GET", p("/menu")), 1);
    QCOMPARE(rig.requestsTo("GET", bootstrapPath), 1);
    QCOMPARE(rig.server.requestsTo("POST", p("/menu-time-slots")).first().body,
             QByteArray(R"({"name":"Dinner","start_time":"18:00"})"));
    // The spy is attached only now, so it counts signals that come after the change has returned.
    // One of them would mean the refresh was still running.
    QSignalSpy refreshed(rig.controller.get(), &PosController::changed);
    QTest::qWait(50); // nothing may change: only time passes
    QCOMPARE(refreshed.count(), 0); // nothing of that refresh was still to come

    // A modifier change reloads the menu but leaves the bootstrap alone.
    rig.server.setReply("DELETE", p("/menu-modifiers/3"), FakeReply::json(200, wrapped(QJsonObject())));
    rig.server.clear();
    QVERIFY(posWait(admin.deleteModifier(3)));
    QCOMPARE(rig.requestsTo("GET", p("/menu")), 1);
    QCOMPARE(rig.requestsTo("GET", bootstrapPath), 0);
}

// Disposing a controller in the middle of a load does not cancel the load: the data still arrive,
// but no signal follows. The second half checks that warming the menu needs a signed-in user.
void TestPosAdminController::disposedControllerIsSilentAndWarmNeedsASession()
{
    Rig rig;
    rig.startSignedIn(managerPermissions);
    rig.server.setReply("GET", p("/menu"), FakeReply::json(200, wrapped(menuJson())).delayed(100));
    auto admin = std::make_unique<PosAdminController>(rig.api.get(), rig.controller.get());
    QSignalSpy spy(admin.get(), &PosAdminController::changed);
    QCoro::Task<void> loading = admin->loadMenu();
    QTRY_VERIFY(admin->loadingMenu());
    const int seen = spy.count();
    admin->dispose();
    posWait(std::move(loading));
    QCOMPARE(admin->categories().size(), 1); // finished
    QCOMPARE(spy.count(), seen);             // but told nobody

    // Signed out: warm sends nothing.
    Rig signedOut;
    PosController &idle = signedOut.make();
    // The earlier load left a menu in the shared store. Emptying it makes sure that the menu of
    // the last controller comes from warm().
    PosAdminController::resetMenuCacheForTesting();
    posWait(PosAdminController::warm(signedOut.api.get(), &idle));
    QCOMPARE(signedOut.requestsTo("GET", p("/menu")), 0);

    posWait(PosAdminController::warm(rig.api.get(), rig.controller.get()));
    PosAdminController later(rig.api.get(), rig.controller.get());
    // The new controller has its menu before it loads anything, which is the point of warming.
    QCOMPARE(later.categories().size(), 1);
}

QTEST_GUILESS_MAIN(TestPosAdminController)
#include "tst_pos_admin_controller.moc"
