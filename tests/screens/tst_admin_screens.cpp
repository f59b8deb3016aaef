// The back office's screen states, offscreen, over the real controllers and the loopback server.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QtTest>

#include "providers/pos_admin_controller.h"
#include "providers/pos_controller_fixture.h"
#include "screens/admin/admin_kit.h"
#include "screens/admin/admin_opening_hours_state.h"
#include "screens/admin/admin_shell_state.h"
#include "screens/admin/admin_tables_state.h"
#include "screens/admin/admin_time_slots_state.h"
#include "theme/pos_theme.h"

using namespace ctl_fixture;

namespace {

// Without a trailing slash, since the paths given to p() bring their own.
const QByteArray admin = "/api/v1/pos/admin";

// Builds a full route from its last part: p("/tables") gives "/api/v1/pos/admin/tables". Replies
// and request lookups both go through it, so they match exactly.
QByteArray p(const char *path)
{
    return admin + path;
}

// One area with a table, one without, and one table outside the areas. This gives a section of
// each kind: "No area/1", "Patio/1" and "Roof/0".
QJsonObject tablesJson()
{
    return QJsonDocument::fromJson(R"({
        "table_areas":[{"id":1,"name":"Patio","tables":[{"id":11,"name":"P1","table_area_id":1,"capacity":4}]},
                       {"id":2,"name":"Roof","tables":[]}],
        "tables_without_area":[{"id":20,"name":"Bar","status":"cleaning"}],
        "tables":[{"id":11,"name":"P1"},{"id":20,"name":"Bar"}]})")
        .object();
}

// Only the slots vary; categories and modifiers are present but empty, so the menu reply keeps its
// usual keys.
QJsonObject menuJson(const QJsonArray &slotList)
{
    return QJsonObject{{"categories", QJsonArray()}, {"time_slots", slotList}, {"modifiers", QJsonArray()}};
}

// By default a slot is active, not live and without days, so a test writes only what differs from
// that.
QJsonObject slot(int id, const char *name, const char *start, const char *end, bool active = true, bool live = false,
                 QJsonArray days = {})
{
    return QJsonObject{{"id", id},         {"name", name},          {"start_time", start}, {"end_time", end},
                       {"is_active", active}, {"is_live", live}, {"days_of_week", days}};
}

// Keeps the order of the tiles, so the comparisons check their sequence as well as which ones are
// there.
QStringList keysOf(const QList<AdminHubTile> &tiles)
{
    QStringList keys;
    for (const AdminHubTile &tile : tiles)
        keys << tile.key;
    return keys;
}

// Turns each section into "title/count", for example "Roof/0", so one list comparison covers
// order, titles and sizes, empty sections included.
QStringList sectionTitles(const AdminTablesState &state)
{
    QStringList titles;
    for (const QVariant &section : state.sections())
        titles << section.toMap().value("title").toString() + "/" + QString::number(section.toMap().value("count").toInt());
    return titles;
}

// Bodies are compared as text, so the order of the keys counts too: "name" before "capacity" is
// not the alphabetical order that a QJsonObject would give.
QByteArray bodyText(const PosJsonBody &body)
{
    return body.toJson();
}

// There is no right to orders in this list; the test that needs one signs in with its own rights.
const QStringList manager{"access_pos", "manage_tables", "view_tables", "manage_menu", "view_menu",
                          "manage_settings", "view_reports"};


// Requests to the back office and to the bootstrap: the register's own pollers are left out.
int adminRequestCount(const Rig &rig)
{
    int count = 0;
    // Orders count only below "/orders/", with the slash, and the bootstrap only on its exact
    // path. Tests that expect zero would otherwise fail whenever a background poll happened to
    // run.
    for (const RecordedRequest &request : rig.server.requests()) {
        if (request.path.startsWith("/api/v1/pos/admin") || request.path == bootstrapPath
            || request.path.startsWith("/api/v1/pos/orders/"))
            ++count;
    }
    return count;
}

} // namespace

// Tests that need a server build their own Rig, controller and state on the stack, so replies and
// rights do not leak between them. The others call static functions with plain values. Dialogs,
// toasts, printing and today's date are replaced through callbacks, which lets a whole edit run
// without a window.
class TestAdminScreens : public QObject
{
    Q_OBJECT

private slots:
    // The menu cache is static and survives the controllers. Without the reset, a menu loaded by
    // one test could answer the next one.
    void init() { PosAdminController::resetMenuCacheForTesting(); }

    void chipsAndTitleCase_data();
    void chipsAndTitleCase();
    void layoutBreakpoints();
    void hubTilesFollowTheCapabilities_data();
    void hubTilesFollowTheCapabilities();
    void hubTileIcons();
    void shellSectionsBackButtonAndVenueLine();
    void reportPrintingToastsAndRethrows();

    void tablesSectionsAndFilter();
    void tableBodies_data();
    void tableBodies();
    void tablesEndToEnd();
    void viewOnlyStaffManageNothing();

    void timeTexts_data();
    void timeTexts();
    void timeSlotsSearchSummaryAndSave();

    void shiftsReadAndNormalised_data();
    void shiftsReadAndNormalised();
    void bannerTitlesAndColours_data();
    void bannerTitlesAndColours();
    void hoursLoadEditAndSave();
    void hoursSaveNeedsAServerReply();
};

