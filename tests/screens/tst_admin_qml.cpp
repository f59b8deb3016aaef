// The back office's QML: every screen loads without a warning in both
// themes, and the shell, tables and hours answer clicks.
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlContext>
#include <QtTest>

#include "providers/pos_admin_controller.h"
#include "providers/pos_controller_fixture.h"
#include "screens/admin/admin_opening_hours_state.h"
#include "screens/admin/admin_qml_types.h"
#include "screens/admin/admin_shell_state.h"
#include "screens/admin/admin_tables_state.h"
#include "screens/admin/admin_time_slots_state.h"
#include "support/qml_screen_harness.h"
#include "widgets/pos_overlay_presenter.h"

using namespace ctl_fixture;

namespace {

// The prefix has no trailing slash, so each path appended to it starts with one. It is used both
// to set replies and to count requests, which keeps the two on the same route.
const QByteArray admin = "/api/v1/pos/admin";

// A malformed literal does not stop here: fromJson then gives a null document and object() an
// empty one, so a typo in a reply shows up later as missing tables, slots or hours.
QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// These rights open each part of the back office that the tests visit. The "orders" row of the
// register entries needs view_orders, and tests that narrow the rights come back to this list.
const QStringList manager{"access_pos", "manage_tables", "view_tables", "manage_menu", "view_menu",
                          "manage_settings", "view_reports", "view_orders"};

} // namespace

// One rig, one controller and one set of states serve all the tests, built in initTestCase and
// handed to QML as context properties. What a test changes in them is still there for the next
// one, so a test that swaps a server reply or the rights has to put them back, and init() only
// returns the shell to its hub. Qt Test runs the slots in the order they are declared.
class TestAdminQml : public QObject, public QmlScreenHarness
{
    Q_OBJECT