// The colour column holds the key that posStatusColors() takes, not a colour. The same word can
// look different as an order status and as a payment, so each row says which of the two it tests.
void TestAdminScreens::chipsAndTitleCase_data()
{
    QTest::addColumn<bool>("payment");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("colour");
    // Matching ignores case for the colour, while a word in capitals keeps its spelling in the
    // label. "DRAFT" below differs, because it has a label of its own.
    QTest::newRow("available in capitals keeps them") << false << "AVAILABLE" << "AVAILABLE" << "ready";
    QTest::newRow("occupied") << false << "occupied" << "Occupied" << "preparing";
    QTest::newRow("cleaning") << false << "cleaning" << "Cleaning" << "abandoned";
    QTest::newRow("draft in capitals") << false << "DRAFT" << "Draft (held)" << "draft";
    QTest::newRow("timed out status") << false << "timed_out" << "Timed out" << "failed";
    // An unlisted status gets a label made from the word, with underscores as spaces and a capital
    // first, and the word itself serves as the colour key.
    QTest::newRow("other status") << false << "out_for_delivery" << "Out for delivery" << "out_for_delivery";
    // Both words give the same label, so only the colour key tells them apart; the test function
    // also checks that the two colours really differ.
    QTest::newRow("payment failure is grey") << true << "failure" << "Payment failed" << "failure";
    QTest::newRow("payment failed is rose") << true << "failed" << "Payment failed" << "failed";
    QTest::newRow("payment partial") << true << "partial" << "Partial" << "pending";
    QTest::newRow("payment pending") << true << "pending" << "Payment pending" << "pending";
    QTest::newRow("payment refunded") << true << "refunded" << "Refunded" << "cancelled";
    QTest::newRow("payment PAID") << true << "PAID" << "PAID" << "PAID";
}

void TestAdminScreens::chipsAndTitleCase()
{
    QFETCH(bool, payment);
    QFETCH(QString, word);
    QFETCH(QString, label);
    QFETCH(QString, colour);
    // The payment flag selects the function under test, which lets both share one table of rows.
    const AdminChipLook look = payment ? admin_kit::paymentChip(word) : admin_kit::statusChip(word);
    QCOMPARE(look.label, label);
    QCOMPARE(look.colourKey, colour);
    // Text made only of separators leaves no words, and the result must be empty rather than a
    // blank or a lone underscore.
    QCOMPARE(admin_kit::titleCase("_"), QString());
    QCOMPARE(admin_kit::titleCase("   "), QString());
    // The grey pair of "failure" is not the rose one of "failed".
    QVERIFY(posStatusColors("failure").fg != posStatusColors("failed").fg);
}

void TestAdminScreens::layoutBreakpoints()
{
    // Each breakpoint is tested on both sides: 599 stacks and 600 does not. With false as the
    // second argument the toolbar stays in one row even at 300.
    QVERIFY(admin_kit::toolbarStacks(599, true));
    QVERIFY(!admin_kit::toolbarStacks(600, true));
    QVERIFY(!admin_kit::toolbarStacks(300, false));
    // Below 960 a panel comes up as a bottom sheet, and from 960 on it is a side panel.
    QCOMPARE(admin_kit::panelForm(959), PosOverlayForm::bottomSheet);
    QCOMPARE(admin_kit::panelForm(960), PosOverlayForm::sidePanel);
    QCOMPARE(admin_kit::hubColumns(719), 1);
    QCOMPARE(admin_kit::hubColumns(720), 2);
    QCOMPARE(admin_kit::timeSlotColumns(719), 1);
    QCOMPARE(admin_kit::timeSlotColumns(720), 2);
    // The slots have a second step that the hub was not given here: two columns up to 1099 and
    // three from 1100.
    QCOMPARE(admin_kit::timeSlotColumns(1099), 2);
    QCOMPARE(admin_kit::timeSlotColumns(1100), 3);
    // Three cards of 354 take 1062 of the 1114, which leaves 52 that is not card.
    QCOMPARE(admin_kit::gridCardWidth(1114, 3), 354.0);
    // The sheet gets narrower when the window passes 1100: 1099 leaves 24 free and gives 1075,
    // while 1100 leaves 48 and gives 1052. At 1400 the same 48 would give 1352, but the width
    // stops at 1280.
    QCOMPARE(admin_kit::menuSheetWidth(1099), 1075.0);
    QCOMPARE(admin_kit::menuSheetWidth(1100), 1052.0);
    QCOMPARE(admin_kit::menuSheetWidth(1400), 1280.0);
}

// The flags are short names that the test function turns into capabilities. A misspelt one would
// simply leave its capability off, so keep them in step with that function.
void TestAdminScreens::hubTilesFollowTheCapabilities_data()
{
    QTest::addColumn<QStringList>("flags");
    QTest::addColumn<bool>("reports");
    QTest::addColumn<QStringList>("tiles");
    // The right to manage the menu brings the menu tile as well, without the right to view it. The
    // view right alone brings that tile and no other.
    QTest::newRow("manage menu alone") << QStringList{"manageMenu"} << false
                                       << QStringList{"ai_menu", "menu", "modifiers", "time_slots"};
    QTest::newRow("view menu alone") << QStringList{"viewMenu"} << false << QStringList{"menu"};
    QTest::newRow("only view_reports") << QStringList{} << true << QStringList{"reports"};
    QTest::newRow("nothing: the lock pane") << QStringList{} << false << QStringList{};
    // The expected tiles stand in hub order, whatever the order of the flags.
    QTest::newRow("settings, tables and orders")
        << QStringList{"manageSettings", "viewTables", "manageOrders"} << false
        << QStringList{"hours", "tables", "orders"};
}

void TestAdminScreens::hubTilesFollowTheCapabilities()
{
    QFETCH(QStringList, flags);
    QFETCH(bool, reports);
    QFETCH(QStringList, tiles);
    // Access itself is on in each row, so the row without tiles shows that access alone puts
    // nothing on the hub. Capabilities not set here keep their defaults.
    PosAdminCapabilities caps;
    caps.canAccessAdmin = true;
    caps.canManageMenu = flags.contains("manageMenu");
    caps.canViewMenu = flags.contains("viewMenu");
    caps.canManageSettings = flags.contains("manageSettings");
    caps.canViewTables = flags.contains("viewTables");
    caps.canManageOrders = flags.contains("manageOrders");
    // The right to reports is passed beside the capabilities, since it is not one of them.
    QCOMPARE(keysOf(adminHubTiles(AdminHubFlags::of(caps, reports))), tiles);
}

void TestAdminScreens::hubTileIcons()
{
    // With each flag on, the hub shows all its tiles, so the loop below reaches each icon.
    AdminHubFlags all;
    all.menu = all.tables = all.orders = all.hours = all.reports = all.aiMenuUpload = all.modifiers =
        all.timeSlots = true;
    QStringList icons;
    for (const AdminHubTile &tile : adminHubTiles(all)) {
        icons << tile.icon;
        // A name the kit has no drawing for leaves the tile's square blank.
        QVERIFY2(QFile::exists(QStringLiteral(":/widgets/icons/%1.svg").arg(tile.icon)), qPrintable(tile.icon));
    }
    // Also fixes the order of the full hub, which the rows with only some rights cannot show
    // completely.
    QCOMPARE(icons, (QStringList{"auto_awesome", "storefront", "restaurant_menu", "tune", "schedule",
                                 "table_restaurant", "receipt_long", "summarize"}));
}

void TestAdminScreens::shellSectionsBackButtonAndVenueLine()
{
    Rig rig;
    // Menu and orders but no tables: enough to test a section that is refused, one that opens
    // directly and one reached from the hub.
    rig.startSignedIn({"access_pos", "view_menu", "view_orders"});
    PosAdminController controller(rig.api.get(), rig.controller.get());

    // Tables asked for without table rights: the hub, without a back button.
    AdminShellState atTables(&controller, rig.controller.get(), AdminShellSection::tables);
    // A section that was asked for without the right is replaced by the hub, not shown as an
    // error.
    QCOMPARE(atTables.sectionName(), QStringLiteral("hub"));
    QVERIFY(!atTables.showBack());
    QCOMPARE(atTables.venueLine(), QStringLiteral("Spice Route · Branch 9"));

    // Opened at the menu: no back there; from the hub, orders has one that returns.
    AdminShellState atMenu(&controller, rig.controller.get(), AdminShellSection::menu);
    // Having been opened at the menu, the shell has no hub behind it, so there is no back button,
    // and the venue line stays empty outside the hub.
    QCOMPARE(atMenu.sectionName(), QStringLiteral("menu"));
    QVERIFY(!atMenu.showBack());
    QVERIFY(atMenu.venueLine().isEmpty());
    // Without a section argument the shell starts on the hub, so a section opened from there does
    // have a way back.
    AdminShellState shell(&controller, rig.controller.get());
    shell.openTile("orders");
    QCOMPARE(shell.title(), QStringLiteral("Orders"));
    QVERIFY(shell.showBack());
    shell.back();
    QCOMPARE(shell.sectionName(), QStringLiteral("hub"));

    // The orders right withdrawn while the section shows: the hub, for good.
    shell.openTile("orders");
    // Keeps the menu right, so back-office access remains and only the orders section is lost.
    const QStringList fewer{"access_pos", "view_menu"};
    // The profile and the bootstrap both carry the rights, so both replies change together and
    // cannot contradict each other.
    rig.answerMe(profileJson(fewer));
    rig.answerBootstrap(bootstrapJson(fewer));
    // The shell is not told anything directly; it has to notice the new rights through the
    // register's controller.
    posWait(rig.controller->refreshBootstrap());
    QCOMPARE(shell.sectionName(), QStringLiteral("hub"));
    QVERIFY(!shell.accessDenied());

    // Back-office access gone altogether: access denied.
    rig.answerMe(profileJson({"access_pos"}));
    rig.answerBootstrap(bootstrapJson({"access_pos"}));
    posWait(rig.controller->refreshBootstrap());
    // With access_pos alone no back-office right is left, so the shell reports denied access
    // instead of falling back to the hub as it did above.
    QVERIFY(shell.accessDenied());
}

void TestAdminScreens::reportPrintingToastsAndRethrows()
{
    Rig rig;
    rig.startSignedIn(manager);
    PosAdminController controller(rig.api.get(), rig.controller.get());
    // The lists are shared pointers because the callbacks are copied into the shell; each copy
    // still writes to the lists that the test reads.
    auto toasts = std::make_shared<QStringList>();
    auto printed = std::make_shared<QStringList>();
    auto failWith = std::make_shared<QString>();
    // Starts from the standard set, so only the three callbacks replaced below differ from normal
    // running.
    AdminShellState::Neighbours n = AdminShellState::Neighbours::standard();
    n.toast = [toasts](QString message, bool error) { toasts->append((error ? "error: " : "") + message); };
    // A fixed day makes the printed range predictable: from and to are both this day.
    n.today = []() { return QDate(2026, 3, 5); };
    // The attempt is recorded before the failure is thrown, so a print that fails still adds an
    // entry. The count at the end of the test relies on this.
    n.printReport = [printed, failWith](QString from, QString to, QString, PosSession, QString kind) -> QCoro::Task<void> {
        printed->append(from + ".." + to + " " + kind);
        if (!failWith->isEmpty())
            throw PosStateError(*failWith);
        // This is the only coroutine keyword in the lambda; without it the body would be an
        // ordinary function that returns no task.
        co_return;
    };
    AdminShellState shell(&controller, rig.controller.get(), AdminShellSection::hub, n);

    posWait(shell.printThermalReport("summary"));
    QCOMPARE(*printed, QStringList{"2026-03-05..2026-03-05 summary"});
    // takeLast() removes the toast that was checked, so a later check cannot pass on an old
    // message.
    QCOMPARE(toasts->takeLast(), QStringLiteral("Report sent to printer"));

    *failWith = QStringLiteral("No receipt printer selected.");
    // The failure has to arrive twice: as a toast for the user and as an exception for the caller,
    // which errorOf() turns into its message.
    QCOMPARE(posWait(errorOf(shell.printThermalReport("tax"))), QStringLiteral("No receipt printer selected."));
    QCOMPARE(toasts->takeLast(), QStringLiteral("error: No receipt printer selected."));

    // Signed out, the shell must stop before it reaches the printer. The list therefore stays at
    // two entries, the successful print and the failed one.
    posWait(rig.controller->logout());
    QVERIFY(!posWait(errorOf(shell.printThermalReport("summary"))).isEmpty());
    QCOMPARE(toasts->takeLast(), QStringLiteral("error: Not signed in"));
    QCOMPARE(printed->size(), 2);
}