    std::unique_ptr<Rig> rig;
    // Built on raw pointers into the rig, and itself handed as a raw pointer to the states below,
    // so it has to outlive them and the rig has to outlive it.
    std::unique_ptr<PosAdminController> controller;
    std::unique_ptr<AdminShellState> shell;
    std::unique_ptr<AdminTimeSlotsState> slotsState;
    std::unique_ptr<AdminOpeningHoursState> hours;

private slots:
    // Order matters here: the types are registered before any snippet imports them, the replies
    // are set before the loads that ask for them, and the states are filled before QML sees them.
    // A failure here makes Qt Test skip the tests.
    void initTestCase()
    {
        QVERIFY(startQml(this));
        registerAdminQmlTypes();
        // The menu cache belongs to the class, not to an instance, so it is emptied before the
        // controller is built and loadMenu() below starts from nothing.
        PosAdminController::resetMenuCacheForTesting();
        rig = std::make_unique<Rig>();
        rig->startSignedIn(manager);
        // P1 (11) sits in Patio and Bar (20) in no area, so choosing the Patio chip must hide
        // exactly one card. The ids return in object names such as tableCard_11.
        rig->server.setReply("GET", admin + "/tables", FakeReply::json(200, wrapped(parse(R"({
            "table_areas":[{"id":1,"name":"Patio","tables":[{"id":11,"name":"P1","capacity":4,"status":"occupied"}]}],
            "tables_without_area":[{"id":20,"name":"Bar","status":"cleaning"}],
            "tables":[{"id":11,"name":"P1"},{"id":20,"name":"Bar"}]})"))));
        // The first two slots leave out is_active and still count as active; only the third says
        // false. Together with one is_live this gives the summary "3 slots, 2 active, 1 live now".
        // The second slot ends before it starts, which makes it overnight.
        rig->server.setReply("GET", admin + "/menu", FakeReply::json(200, wrapped(parse(R"({"time_slots":[
            {"id":1,"name":"Breakfast","start_time":"07:00","end_time":"11:00","is_live":true},
            {"id":2,"name":"Late night","start_time":"22:00","end_time":"02:00","days_of_week":[5,6]},
            {"id":3,"name":"Old lunch","start_time":"12:00","end_time":"15:00","is_active":false}]})"))));
        // Only Monday has a shift, so a copied weekday can be told from an untouched weekend day.
        // The offline reason and the next opening label feed the two lines of the banner.
        rig->server.setReply("GET", admin + "/opening-hours", FakeReply::json(200, wrapped(parse(R"({
            "accept_online_orders":true,
            "opening_hours":{"enabled":true,"timezone":"Asia/Kolkata","schedule":{"mon":["09:00-17:00"]}},
            "guest_ordering":{"open":false,"offline_reason":"outside_hours","next_opens_label":"9 AM"},
            "timezones":["Asia/Kolkata","UTC"]})"))));
        // From here on the controller and the states are linked by raw pointers, so each object is
        // created after those it is given.
        controller = std::make_unique<PosAdminController>(rig->api.get(), rig->controller.get());
        posWait(controller->loadTables());
        posWait(controller->loadMenu());
        shell = std::make_unique<AdminShellState>(controller.get(), rig->controller.get());
        slotsState = std::make_unique<AdminTimeSlotsState>(controller.get());
        hours = std::make_unique<AdminOpeningHoursState>(rig->controller.get(), rig->api.get());
        posWait(hours->loadAsync());
        // The snippets in the tests name these four properties directly, as in "state:
        // tablesState", so a renamed property breaks them at load time with a QML warning.
        QQmlContext *context = engine->rootContext();
        context->setContextProperty("shellState", shell.get());
        // Taken from the shell rather than built apart, so the tables screen and the C++ calls
        // through tablesStateObject() work on the same state.
        context->setContextProperty("tablesState", shell->tablesStateObject());
        context->setContextProperty("slotsState", slotsState.get());
        context->setContextProperty("hoursState", hours.get());
    }

    void cleanupTestCase()
    {
        // The QML goes first because its bindings still read the states. After it come the states,
        // then the controller they point to, then the rig beneath them all; another order would
        // leave pointers to destroyed objects.
        stopQml();
        hours.reset();
        slotsState.reset();
        shell.reset();
        controller.reset();
        rig.reset();
    }

    // Runs before each test and before each data row, so no row starts with the screen of the one
    // before.
    void init()
    {
        resetScreens();
        // The shell state outlives a screen. Without this, a test that stopped on Tables would
        // make the next AdminShell open there instead of on the hub.
        shell->back();
    }

    void screensLoadClean_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QSize>("size");
        // Each snippet needs both imports: the module holds the registered C++ types, and the
        // resource directory holds the screens themselves.
        const QByteArray head = "import Kovra.Admin\nimport \"qrc:/screens/admin\"\n";
        // Full screens bind to the shared states, while editors and dialogs get their values
        // inline, so they load without an edit having been started.
        const QList<std::pair<const char *, QByteArray>> screens{
            {"shell, two columns", "AdminShell { state: shellState }"},
            {"tables", "AdminTablesScreen { state: tablesState }"},
            {"time slots", "AdminTimeSlotsScreen { state: slotsState }"},
            {"hours", "AdminOpeningHoursScreen { state: hoursState }"},
            {"table editor", "AdminTableEditor { sidePanel: true; editing: true; name: \"P1\"; areaId: 1;"
                             " areas: [{ id: 1, name: \"Patio\" }] }"},
            {"area editor as a sheet", "AdminAreaEditor { sidePanel: false }"},
            {"time slot editor", "AdminTimeSlotEditor { sidePanel: true; start: \"22:00\"; end: \"02:00\"; days: [1, 3] }"},
            {"menu sheet", "AdminMenuSheet {}"},
            {"time picker", "PosTimePickerDialog { hour: 7; minute: 30; title: \"Start\" }"},
        };
        // Each entry makes two rows, so nine entries give eighteen. Theme and width change
        // together: light runs at 1280 wide and dark at 700, which takes each screen through a
        // wide and a narrow layout without four rows apiece.
        for (const auto &[name, body] : screens) {
            QTest::newRow((QByteArray(name) + ", light").constData()) << head + body << QSize(1280, 800);
            QTest::newRow((QByteArray(name) + ", dark").constData()) << head + body << QSize(700, 800);
        }
    }

    void screensLoadClean()
    {
        QFETCH(QByteArray, body);
        QFETCH(QSize, size);
        // The theme is read from the end of the row's name, so a new row must end in "dark" to be
        // shown dark; any other ending runs light.
        const bool dark = QByteArray(QTest::currentDataTag()).endsWith("dark");
        expectCleanLoad(body, size, dark);
    }

    void hubSwitchesSectionsAndBack()
    {
        QQuickItem *view = load("import Kovra.Admin\nimport \"qrc:/screens/admin\"\nAdminShell { state: shellState }",
                                QSize(1280, 800));
        QVERIFY(view);
        // The first lookup polls because the items appear some time after load() returns. Once one
        // tile is there, the plain checks that follow can look at once.
        QTRY_VERIFY(find("hubTile_tables"));
        QVERIFY(find("hubTile_reports"));
        // Two columns at 1280 wide; the end of the test narrows the same view to 700 and expects
        // one, so the grid has to follow a live resize and not just its first size.
        QCOMPARE(find("hubGrid")->property("columns").toInt(), 2);
        QCOMPARE(find("pageSubtitle")->property("text").toString(), QStringLiteral("Spice Route · Branch 9"));
        // The hub is the top of the shell, so there is nothing to go back to; the button shows up
        // only inside a section opened from it.
        QVERIFY(!find("backButton"));

        tap(find("hubTile_tables"));
        QTRY_VERIFY(find("adminTablesScreen"));
        QCOMPARE(find("pageTitle")->property("text").toString(), QStringLiteral("Tables"));
        // The venue line belongs to the hub alone and has to go when a section takes over the
        // title.
        QVERIFY(!find("pageSubtitle"));
        QTRY_VERIFY(find("tableCard_11"));
        tap(find("backButton"));
        QTRY_VERIFY(find("adminHub"));

        // The window and the loaded item are resized separately, since the test sets the item's
        // size itself.
        window->resize(700, 800);
        view->setSize(QSize(700, 800));
        QTRY_COMPARE(find("hubGrid")->property("columns").toInt(), 1);
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    void tablesChipsFilterAndErrorDismisses()
    {
        // Counted before the load, because showing the screen sends a read of its own. Earlier
        // tests have already read this route, so only the difference means anything.
        const int reads = rig->requestsTo("GET", admin + "/tables");
        QQuickItem *view = load("import Kovra.Admin\nimport \"qrc:/screens/admin\"\nAdminTablesScreen { state: tablesState }",
                                QSize(1280, 800));
        QVERIFY(view);
        // The screen's entry shows every area and reads the list again; a chip tapped before it would be undone.
        QTRY_COMPARE(rig->requestsTo("GET", admin + "/tables"), reads + 1);
        // Waits for the reply as well as the request: cards rebuilt by a late reply could vanish
        // under the taps below.
        QTRY_VERIFY(!controller->loadingTables());
        QTRY_VERIFY(find("areaChip_1"));
        QVERIFY(find("tableCard_20"));
        // The tip is looked up as a plain QObject below its chip, not as an item of the scene.
        QObject *statusTip = find("statusChip_20")->findChild<QObject *>("statusTip_20");
        QVERIFY(statusTip);
        QCOMPARE(statusTip->property("text").toString(), QStringLiteral("Status"));
        // Bar belongs to no area, so the Patio chip must take its card away and leave P1; "all"
        // then brings it back.
        tap(find("areaChip_1"));
        QTRY_VERIFY(!find("tableCard_20"));
        QVERIFY(find("tableCard_11"));
        tap(find("areaChip_all"));
        QTRY_VERIFY(find("tableCard_20"));

        // A failed change shows over the foot of the page, moving nothing
        // under the pointer; the close button clears it.
        QTRY_VERIFY(atRest());
        // The position is taken only once the scene is at rest. Measured during an animation, it
        // would differ afterwards even if the banner moved nothing.
        const qreal cardY = find("tableCard_11")->mapToScene(QPointF(0, 0)).y();
        rig->server.setReply("DELETE", admin + "/tables/11", FakeReply::json(500, QJsonObject{{"message", "Table in use"}}));
        // Called on the controller directly, which skips the confirm dialog and leaves the error
        // banner as the one thing that changes on the page.
        posWait(controller->deleteTable(11));
        QTRY_VERIFY(find("tablesInlineError"));
        // A banner that pushed the page down would do so at the next layout, so one frame has to
        // pass before the card's position is compared.
        QVERIFY(nextFrame());
        QCOMPARE(find("tableCard_11")->mapToScene(QPointF(0, 0)).y(), cardY);
        QQuickItem *banner = find("tablesInlineError");
        // The banner's lower edge sits 12 pixels above the foot of the view. For a view 800 high
        // that starts at the top of the window, that is 788.
        QCOMPARE(banner->mapToScene(QPointF(0, banner->height())).y(), view->mapToScene(QPointF(0, view->height())).y() - 12);
        tap(find("dismissError"));
        QTRY_VERIFY(!find("tablesInlineError"));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // The area, table and time slot editors open with their name field taking the keys,
    // and place Cancel and Save alike.
    void editorsTakeKeysAndPlaceButtonsAlike()
    {
        // No screen is loaded, only the overlay host. The editors are opened through the states
        // and appear in the host, so the page that would normally start them plays no part.
        QVERIFY(load("import QtQuick\nPosOverlayHost { }", QSize(1280, 800)));
        auto *tables = qobject_cast<AdminTablesState *>(shell->tablesStateObject());
        QVERIFY(tables);
        // Collects one value per editor, telling whether its footer buttons are stacked; the
        // comparison comes after the loop.
        QList<bool> stacked;
        for (const char *editor : {"area", "table", "time slot"}) {
            // An id of -1 asks for a new entry in all three calls; the second -1 for a table means
            // that no area is chosen.
            if (QByteArray(editor) == "area")
                tables->editArea(-1);
            else if (QByteArray(editor) == "table")
                tables->editTable(-1, -1);
            else
                slotsState->edit(-1);
            QTRY_VERIFY(find("nameField"));
            QQuickItem *field = find("nameField");
            // Nothing taps the field first, so it must take the focus by itself when the editor
            // opens.
            QTRY_COMPARE(window->activeFocusItem(), field);
            // The keys go to the window, not to the field, so the text arrives only if the focus
            // is really there.
            for (char c : QByteArray("Patio 2"))
                QTest::keyClick(window, c);
            QCOMPARE(field->property("text").toString(), QStringLiteral("Patio 2"));
            // Climbs from the field to the nearest ancestor that has a sidePanel property, which
            // is the editor itself. This works for the three editors without knowing their object
            // names.
            QQuickItem *panel = field;
            while (panel && !panel->property("sidePanel").isValid())
                panel = panel->parentItem();
            QVERIFY(panel);
            // Polled because the width may settle only after the panel opens. Each editor has its
            // own: 420 for the area, 440 for the table, 460 for the time slot.
            QTRY_COMPARE(panel->width(), QByteArray(editor) == "area" ? 420.0 : QByteArray(editor) == "table" ? 440.0 : 460.0);
            // Searches the whole window level by level for the footer, known by having both
            // confirmLabel and stacked. A second item with both properties would add an extra
            // entry and fail the size check below.
            QList<QQuickItem *> queue{window->contentItem()};
            while (!queue.isEmpty()) {
                QQuickItem *item = queue.takeFirst();
                if (item->property("confirmLabel").isValid() && item->property("stacked").isValid())
                    stacked << item->property("stacked").toBool();
                queue << item->childItems();
            }
            // Waits for the presenter to be empty and for the field to be gone. Otherwise the next
            // round could find the closing editor's nameField and type into it.
            QMetaObject::invokeMethod(PosOverlayPresenter::instance(), "dismissFrom", Q_ARG(QQuickItem *, field));
            QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 0);
            QTRY_VERIFY(!find("nameField"));
        }
        // The size is checked first, so first() below is not reached with an empty list. Three
        // equal values mean that the count of the first one is also three.
        QCOMPARE(stacked.size(), 3);
        QCOMPARE(stacked.count(stacked.first()), 3);
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // The time slot editor says what a slot from 00:00 to 00:00 means before it is
    // saved, and a blank name keeps the editor open with its reason instead of
    // closing it with nothing saved.
    void timeSlotEditorSaysAllDayAndRefusesABlankName()
    {
        QVERIFY(load("import QtQuick\nPosOverlayHost { }", QSize(1280, 800)));
        slotsState->edit(-1);
        QTRY_VERIFY(find("nameField"));
        QQuickItem *editor = find("nameField");
        // The editor is found by its allDay property, climbing from the name field, so that start
        // and end can be set on it without going through the time picker.
        while (editor && !editor->property("allDay").isValid())
            editor = editor->parentItem();
        QVERIFY(editor);
        QVERIFY(!find("windowHint")); // 09:00 to 17:00
        editor->setProperty("start", "00:00");
        editor->setProperty("end", "00:00");
        QTRY_VERIFY(find("windowHint")->isVisible());
        QCOMPARE(find("windowHint")->property("text").toString(),
                 QStringLiteral("Start and end are the same: this slot runs all day (24 hours)"));
        // Start and end change one after the other, so for a moment the slot runs from 22:00 to
        // 00:00. The text is compared after both are set: 02:00 lies before 22:00, hence the next
        // day.
        editor->setProperty("start", "22:00");
        editor->setProperty("end", "02:00");
        QTRY_VERIFY(find("windowHint"));
        QCOMPARE(find("windowHint")->property("text").toString(), QStringLiteral("Ends next day (overnight)"));

        QVERIFY(!find("nameError"));
        // Taps wait for the panel to finish sliding in.
        const auto inWindow = [&](const char *name) {
            // True once the centre of the item lies inside the window. An item that does not exist
            // yet gives false, so the check can be polled from the moment the panel opens.
            QQuickItem *item = find(name);
            return item && QRectF(QPointF(), window->size()).contains(item->mapToScene(QPointF(item->width(), item->height()) / 2));
        };
        QTRY_VERIFY(inWindow("footerConfirm"));
        tap(find("footerConfirm"));
        QTRY_VERIFY(find("nameError"));
        QCOMPARE(find("nameError")->property("text").toString(), QStringLiteral("Enter a name"));
        QCOMPARE(PosOverlayPresenter::instance()->count(), 1); // still open
        QTRY_VERIFY(inWindow("nameField"));
        tap(find("nameField"));
        // One letter is enough to clear the error, and it must be gone at once: this check does
        // not poll.
        QTest::keyClick(window, 'L');
        QVERIFY(!find("nameError"));
        QMetaObject::invokeMethod(PosOverlayPresenter::instance(), "dismissFrom", Q_ARG(QQuickItem *, editor));
        QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 0);
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // A card's Edit in an area's section opens the editor on that area even
    // when the server lists the table there without its area id (saving with
    // "No area" would take it out of the area), keeps an area id beyond 32
    // bits exact, and shows the server's area names as typed, never as markup.
    void tableMenuEditKeepsTheSectionsAreaAndShowsNamesPlain()
    {
        // The id is 2^32 + 1, so cut to 32 bits it would become 1, which looks like a valid area.
        // The table carries no table_area_id, so its area can come only from the section it is
        // listed in, and the name holds tags to show whether they are interpreted.
        rig->server.setReply("GET", admin + "/tables", FakeReply::json(200, wrapped(parse(R"({
            "table_areas":[{"id":4294967297,"name":"<i>Patio</i>","tables":[{"id":11,"name":"P1","status":"occupied"}]}],
            "tables":[{"id":11,"name":"P1"}]})"))));
        const int reads = rig->requestsTo("GET", admin + "/tables");
        // The screen and the overlay host lie side by side in one item, because the test starts at
        // a card's menu and goes on in the editor that opens over it.
        QVERIFY(load("import QtQuick\nimport Kovra.Admin\nimport \"qrc:/screens/admin\"\n"
                     "Item { AdminTablesScreen { anchors.fill: parent; state: tablesState }"
                     " PosOverlayHost { anchors.fill: parent } }",
                     QSize(1280, 800)));
        QTRY_COMPARE(rig->requestsTo("GET", admin + "/tables"), reads + 1);
        QTRY_VERIFY(!controller->loadingTables());
        QTRY_VERIFY(find("tableMenu_11"));
        tap(find("tableMenu_11"));
        QTRY_VERIFY(find("tableMenuEdit_11"));
        tap(find("tableMenuEdit_11"));
        QTRY_VERIFY(find("areaBox"));
        QQuickItem *areaBox = find("areaBox");
        // The area is entry 1 of the box, the same row that is opened below as areaChoice_1. Any
        // other index would mean that the editor did not take the section's area.
        QTRY_COMPARE(areaBox->property("currentIndex").toInt(), 1);

        // The right edge of the box must be inside the window before it is tapped; while the panel
        // slides in, the tap would miss.
        QTRY_VERIFY(areaBox->mapToScene(QPointF(areaBox->width(), 0)).x() <= window->width());
        tap(areaBox);
        QTRY_VERIFY(find("areaChoice_1"));
        auto *label = find("areaChoice_1")->property("contentItem").value<QQuickItem *>();
        QVERIFY(label);
        QCOMPARE(label->property("text").toString(), QStringLiteral("<i>Patio</i>"));
        QCOMPARE(label->property("textFormat").toInt(), 0); // Text.PlainText
        // Escape has to close the list alone. The editor must stay open, since its confirm button
        // is pressed next.
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!find("areaChoice_1"));

        rig->server.setReply("PATCH", admin + "/tables/11", FakeReply::json(200, wrapped(QJsonObject{{"id", 11}})));
        tap(find("footerConfirm"));
        QTRY_COMPARE(rig->requestsTo("PATCH", admin + "/tables/11"), 1);
        // The whole body is compared as text. The area id comes back with all its digits, and
        // capacity is null because the server's table had none.
        QCOMPARE(rig->server.requestsTo("PATCH", admin + "/tables/11").first().body,
                 QByteArray(R"({"name":"P1","capacity":null,"table_area_id":4294967297,"status":"occupied"})"));
        QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 0);
        // The change must be finished before the reply is swapped, or its own read of the tables
        // could still be under way.
        QTRY_VERIFY(!controller->mutating());
        // Puts back the tables from initTestCase and loads them into the shared controller, so
        // later tests do not meet the area with the large id.
        rig->server.setReply("GET", admin + "/tables", FakeReply::json(200, wrapped(parse(R"({
            "table_areas":[{"id":1,"name":"Patio","tables":[{"id":11,"name":"P1","capacity":4,"status":"occupied"}]}],
            "tables_without_area":[{"id":20,"name":"Bar","status":"cleaning"}],
            "tables":[{"id":11,"name":"P1"},{"id":20,"name":"Bar"}]})"))));
        posWait(controller->loadTables());
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // The register's entries to the back office: the rights are read again
    // before the shell opens and after it closes; without the rights for the
    // asked part nothing opens and nothing is said.
    void registerEntriesRefreshAndRefuseQuietly_data()
    {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<int>("section"); // an AdminShellSection; -1: the menu sheet
        QTest::addColumn<QString>("opens"); // empty: refused
        QTest::addColumn<QString>("shownSection");
        // Counts the bootstrap reads made up to the moment something opens or is refused. The
        // shell reads the rights first, even when it then refuses; the menu sheet goes by the
        // rights already held.
        QTest::addColumn<int>("readsBefore");
        // Enough to enter the back office but not for menu or orders, so these rows show the
        // refusal of a single part, unlike the row with access_pos alone.
        const QStringList tablesOnly{"access_pos", "view_tables"};
        const int sheet = -1;
        QTest::newRow("hub") << manager << int(AdminShellSection::hub) << "adminShell" << "hub" << 1;
        QTest::newRow("menu") << manager << int(AdminShellSection::menu) << "adminShell" << "menu" << 1;
        QTest::newRow("orders") << manager << int(AdminShellSection::orders) << "adminShell" << "orders" << 1;
        QTest::newRow("menu sheet") << manager << sheet << "adminMenuSheet" << "" << 0;
        QTest::newRow("no back-office right") << QStringList{"access_pos"} << int(AdminShellSection::hub) << ""
                                              << "" << 1;
        QTest::newRow("menu without menu rights") << tablesOnly << int(AdminShellSection::menu) << "" << "" << 1;
        QTest::newRow("orders without order rights") << tablesOnly << int(AdminShellSection::orders) << "" << ""
                                                     << 1;
        QTest::newRow("menu sheet without menu rights") << tablesOnly << sheet << "" << "" << 0;
    }

    void registerEntriesRefreshAndRefuseQuietly()
    {
        QFETCH(QStringList, permissions);
        QFETCH(int, section);
        QFETCH(QString, opens);
        QFETCH(QString, shownSection);
        QFETCH(int, readsBefore);
        // The row's rights are loaded into the register before the entry is called. The menu sheet
        // reads nothing beforehand, so it would otherwise judge by the previous row's rights.
        rig->answerBootstrap(bootstrapJson(permissions));
        posWait(rig->controller->refreshBootstrap());
        QVERIFY(load("import QtQuick\nPosOverlayHost { }", QSize(1280, 800)));
        // Taken after the refresh above, so that read is not counted as the entry's.
        const int before = rig->requestsTo("GET", bootstrapPath);
        // The task is kept rather than awaited here, since an entry that opens something finishes
        // only after its overlay closes; waiting now would never end.
        QCoro::Task<void> entry = section < 0
            ? openPosAdminMenuSheet(rig->controller.get(), rig->api.get())
            : openPosAdminShell(rig->controller.get(), rig->api.get(), AdminShellSection(section));
        // A refused entry ends by itself. No overlay may be left, and there is no read after
        // closing because nothing was open.
        if (opens.isEmpty()) {
            posWait(std::move(entry));
            QCOMPARE(PosOverlayPresenter::instance()->count(), 0);
            QCOMPARE(rig->requestsTo("GET", bootstrapPath), before + readsBefore);
        } else {
            QTRY_VERIFY(find(opens));
            QCOMPARE(rig->requestsTo("GET", bootstrapPath), before + readsBefore);
            if (!shownSection.isEmpty())
                QCOMPARE(find(opens)->property("section").toString(), shownSection);
            QMetaObject::invokeMethod(PosOverlayPresenter::instance(), "dismissFrom", Q_ARG(QQuickItem *, find(opens)));
            posWait(std::move(entry));
            // One more read follows the closing. For the hub the count goes from before + 1 to
            // before + 2, for the menu sheet from before + 0 to before + 1.
            QCOMPARE(rig->requestsTo("GET", bootstrapPath), before + readsBefore + 1);
        }
        // The register is shared, so the full rights come back before the next row or test.
        rig->answerBootstrap(bootstrapJson(manager));
        posWait(rig->controller->refreshBootstrap());
        QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 0);
    }

    // Pages opened from the hub carry no back arrow; their close button
    // returns to the shell, which stays open on the hub.
    void hubPagesReturnToTheShell()
    {
        QVERIFY(load("import QtQuick\nPosOverlayHost { }", QSize(1280, 800)));
        // Held until the end of the test: the shell stays open while its pages come and go, and
        // the task ends with the shell.
        QCoro::Task<void> entry = openPosAdminShell(rig->controller.get(), rig->api.get(), AdminShellSection::hub);
        QTRY_VERIFY(find("hubTile_time_slots"));
        for (const char *tile : {"hubTile_time_slots", "hubTile_hours", "hubTile_modifiers"}) {
            tap(find(tile));
            // Two overlays, the shell and the page above it, so the page did not replace the
            // shell.
            QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 2);
            QQuickItem *page = nullptr;
            // The loop tries the three screen names instead of pairing them with the tiles. Both
            // button lookups are limited to the screen found, so a button of the shell beneath
            // cannot be mistaken for the page's.
            for (const char *name : {"adminTimeSlotsScreen", "adminOpeningHoursScreen", "adminModifiersScreen"}) {
                if (QQuickItem *screen = find(name)) {
                    // The arrow may be absent or merely hidden; both count as not shown.
                    QVERIFY2(!find("backButton", screen) || !find("backButton", screen)->isVisible(), name);
                    page = find("closeButton", screen);
                }
            }
            // Still null when no page was found or when the page has no close button; the tile's
            // name then tells which round failed.
            QVERIFY2(page, tile);
            tap(page);
            QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 1);
            QVERIFY(find("adminShell"));
            QCOMPARE(find("adminShell")->property("section").toString(), QStringLiteral("hub"));
        }
        // Closing the shell lets the entry run to its end; only then can the wait below return.
        QMetaObject::invokeMethod(PosOverlayPresenter::instance(), "dismissFrom", Q_ARG(QQuickItem *, find("adminShell")));
        posWait(std::move(entry));
        QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 0);
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    void timeSlotCardsShowLiveInactiveAndOvernight()
    {
        QQuickItem *view = load("import Kovra.Admin\nimport \"qrc:/screens/admin\"\nAdminTimeSlotsScreen { state: slotsState }",
                                QSize(1280, 800));
        QVERIFY(view);
        QTRY_VERIFY(find("slotCard_2"));
        QCOMPARE(find("slotSummary")->property("text").toString(), QStringLiteral("3 slots  ·  2 active  ·  1 live now"));
        // Looked up inside card 2, since the name slotWindow is not tied to an id as the card's
        // own name is.
        QVERIFY(find("slotCard_2")->findChild<QQuickItem *>("slotWindow")->property("text").toString().contains("overnight"));
        QVERIFY(find("livePill"));
        QVERIFY(find("newSlotButton"));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    void hoursFormCopiesMondayOnClick()
    {
        // The screen loads the hours itself once it is shown.
        const int before = rig->requestsTo("GET", admin + "/opening-hours");
        QQuickItem *view = load(
            "import Kovra.Admin\nimport \"qrc:/screens/admin\"\nAdminOpeningHoursScreen { state: hoursState }",
            QSize(1280, 900));
        QVERIFY(view);
        QTRY_COMPARE(rig->requestsTo("GET", admin + "/opening-hours"), before + 1);
        // The tap has to wait for the reply, because hours arriving later would overwrite the
        // copied shifts.
        QTRY_VERIFY(!hours->loading());
        QTRY_VERIFY(find("hoursForm"));
        QCOMPARE(find("bannerTitle")->property("text").toString(), QStringLiteral("Outside weekly hours"));
        QCOMPARE(find("bannerDetail")->property("text").toString(), QStringLiteral("Opens 9 AM"));
        tap(find("copyWeekdays"));
        // Thursday receives Monday's single shift and Saturday stays empty, so the copy stops at
        // the weekdays. Nothing is saved; the change stays in the shared hours state.
        QTRY_COMPARE(hours->shifts("thu").size(), 1);
        QVERIFY(hours->shifts("sat").isEmpty());
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }
};

// Supplies main() with the application object. The moc file is included below because the Q_OBJECT
// class is declared in this source file and not in a header.
QTEST_MAIN(TestAdminQml)
#include "tst_admin_qml.moc"