void TestAdminScreens::tablesSectionsAndFilter()
{
    Rig rig;
    rig.startSignedIn(manager);
    rig.server.setReply("GET", p("/tables"), FakeReply::json(200, wrapped(tablesJson())));
    PosAdminController controller(rig.api.get(), rig.controller.get());
    AdminTablesState state(&controller);
    // Empty before the first load; the later check at the end shows that an area without tables is
    // enough to make it not empty.
    QVERIFY(state.isEmpty());
    posWait(controller.loadTables());

    QVERIFY(state.hasFilterBar());
    // Tables without an area come first, then the areas in the server's order. An area without
    // tables keeps its section, with a count of 0.
    QCOMPARE(sectionTitles(state), (QStringList{"No area/1", "Patio/1", "Roof/0"}));
    // The filter is text: an area's id, "none" for tables outside the areas, or "all".
    state.setFilter("2");
    QCOMPARE(sectionTitles(state), QStringList{"Roof/0"});
    state.setFilter("none");
    QCOMPARE(sectionTitles(state), QStringList{"No area/1"});
    state.setFilter("all");
    QCOMPARE(state.filterChips().first().toMap().value("selected").toBool(), true);

    // Coming back to the section reads the list again and shows every area.
    state.setFilter("2");
    // Counted before start() so that its own read stands out from the load above.
    const qsizetype reads = rig.server.requestsTo("GET", p("/tables")).size();
    // The filter is reset at once, so the sections are compared without waiting, whereas the
    // request leaves later and has to be polled.
    state.start();
    QCOMPARE(sectionTitles(state), (QStringList{"No area/1", "Patio/1", "Roof/0"}));
    QTRY_COMPARE(rig.server.requestsTo("GET", p("/tables")).size(), reads + 1);
    // The running read must end before the reply is swapped; otherwise it could bring the new
    // tables too early or mix with the next load.
    QTRY_VERIFY(!controller.loadingTables());

    // Loose tables only: no filter bar, one "No area" section; filter -1 with no loose tables shows it empty.
    rig.server.setReply("GET", p("/tables"),
                        FakeReply::json(200, wrapped(QJsonDocument::fromJson(
                                                         R"({"tables_without_area":[{"id":3,"name":"T3"}],"tables":[{"id":3,"name":"T3"}]})")
                                                         .object())));
    posWait(controller.loadTables());
    // With no areas there is nothing to choose between, so the bar goes away while the one section
    // stays.
    QVERIFY(!state.hasFilterBar());
    QCOMPARE(sectionTitles(state), QStringList{"No area/1"});
    rig.server.setReply("GET", p("/tables"),
                        FakeReply::json(200, wrapped(QJsonDocument::fromJson(R"({"table_areas":[{"id":1,"name":"Patio"}]})")
                                                         .object())));
    posWait(controller.loadTables());
    state.setFilter("none");
    // Choosing "none" keeps its section even with nothing in it, so the page shows an empty group
    // and not a blank area. The state is not empty, because Patio exists.
    QCOMPARE(sectionTitles(state), QStringList{"No area/0"});
    QVERIFY(!state.isEmpty());
}

// Creating and editing treat the capacity differently. A new table leaves out what is blank or not
// a whole number. An edit sends null for a blank, to clear the value, and repeats the stored
// number for text it cannot read.
void TestAdminScreens::tableBodies_data()
{
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("capacity");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("create, trimmed capacity") << false << " 12 " << QByteArray(R"({"name":"T1","capacity":12,"table_area_id":2})");
    // A fraction is not rounded to 12; the key is left out altogether.
    QTest::newRow("create, fraction left out") << false << "12.5" << QByteArray(R"({"name":"T1","table_area_id":2})");
    QTest::newRow("create, blank left out") << false << "" << QByteArray(R"({"name":"T1","table_area_id":2})");
    QTest::newRow("edit, number") << true << "6" << QByteArray(R"({"name":"T1","capacity":6,"table_area_id":2,"status":"reserved"})");
    QTest::newRow("edit, blank clears") << true << "  " << QByteArray(R"({"name":"T1","capacity":null,"table_area_id":2,"status":"reserved"})");
    // The stored capacity is 4, passed in by the test function, so a slip such as "abc" does not
    // wipe it.
    QTest::newRow("edit, typo keeps the stored") << true << "abc" << QByteArray(R"({"name":"T1","capacity":4,"table_area_id":2,"status":"reserved"})");
}

void TestAdminScreens::tableBodies()
{
    QFETCH(bool, editing);
    QFETCH(QString, capacity);
    QFETCH(QByteArray, body);
    // The blanks around the name must be gone in the body. The status is filled in for each row,
    // but only the edit bodies carry it.
    AdminTablesState::TableEdit edit{QStringLiteral(" T1 "), capacity, 2, QStringLiteral("reserved")};
    const PosJsonBody built = editing ? AdminTablesState::updateTableBody(edit, 4) : AdminTablesState::createTableBody(edit);
    QCOMPARE(bodyText(built), body);
}

// Runs the chain from dialog through state and controller to the server. The callbacks answer in
// place of the user, and the requests received show what the answers became.
void TestAdminScreens::tablesEndToEnd()
{
    Rig rig;
    rig.startSignedIn(manager);
    rig.server.setReply("GET", p("/tables"), FakeReply::json(200, wrapped(tablesJson())));
    rig.server.setReply("POST", p("/table-areas"), FakeReply::json(201, wrapped(QJsonObject{{"id", 3}})));
    rig.server.setReply("POST", p("/tables"), FakeReply::json(201, wrapped(QJsonObject{{"id", 30}})));
    rig.server.setReply("PATCH", p("/tables/20/status"), FakeReply::json(200, wrapped(QJsonObject{{"id", 20}})));
    rig.server.setReply("DELETE", p("/tables/11"), FakeReply::json(200, wrapped(QJsonObject())));
    PosAdminController controller(rig.api.get(), rig.controller.get());

    auto openedWith = std::make_shared<QList<QVariantMap>>();
    AdminTablesState::Neighbours n;
    // The blanks around the name are there on purpose: the request below has to carry "Garden"
    // without them.
    n.editArea = [](QVariantMap) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral(" Garden "); };
    // Records what the editor was opened with, then answers with a fixed name and capacity. The
    // area is passed back only if one was preset, as -1 stands for none.
    n.editTable = [openedWith](QVariantMap initial) -> QCoro::Task<std::optional<AdminTablesState::TableEdit>> {
        openedWith->append(initial);
        AdminTablesState::TableEdit edit;
        edit.name = QStringLiteral("G1");
        edit.capacityText = QStringLiteral("2");
        if (initial.value("areaId").toLongLong() >= 0)
            edit.areaId = initial.value("areaId").toLongLong();
        edit.status = initial.value("status").toString();
        co_return edit;
    };
    // Agrees only when the message is the name "P1". This checks the text of the dialog and at the
    // same time makes the table called Bar the refused case.
    n.confirm = [](PosConfirmRequest request) -> QCoro::Task<bool> { co_return request.message == u"P1"; };
    AdminTablesState state(&controller, n);
    state.start();
    QTRY_VERIFY(controller.tablesPayload());
    // Drops the requests made by start(), so the counts below begin at zero.
    rig.server.clear();

    // No id means a new area. Saving it must be followed by exactly one read of the tables.
    posWait(state.editAreaAsync(std::nullopt));
    QCOMPARE(rig.server.requestsTo("POST", p("/table-areas")).first().body, QByteArray(R"({"name":"Garden"})"));
    QCOMPARE(rig.requestsTo("GET", p("/tables")), 1);

    // From an area's section the new table gets that area; from the toolbar none, whatever the filter.
    posWait(state.editTableAsync(std::nullopt, 2));
    state.setFilter("1");
    posWait(state.editTableAsync(std::nullopt, std::nullopt));
    QCOMPARE(openedWith->at(0).value("areaId").toLongLong(), qint64(2));
    // The filter stands on area 1 at this point, yet the editor opens with -1, so the filter does
    // not slip into the new table.
    QCOMPARE(openedWith->at(1).value("areaId").toLongLong(), qint64(-1));
    const QList<RecordedRequest> created = rig.server.requestsTo("POST", p("/tables"));
    QCOMPARE(created.at(0).body, QByteArray(R"({"name":"G1","capacity":2,"table_area_id":2})"));
    // Without an area the key is missing from the body; it is not sent as null.
    QCOMPARE(created.at(1).body, QByteArray(R"({"name":"G1","capacity":2})"));

    // A card menu's "status:cleaning" changes the status; the tables reload.
    rig.server.clear();
    // The text before the colon names the action and the rest is the new status. The call returns
    // nothing to wait for, so the test polls for the reload that follows the change.
    state.tableMenuChosen(20, "status:occupied");
    QTRY_COMPARE(rig.requestsTo("GET", p("/tables")), 1);
    QCOMPARE(rig.server.requestsTo("PATCH", p("/tables/20/status")).first().jsonBody().value("status").toString(),
             QStringLiteral("occupied"));

    posWait(state.deleteTableAsync(11)); // confirmed by its name
    posWait(state.deleteTableAsync(20)); // not confirmed
    // Both deletions ran to their end, so a count of 0 for table 20 means that the refusal stopped
    // it before any request.
    QCOMPARE(rig.requestsTo("DELETE", p("/tables/11")), 1);
    QCOMPARE(rig.requestsTo("DELETE", p("/tables/20")), 0);
    // Lets the controller finish its last change before it goes out of scope with the rig.
    QTRY_VERIFY(!controller.mutating());
}

void TestAdminScreens::viewOnlyStaffManageNothing()
{
    Rig rig;
    // May see the tables but not change them.
    rig.startSignedIn({"access_pos", "view_tables"});
    rig.server.setReply("GET", p("/tables"), FakeReply::json(200, wrapped(tablesJson())));
    PosAdminController controller(rig.api.get(), rig.controller.get());
    AdminTablesState state(&controller);
    posWait(controller.loadTables());
    QVERIFY(!state.canManage());
    QCOMPARE(state.sections().size(), 3); // still shown
    rig.server.clear();
    // Goes straight to the controller, so the refusal has to come from there and not just from a
    // button that is hidden. The state passes the same message on as its own error.
    posWait(controller.updateTableStatus(20, "occupied"));
    QCOMPARE(state.error(), PosAdminController::permissionDeniedText());
    // Nothing may reach the server, not even a reload or a read of the rights.
    QCOMPARE(adminRequestCount(rig), 0);
}

// The segments are "left+width" in percent of a day of 1440 minutes. A slot within one day has one
// segment, and one that passes midnight has a second that starts at 0.
void TestAdminScreens::timeTexts_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("display");
    QTest::addColumn<bool>("overnight");
    QTest::addColumn<QString>("segments");
    // 22:00 is minute 1320, and 1320 / 1440 is 91.67 %. The 120 minutes to midnight make 8.33 %,
    // and so do the two hours of the next day.
    QTest::newRow("overnight") << "22:00" << "02:00" << "10:00 PM – 2:00 AM" << true << "91.67+8.33 0.00+8.33";
    // Equal times mean the whole day and count as overnight: the first segment fills the bar and
    // the second has no width.
    QTest::newRow("full day") << "00:00" << "00:00" << "12:00 AM – 12:00 AM" << true << "0.00+100.00 0.00+0.00";
    QTest::newRow("office hours") << "09:00" << "17:00" << "9:00 AM – 5:00 PM" << false << "37.50+33.33";
    // A single-digit hour and seconds are both read. 9:05 is minute 545, or 37.85 %, and the 205
    // minutes to 12:30 make 14.24 %.
    QTest::newRow("loose forms") << "9:05" << "12:30:00" << "9:05 AM – 12:30 PM" << false << "37.85+14.24";
    // What cannot be read is shown as it was stored, while the bar treats both ends as midnight
    // and so fills the day.
    QTest::newRow("unreadable kept as stored") << "24:00" << "late" << "24:00 – late" << true << "0.00+100.00 0.00+0.00";
    // Minute 1439 leaves one minute of the day, 0.07 %, so the first segment is tiny but not lost.
    QTest::newRow("last minute") << "23:59" << "12:00" << "11:59 PM – 12:00 PM" << true << "99.93+0.07 0.00+50.00";
}

void TestAdminScreens::timeTexts()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, display);
    QFETCH(bool, overnight);
    QFETCH(QString, segments);
    QCOMPARE(admin_time::formatDisplayTime(start) + " – " + admin_time::formatDisplayTime(end), display);
    QCOMPARE(admin_time::isOvernight(start, end), overnight);
    QStringList parts;
    // Rounded to two decimals, so the rows can be compared as text; the number of parts also shows
    // whether there were one or two segments.
    for (const auto &[left, width] : admin_time::scheduleBarSegments(start, end))
        parts << QString::number(left, 'f', 2) + "+" + QString::number(width, 'f', 2);
    QCOMPARE(parts.join(' '), segments);
}

void TestAdminScreens::timeSlotsSearchSummaryAndSave()
{
    Rig rig;
    rig.startSignedIn(manager);
    // Breakfast lists all seven days with 0 at the end, so recognising every day cannot depend on
    // their order. Late is the inactive one, which makes two active out of three.
    const QJsonArray slotList{slot(1, "Breakfast", "07:00", "11:00", true, true, QJsonArray{1, 2, 3, 4, 5, 6, 0}),
                           slot(2, "Lunch", "09:00", "17:00", true, false), slot(3, "Late", "22:00", "02:00", false)};
    rig.server.setReply("GET", p("/menu"), FakeReply::json(200, wrapped(menuJson(slotList))));
    rig.server.setReply("PATCH", p("/menu-time-slots/2"), FakeReply::json(200, wrapped(QJsonObject{{"id", 2}})));
    PosAdminController controller(rig.api.get(), rig.controller.get());

    // Works as a queue: each opening of the editor takes the next answer. One has to be added
    // before each editAsync(), since takeFirst() needs an entry.
    auto edits = std::make_shared<QList<std::optional<AdminTimeSlotsState::SlotEdit>>>();
    AdminTimeSlotsState::Neighbours n;
    n.edit = [edits](QVariantMap) -> QCoro::Task<std::optional<AdminTimeSlotsState::SlotEdit>> {
        co_return edits->takeFirst();
    };
    // Each deletion is refused, so any DELETE on the server would be an error.
    n.confirm = [](PosConfirmRequest) -> QCoro::Task<bool> { co_return false; };
    AdminTimeSlotsState state(&controller, n);
    state.start();
    QTRY_COMPARE(controller.timeSlots().size(), 3);

    QCOMPARE(state.summary(), QStringLiteral("3 slots  ·  2 active  ·  1 live now"));
    const QVariantMap breakfast = state.cards().first().toMap();
    QVERIFY(breakfast.value("everyDay").toBool());
    QVERIFY(breakfast.value("live").toBool());
    // Only Lunch starts or ends at 09:00. The summary changes from totals to "Showing 1 of 3"
    // while a search is active.
    state.setQuery("09:00");
    QCOMPARE(state.cards().size(), 1);
    QCOMPARE(state.summary(), QStringLiteral("Showing 1 of 3"));
    // The search looks at the stored times, so the form shown on the card, "9:00 AM", finds
    // nothing.
    state.setQuery("9:00 AM");
    QCOMPARE(state.emptyKind(), QStringLiteral("nomatch"));
    // Blanks alone count as no search: all the cards return, and so does the summary with the
    // totals.
    state.setQuery("   ");
    QCOMPARE(state.cards().size(), 3);
    QVERIFY(state.summary().startsWith("3 slots"));

    // Days go sorted; a blank name sends nothing; a refused delete sends nothing either.
    rig.server.clear();
    // The name is blank while the times are valid, so the name alone is the reason that nothing is
    // sent.
    edits->append(AdminTimeSlotsState::SlotEdit{"  ", QTime(9, 0), QTime(17, 0), {}, true});
    posWait(state.editAsync(2));
    edits->append(AdminTimeSlotsState::SlotEdit{" Lunch ", QTime(11, 30), QTime(15, 0), {5, 1, 3}, false});
    posWait(state.editAsync(2));
    posWait(state.removeAsync(3));
    const QList<RecordedRequest> sent = rig.server.requestsTo("PATCH", p("/menu-time-slots/2"));
    // Two edits ran but only the second was sent, so first() below is surely that one.
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().body,
             QByteArray(R"({"name":"Lunch","start_time":"11:30","end_time":"15:00","days_of_week":[1,3,5],"is_active":false})"));
    QCOMPARE(rig.requestsTo("DELETE", p("/menu-time-slots/3")), 0);
    // One successful save gives one reload; the blank edit and the refused deletion add none.
    QCOMPARE(rig.requestsTo("GET", p("/menu")), 1);
}

// Stored ranges may come in loose forms. Each row shows what the draft makes of one, always in the
// form HH:MM-HH:MM.
void TestAdminScreens::shiftsReadAndNormalised_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("blanks around the dash") << "9:30 - 17:00" << "09:30-17:00";
    QTest::newRow("overnight kept") << "22:00-02:00" << "22:00-02:00";
    // Only the first two pieces are used; the third neither extends the shift nor makes a second
    // one.
    QTest::newRow("third piece dropped") << "10:00-18:00-20:00" << "10:00-18:00";
    QTest::newRow("midnight end kept") << "22:00-24:00" << "22:00-24:00";
    // 24:00 is accepted as an end, in the row above, but not as a start: there the hour is limited
    // to 23 and the minutes stay.
    QTest::newRow("24:00 as a start is clamped") << "24:00-02:00" << "23:00-02:00";
    // Minutes above 59 are limited to 59 and do not carry into the hour, so 10:75 becomes 10:59
    // and not 11:15.
    QTest::newRow("minutes clamped") << "10:75-11:00" << "10:59-11:00";
    // An end without a time does not make the shift disappear; it gets a usable end, here 09:00.
    QTest::newRow("no time in the end") << "08:00-late" << "08:00-09:00";
}

void TestAdminScreens::shiftsReadAndNormalised()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    // Reads the stored text and writes it out again, so both directions are covered by one
    // comparison.
    QCOMPARE(AdminShiftDraft::fromRange(stored).range(), shown);
}

void TestAdminScreens::bannerTitlesAndColours_data()
{
    QTest::addColumn<QByteArray>("guest");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("colour");
    QTest::newRow("open") << QByteArray(R"({"open":true})") << "Guest ordering is open" << "ready";
    QTest::newRow("paused") << QByteArray(R"({"open":false,"offline_reason":"paused"})") << "Guest ordering is paused"
                            << "cancelled";
    // The title is the same as for a stated pause, but the colour differs: "cancelled" needs the
    // reason "paused", and the mere fact of not accepting orders gives "pending".
    QTest::newRow("not accepting, no reason: paused in amber")
        << QByteArray(R"({"open":false,"accept_online_orders":false})") << "Guest ordering is paused" << "pending";
    QTest::newRow("outside hours") << QByteArray(R"({"open":false,"offline_reason":"outside_hours"})")
                                   << "Outside weekly hours" << "pending";
    // A reason that the code does not know still gets a title of its own, so new words from the
    // server do not leave the banner blank.
    QTest::newRow("other") << QByteArray(R"({"open":false,"offline_reason":"kitchen"})")
                           << "Guest ordering is unavailable" << "pending";
}

void TestAdminScreens::bannerTitlesAndColours()
{
    QFETCH(QByteArray, guest);
    QFETCH(QString, title);
    QFETCH(QString, colour);
    // The state goes through fromJson() as a server reply would, so the reading of missing keys is
    // tested along with the titles.
    const PosGuestOrdering state = PosGuestOrdering::fromJson(QJsonDocument::fromJson(guest).object());
    QCOMPARE(AdminOpeningHoursState::statusTitle(state), title);
    QCOMPARE(AdminOpeningHoursState::bannerStatusOf(state), colour);
}

void TestAdminScreens::hoursLoadEditAndSave()
{
    Rig rig;
    rig.startSignedIn(manager);
    // Covers the forms a day can take: two shifts, one that ends at 24:00, a word instead of a
    // list, and days left out. Both of the latter are read as having no shifts.
    const QJsonObject stored = QJsonDocument::fromJson(R"({
        "accept_online_orders":true,
        "opening_hours":{"enabled":true,"timezone":"UTC","closed_message":"Back soon",
                         "schedule":{"mon":["08:00-12:00","13:00-17:00"],"sat":["22:00-24:00"],"sun":"closed"}},
        "guest_ordering":{"open":false,"offline_reason":"outside_hours","next_opens_label":"tomorrow 8 AM"},
        "timezones":[]})")
                                   .object();
    rig.server.setReply("GET", p("/opening-hours"), FakeReply::json(200, wrapped(stored)));
    // A copy of the stored hours with only the guest state changed, so the banner can change after
    // saving only if the reply to the PUT is used.
    QJsonObject savedReply = stored;
    savedReply["guest_ordering"] = QJsonObject{{"open", true}};
    rig.server.setReply("PUT", p("/opening-hours"), FakeReply::json(200, wrapped(savedReply)));
    auto toasts = std::make_shared<QStringList>();
    AdminOpeningHoursState state(rig.controller.get(), rig.api.get(),
                                 [toasts](QString message, bool) { toasts->append(message); });

    posWait(state.loadAsync());
    QCOMPARE(state.bannerTitle(), QStringLiteral("Outside weekly hours"));
    QCOMPARE(state.bannerDetail(), QStringLiteral("Opens tomorrow 8 AM"));
    // Loading also updates the register's own bootstrap, so the rest of the register sees the same
    // guest state as this page.
    QCOMPARE(rig.controller->bootstrap()->guestOrdering.offlineReason, std::optional<QString>("outside_hours"));
    // The server sent no timezones, so UTC is the one choice offered, while the index stays at -1.
    QCOMPARE(state.timezoneChoices(), QStringList{"UTC"});
    QCOMPARE(state.timezoneIndex(), -1);

    state.copyMondayToWeekdays();
    QCOMPARE(state.shifts("fri").size(), 2);
    // Saturday keeps its own shift, so the copy leaves the weekend alone, and 24:00 is not turned
    // into 00:00.
    QCOMPARE(state.shifts("sat").first().end, QStringLiteral("24:00"));
    // Tuesday has two shifts from the copy. Two of the three additions bring it to the limit of
    // four, and the third does nothing.
    for (int i = 0; i < 3; ++i)
        state.addShift("tue");
    QCOMPARE(state.shifts("tue").size(), 4);
    QVERIFY(!state.dayList().at(1).toMap().value("canAdd").toBool());
    // Taken off from the highest index down, so the second call still hits an added shift and the
    // two copied from Monday remain.
    state.removeShift("tue", 3);
    state.removeShift("tue", 2);
    QVERIFY(state.dayList().at(1).toMap().value("canAdd").toBool());
    // The false selects the start of the shift, and the loose "7:15" is stored as 07:15, as the
    // body below shows.
    state.setShiftTime("wed", 0, false, "7:15");
    // Blanks become an empty text that is still sent, which clears the stored "Back soon"; leaving
    // the key out would not say so.
    state.setClosedMessage("   ");
    state.setWeeklyEnabled(false); // the shifts are still sent

    posWait(state.saveAsync());
    const QList<RecordedRequest> puts = rig.server.requestsTo("PUT", p("/opening-hours"));
    QCOMPARE(puts.size(), 1);
    // All seven days are sent in week order, those without shifts as empty lists. Sunday was the
    // word "closed" and goes back as [].
    QCOMPARE(puts.first().body,
             QByteArray(R"({"accept_online_orders":true,"opening_hours_enabled":false,"opening_hours_timezone":"UTC",)"
                        R"("opening_hours_schedule":{"mon":["08:00-12:00","13:00-17:00"],"tue":["08:00-12:00","13:00-17:00"],)"
                        R"("wed":["07:15-12:00","13:00-17:00"],"thu":["08:00-12:00","13:00-17:00"],)"
                        R"("fri":["08:00-12:00","13:00-17:00"],"sat":["22:00-24:00"],"sun":[]},)"
                        R"("opening_hours_closed_message":""})"));
    QCOMPARE(toasts->last(), QStringLiteral("Hours saved"));
    QCOMPARE(state.bannerTitle(), QStringLiteral("Guest ordering is open"));
    // The reply to the save reaches the register's bootstrap too, just as the first load did.
    QVERIFY(rig.controller->bootstrap()->guestOrdering.open);
}

void TestAdminScreens::hoursSaveNeedsAServerReply()
{
    Rig rig;
    rig.startSignedIn(manager);
    // The first load fails, so the form never receives the stored hours.
    rig.server.setReply("GET", p("/opening-hours"), FakeReply::json(500, QJsonObject{{"message", "Hours are down"}}));
    auto toasts = std::make_shared<QStringList>();
    AdminOpeningHoursState state(rig.controller.get(), rig.api.get(),
                                 [toasts](QString message, bool) { toasts->append(message); });
    QVERIFY(!state.canSave()); // still loading: Save would send the defaults
    posWait(state.loadAsync());
    QCOMPARE(state.errorText(), QStringLiteral("Hours are down"));
    QVERIFY(!state.canSave());
    rig.server.clear();
    // Calls the save directly although canSave() is false. The refusal must lie in saveAsync()
    // itself, or the defaults would overwrite the hours kept on the server.
    posWait(state.saveAsync());
    QCOMPARE(adminRequestCount(rig), 0);

    // A failed save keeps the edits and shows the server's words.
    rig.server.setReply("GET", p("/opening-hours"), FakeReply::json(200, wrapped(QJsonObject{{"timezones", QJsonArray{"Asia/Kolkata", "UTC"}}})));
    // The load now works and only the save is refused, so the failure that follows belongs to the
    // PUT alone.
    rig.server.setReply("PUT", p("/opening-hours"), FakeReply::json(422, QJsonObject{{"message", "Bad hours"}}));
    posWait(state.loadAsync());
    QVERIFY(state.canSave());
    // The reply names no timezone of its own, and index 1 is UTC in the server's list, so UTC is
    // what the form starts from.
    QCOMPARE(state.timezoneIndex(), 1);
    state.addShift("mon");
    posWait(state.saveAsync());
    QCOMPARE(toasts->last(), QStringLiteral("Bad hours"));
    // Monday had no shifts in the reply, so the one found here is the edit; a reload after the
    // failed save would have removed it.
    QCOMPARE(state.shifts("mon").size(), 1);
    // The form can be saved again, so the user may correct the hours and retry without loading the
    // page anew.
    QVERIFY(state.canSave());
}

// Provides main() and the application whose event loop the waits run on. The moc file follows
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestAdminScreens)
#include "tst_admin_screens.moc"
