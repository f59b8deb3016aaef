// The waiter screens' QML offscreen: every file loads without a warning in
// both themes, the router shows the waiter shell, and the shell's tabs,
// table tiles and order cards take taps over the real controller.
#include <QJsonArray>
#include <QQmlContext>
#include <QPointer>
#include <QQuickItem>
#include <QTest>

#include "app/brevano_pos_app.h"
#include "app/pos_root_router.h"
#include "providers/cart_quick_pay_settings.h"
#include "providers/pos_controller_sale_helpers.h"
#include "screens/cart/pos_row_model.h"
#include "services/pos_work_mode_storage.h"
#include "support/qml_screen_harness.h"
#include "widgets/pos_overlay_presenter.h"
#include "support/toast_recorder.h"

using namespace std::chrono_literals;
using namespace sale_fixture;

namespace {

// Kept as a QByteArray so that adding a path to it gives the same key both for setReply() and for
// requestsTo(); the two must match exactly for a count to see the request.
const QByteArray posBase = "/api/v1/pos";

// The one order on the shared floor: table 2, two lines on two kitchen tickets, ticket 40 ready
// and ticket 41 still preparing. Tests find its parts by these ids (waiterOrderCard_9,
// serveTicket_40), so changing an id here breaks them. Every call builds a new object, which lets
// a test alter its own copy, and item_count 3 is the sum of the quantities 2 and 1.
QJsonObject floorOrder()
{
    // created_at is worked out at the call, ten minutes back, so the order's age stays much the
    // same whenever the tests run.
    return QJsonObject{
        {"id", 9}, {"table_id", 2}, {"table_name", "T2"}, {"order_number", "A-9"}, {"token", "17"},
        {"status", "preparing"}, {"total", 24}, {"item_count", 3}, {"captain_name", "Asha"},
        {"created_at", QDateTime::currentDateTime().addSecs(-600).toString(Qt::ISODate)},
        {"items", QJsonArray{QJsonObject{{"id", 1}, {"name", "Naan"}, {"quantity", 2}, {"kitchen_status", "ready"},
                                         {"kitchen_ticket_id", 40}, {"kot_round", 1}},
                             QJsonObject{{"id", 2}, {"name", "Dal"}, {"quantity", 1}, {"kitchen_status", "preparing"},
                                         {"kitchen_ticket_id", 41}, {"kot_round", 2}, {"kitchen_station_name", "Tandoor"}}}}};
}

} // namespace

// All test functions share one engine, one rig and one signed-in controller, built in
// initTestCase(); only the screens are reset between them. A test that changes a server reply, the
// rights, the theme or the connection therefore has to put it back, mostly through a scope guard,
// because a failed QVERIFY returns from the function at once.
class TestWaiterQml : public QObject, public QmlScreenHarness
{
    Q_OBJECT

private:
    // Held by pointer so that it can be made after the engine and destroyed at a chosen moment,
    // after the QML that uses its controller is gone.
    std::unique_ptr<Rig> rig;
    // Owned by the test object through its QObject parent, so nothing here deletes it.
    PosRootRouter *router = nullptr;
    ToastRecorder toasts;
    // The QML context gets only this object's address, so it has to be a member that lasts through
    // all the tests and not a local of initTestCase().
    CartQuickPaySettings quickPay;

private slots:
    // The order matters: the engine has to exist before the shell is published to it, the replies
    // have to be set before the controller signs in and fetches, and the controller has to exist
    // before its pointer goes into the QML context.
    void initTestCase()
    {
        QVERIFY(startQml(this));
        router = new PosRootRouter(this);
        BrevanoPosApp::publishShell(*engine, router);
        rig = std::make_unique<Rig>();
        // Written before rig->make() creates the controller, so the waiter mode is already in
        // storage whenever the controller comes to read it.
        PosWorkModeStorage::write(9, PosWorkMode::waiter);
        // One table for each case the tests need: T1 is free, T2 is occupied and has the floor
        // order, and Bar 1 is being cleaned and belongs to no area. T1 and T2 share area 5, so
        // freeing both can empty that area.
        const QJsonArray tables{QJsonObject{{"id", 1}, {"name", "T1"}, {"status", "available"}, {"capacity", 4}, {"table_area_id", 5}},
                                QJsonObject{{"id", 2}, {"name", "T2"}, {"status", "occupied"}, {"table_area_id", 5}},
                                QJsonObject{{"id", 3}, {"name", "Bar 1"}, {"status", "cleaning"}}};
        rig->server.setReply("GET", posBase + "/tables",
                             FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"tables", tables},
                                 {"table_areas", QJsonArray{QJsonObject{{"id", 5}, {"name", "Main hall"}}}}}}}));
        rig->server.setReply("GET", posBase + "/floor-orders",
                             FakeReply::json(200, QJsonObject{{"orders", QJsonArray{floorOrder()}}}));
        // The number in this reply is what shellClickThrough() expects to read in the toast.
        rig->server.setReply("POST", posBase + "/orders/9/mark-served",
                             FakeReply::json(200, QJsonObject{{"marked", 2}}));
        rig->server.setReply("POST", posBase + "/orders/send-to-kitchen",
                             FakeReply::json(201, QJsonObject{{"order", QJsonObject{{"id", 30}, {"order_number", "A-30"}}}}));
        rig->server.setReply("POST", posBase + "/orders/park",
                             FakeReply::json(201, QJsonObject{{"order", QJsonObject{{"id", 31}, {"order_number", "A-31"},
                                                                                    {"status", "held"}}}}));
        rig->connectivity->updateServerUrl(rig->server.url());
        rig->goOnline();
        // With each of these polls an hour apart, none comes due during a normal run. The floor
        // then changes only when a test calls refreshWaiterFloor() or acts on the screen, which
        // keeps request counts and card positions predictable.
        PosControllerTimings t = saleTimings();
        t.waiterPoll = 1h;
        t.newOrderPoll = 1h;
        t.registerAlertPoll = 1h;
        t.revisionPoll = 1h;
        rig->make(t);
        // These rights leave out manage_settings on purpose: profileOpensPrinterSetup() first
        // checks that the printer tile is absent and then grants the right.
        signInWithMenu(*rig, {"access_pos", "access_pos_captain"});
        // Waits for the floor, so the first screen loaded already finds tables and the order in
        // the controller.
        posWait(rig->controller->refreshWaiterFloor());
        engine->rootContext()->setContextProperty(QStringLiteral("PosController"), rig->controller.get());
        // A snapshot taken once, as a plain map, for QML snippets that write "order: floorOrder".
        // Later changes to the server's reply don't reach it.
        engine->rootContext()->setContextProperty(QStringLiteral("floorOrder"), floorOrder().toVariantMap());
        engine->rootContext()->setContextProperty(QStringLiteral("CartQuickPaySettings"), &quickPay);
    }
    void cleanupTestCase()
    {
        // The QML goes first, because its context holds a bare pointer to the controller that the
        // rig owns. Destroying the rig first would leave live bindings pointing at a dead object.
        stopQml();
        rig.reset();
    }
    // Qt Test calls init() and cleanup() around every test function and every data row, so each
    // row starts without the screens of the one before, even when that one stopped at a failed
    // check.
    void init() { resetScreens(); }
    void cleanup() { resetScreens(); }

    void loadsWithoutWarnings_data()
    {
        // The Kovra.Waiter import and the directory import go before each snippet, so a row needs
        // to name only the component and the properties it sets.
        const QByteArray head = "import Kovra.Waiter\nimport \"qrc:/screens/waiter\"\n";
        // Each row is a QML snippet and the window size to load it in. Components whose layout
        // depends on width appear at a phone size and a wide size, and the dialogs get sample
        // values so that their bindings have something to show.
        addCleanLoadRows({
            {head + "WaiterShell {}", QSize(390, 844)},
            {head + "WaiterShell {}", QSize(1280, 800)},
            {head + "WaiterTablesScreen {}", QSize(390, 844)},
            {head + "WaiterOrdersScreen {}", QSize(390, 844)},
            {head + "WaiterProfileScreen {}", QSize(390, 844)},
            {head + "WaiterOrderScreen {}", QSize(1280, 800)},
            {head + "WaiterOrderScreen {}", QSize(390, 844)},
            {head + "TableActionsSheet { status: \"billing\"; order: floorOrder; capacity: 4; tableName: \"T2\" }", QSize(390, 844)},
            {head + "TableActionsSheet { sidePanel: true; status: \"available\"; tableName: \"T1\" }", QSize(960, 800)},
            {head + "OpenTableDialog { tableName: \"T1\" }", QSize(390, 844)},
            {head + "BillPreviewDialog { order: floorOrder; tableId: 2; tableName: \"T2\" }", QSize(390, 844)},
            {head + "BillPreviewDialog { tableId: 1; tableName: \"T1\" }", QSize(390, 844)},
            {head + "KotSentDialog { orderNumber: \"A-9\"; tableLabel: \"T2\"; token: \"17\" }", QSize(390, 844)},
            {head + "OrderPreviewScreen { preview: ({ heading: \"T1 · dine in\", notes: \"\", items: [{ quantity: \"2×\", "
                    "name: \"Naan\", modifiers: \"\", notes: \"\", amount: \"$4.00\" }], totals: [{ label: \"Subtotal\", "
                    "value: \"$4.00\" }, { label: \"Tax\", value: \"$0.20\" }], total: \"$4.20\" }) }", QSize(390, 844)},
            {head + "WaiterOrderCard { width: 360; card: ({ title: \"T2\", rows: [] }) }", QSize(390, 400)},
        });
    }
    void loadsWithoutWarnings() { runCleanLoadRow(); }

    // At 1366 px the Orders and Profile tabs stand centred, as Tables does.
    void wideTabsAreCentred_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QString>("column");
        const QByteArray head = "import Kovra.Waiter\nimport \"qrc:/screens/waiter\"\n";
        QTest::newRow("orders") << head + "WaiterOrdersScreen {}" << "ordersColumn";
        QTest::newRow("profile") << head + "WaiterProfileScreen {}" << "profileColumn";
    }
    // The column's left edge has to equal half of the space left over: a column 900 px wide in the
    // 1366 px window starts at (1366 - 900) / 2 = 233. Both sides are rounded, so a half pixel
    // doesn't fail the test.
    void wideTabsAreCentred()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QString, column);
        QQuickItem *screen = load(qml, QSize(1366, 768));
        QVERIFY(screen);
        QQuickItem *content = find(column, screen);
        QVERIFY(content);
        // Without this limit a column that fills the window would pass as centred, since its left
        // edge and its leftover space would both be 0.
        QVERIFY(content->width() < 1000);
        const qreal left = content->mapToItem(screen, QPointF()).x();
        QCOMPARE(qRound(left), qRound((1366 - content->width()) / 2));
    }

    // Seating guests at a free table: the header is green in both themes, not
    // the brand's blue that dark mode gives other dialogs; the selected quick
    // pick is tinted, with no check mark.
    void openTableHeaderIsGreenInBothThemes()
    {
        for (const bool dark : {false, true}) {
            PosTheme::setBrightness(dark ? PosBrightness::dark : PosBrightness::light);
            QQuickItem *dialog = load("import \"qrc:/screens/waiter\"\nOpenTableDialog { tableName: \"T1\" }", QSize(390, 844));
            QVERIFY(dialog);
            QQuickItem *header = find(QStringLiteral("dialogHeader"), dialog);
            QVERIFY(header);
            const PosGradient fill = header->property("gradient").value<PosGradient>();
            QVERIFY(!fill.colors.isEmpty());
            for (const QColor &stop : fill.colors) {
                // The check is on hue alone, so the two themes may use different shades. On Qt's
                // scale pure green is 120 and pure blue 240, so 140 to 175 is green leaning to
                // teal. A grey stop has hue -1 and fails as well.
                const QColor hsv = stop.toHsv();
                QVERIFY2(hsv.hsvHue() >= 140 && hsv.hsvHue() <= 175, qPrintable(stop.name() + (dark ? " dark" : " light")));
            }
            // Nothing has been tapped yet, so this also checks that the dialog opens with two
            // guests already picked.
            QQuickItem *two = find(QStringLiteral("guestPick_2"), dialog);
            QVERIFY(two && two->property("selected").toBool());
            // find() skips hidden items, so the mark is looked up among all child items.
            QQuickItem *check = nullptr;
            // Walks the chip's item tree level by level, taking an item from the front and adding
            // its children at the back. It ends at the first match or when the tree runs out;
            // check then stays null and the test fails, so the mark has to exist and be hidden.
            for (QList<QQuickItem *> queue = two->childItems(); !queue.isEmpty() && !check;) {
                QQuickItem *item = queue.takeFirst();
                if (item->objectName() == u"choiceChipCheck")
                    check = item;
                queue << item->childItems();
            }
            QVERIFY(check && !check->isVisible());
        }
    }

    void routerShowsTheWaiterShell()
    {
        PosRouterInput input;
        input.phase = PosAppPhase::ready;
        input.workMode = PosWorkMode::waiter;
        input.canUseCaptain = true;
        // Set before the view is loaded, so the view's first evaluation already sees a ready
        // waiter who may use the captain functions.
        router->setInput(input);
        QVERIFY(load("import \"qrc:/app\"\nPosRootRouterView {}", QSize(390, 844)));
        QTRY_VERIFY(find(QStringLiteral("waiterShell")));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // Tabs switch, the Orders badge counts the floor, and a card's serve
    // button marks its ticket served.
    void shellClickThrough()
    {
        // Tabs are found by index: the shell opens on the tables, 1 is the orders, 2 the alerts
        // and 3 the profile. Reordering the tabs means changing the names used below.
        QQuickItem *shell = load("import \"qrc:/screens/waiter\"\nWaiterShell {}", QSize(390, 844));
        QVERIFY(shell);
        QTRY_VERIFY(find(QStringLiteral("tableTile_1")));
        QVERIFY(find(QStringLiteral("waiterTabBadge_1")));
        tap(find(QStringLiteral("waiterStatusChip_available")));
        // T2 is occupied, so the Available filter has to drop it, while T1, the free table, stays.
        // The wait is on the tile that goes; once it has gone, the one that stays can be checked
        // directly.
        QTRY_VERIFY(!find(QStringLiteral("tableTile_2")));
        QVERIFY(find(QStringLiteral("tableTile_1")));

        tap(find(QStringLiteral("waiterTab_1")));
        QTRY_VERIFY(find(QStringLiteral("waiterOrderCard_9")));
        // The button is named after the kitchen ticket, not the order: 40 is the ticket whose line
        // is ready.
        tap(find(QStringLiteral("serveTicket_40")));
        // Expects exactly one request, so a tap that posts twice fails here. A new test that marks
        // order 9 as served on the same rig would have to be allowed for in this number.
        QTRY_COMPARE(rig->server.requestsTo("POST", posBase + "/orders/9/mark-served").size(), qsizetype(1));
        // The 2 agrees with "marked" in the canned reply and also with the quantity on ticket 40,
        // so change the fixture and this text together.
        QTRY_COMPARE(toasts.last(), QStringLiteral("Marked 2 ready as served"));

        // On a loaded machine the first tap right after the serve is at times
        // not taken (nothing covers the tab); what is tested here is that the
        // tabs switch, so a lost tap is tried once more.
        tap(find(QStringLiteral("waiterTab_2")));
        // qWaitFor() returns false once 3 seconds pass without the screen, and only then is the
        // tab tapped again. The check after it still fails if the second tap doesn't open the
        // screen.
        if (!QTest::qWaitFor([&] { return find(QStringLiteral("waiterAlertsScreen")) != nullptr; }, 3000))
            tap(find(QStringLiteral("waiterTab_2")));
        QTRY_VERIFY(find(QStringLiteral("waiterAlertsScreen")));
        tap(find(QStringLiteral("waiterTab_3")));
        QTRY_VERIFY(find(QStringLiteral("profileSignOut")));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // Printer setup is reached from the waiter's Profile, as from the
    // register's Settings.
    void profileOpensPrinterSetup()
    {
        // The overlay host is loaded first, since the profile screen loaded next has no place of
        // its own to show the setup that the tile opens.
        QVERIFY(load("import QtQuick\nPosOverlayHost { }", QSize(1280, 800)));
        QVERIFY(load("import \"qrc:/screens/waiter\"\nWaiterProfileScreen {}", QSize(1280, 800)));
        QTRY_VERIFY(find(QStringLiteral("profileTile_language")));
        QVERIFY(!find(QStringLiteral("profileTile_printer"))); // as in the register: not for this waiter
        const QStringList waiter{"access_pos", "access_pos_captain"};
        // Sets both answers that carry rights, the profile and the bootstrap, before the refresh,
        // so the two agree when the controller reads them again.
        const auto grant = [this](const QStringList &rights) {
            rig->answerMe(profileJson(rights, true));
            rig->answerBootstrap(menuBootstrap(rights));
            posWait(rig->controller->refreshBootstrap());
        };
        // Set up before the extra right is granted, so a check that fails further down still
        // returns the shared controller to the plain waiter's rights.
        const auto restore = qScopeGuard([grant, waiter] { grant(waiter); });
        grant(waiter + QStringList{"manage_settings"});
        QTRY_VERIFY(find(QStringLiteral("profileTile_printer")));
        PosOverlayPresenter *overlays = PosOverlayPresenter::instance();
        QCOMPARE(overlays->count(), 0);
        // The tiles are made anew while the refreshed rights arrive: tap the
        // one shown now, scrolled into view (the last tiles lie below the edge).
        const auto tapPrinter = [this, overlays]() {
            // Looked up again on each try, because a pointer kept from an earlier try could belong
            // to a tile that has since been replaced. A missing or unreachable tile returns false,
            // which makes the caller try again.
            QQuickItem *printer = find(QStringLiteral("profileTile_printer"));
            if (!printer || !reachableByScrolling(printer))
                return false;
            tap(printer);
            return QTest::qWaitFor([&] { return overlays->count() >= 1; }, 200);
        };
        // The macro calls tapPrinter() until it returns true or 15 seconds pass, so more than one
        // tap may land. That is why the lambda accepts one or more overlays and the loop below
        // closes however many there are.
        QTRY_VERIFY_WITH_TIMEOUT(tapPrinter(), 15000);
        // Closes the surface in row 0 and waits for the count to fall before reading row 0 again.
        // Without the wait, the next round could ask for the same surface while it is still
        // closing.
        while (overlays->count() > 0) {
            const int shown = overlays->count();
            overlays->dismiss(overlays->data(overlays->index(0), PosOverlayPresenter::SurfaceIdRole).toInt());
            QTRY_VERIFY(overlays->count() < shown);
        }
    }

    // The new-order banner lies over the tab content, clear of the tab bar,
    // and never over order entry.
    void newOrderBannerOverTheTabsOnly()
    {
        QQuickItem *shell = load("import \"qrc:/screens/waiter\"\nWaiterShell {}", QSize(390, 844));
        QVERIFY(shell);
        // Uses findChild() because find() skips hidden items, and the host may be hidden at a
        // moment when it has no banner to show.
        auto *host = shell->findChild<QQuickItem *>(QStringLiteral("newOrderAlertBannerHost"));
        QVERIFY(host);
        QVERIFY(host->property("active").toBool());
        QQuickItem *nav = find(QStringLiteral("waiterNavBar"));
        QVERIFY(nav);
        // Compares the host's bottom edge with the bar's top edge in scene coordinates, as the two
        // items have different parents. The half pixel allows for fractional layout positions.
        QVERIFY(host->mapToScene(QPointF(0, host->height())).y() <= nav->mapToScene(QPointF(0, 0)).y() + 0.5);
        // Called by name, since the shell object is known here only as a QObject. The result isn't
        // read: if the call did nothing, "active" would stay true and the next check would time
        // out.
        QMetaObject::invokeMethod(shell->property("shell").value<QObject *>(), "openOrderEntry");
        QTRY_VERIFY(!host->property("active").toBool());
        QVERIFY(!host->isVisible());
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // A floor refresh that changes an order updates its card and the tables
    // in place: the same delegates, so nothing jumps or loses its state.
    void refreshKeepsTheDelegates()
    {
        // Both screens stand side by side in one scene, so a single floor refresh reaches the
        // order card and the table section together.
        QVERIFY(load("import \"qrc:/screens/waiter\"\nItem { WaiterOrdersScreen { width: 390; height: 844 }\n"
                     "WaiterTablesScreen { x: 400; width: 390; height: 844 } }",
                     QSize(800, 844)));
        QTRY_VERIFY(find(QStringLiteral("waiterOrderCard_9")));
        QTRY_VERIFY(find(QStringLiteral("waiterTablesSection")));
        // A QPointer becomes null when its item is destroyed. The identity checks below therefore
        // can't be fooled by a new delegate that happens to get the old one's address.
        const QPointer<QQuickItem> card = find(QStringLiteral("waiterOrderCard_9"));
        const QPointer<QQuickItem> section = find(QStringLiteral("waiterTablesSection"));
        QJsonObject served = floorOrder();
        served.insert("status", "ready");
        served.insert("items", QJsonArray{});
        rig->server.setReply("GET", posBase + "/floor-orders",
                             FakeReply::json(200, QJsonObject{{"orders", QJsonArray{served}}}));
        posWait(rig->controller->refreshWaiterFloor());
        // Waiting for the new label proves that the refresh has reached the card; only then does
        // it mean anything that the card is still the same item.
        QTRY_COMPARE(card->property("card").toMap().value("statusLabel").toString(), QStringLiteral("Needs you"));
        QCOMPARE(find(QStringLiteral("waiterOrderCard_9")), card.data());
        QCOMPARE(find(QStringLiteral("waiterTablesSection")), section.data());
        // Puts the usual order back and refreshes, because the tests that follow expect order 9
        // with its two tickets.
        rig->server.setReply("GET", posBase + "/floor-orders",
                             FakeReply::json(200, QJsonObject{{"orders", QJsonArray{floorOrder()}}}));
        posWait(rig->controller->refreshWaiterFloor());
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // An order that sorts above the cards shown (a bill asked for) comes in
    // at once while the list is at its top. Scrolled down, it waits: the card
    // the waiter looks at stays where it was, the pill tells of it and,
    // tapped, shows it at the top.
    void newOrderAboveWaitsWhileTheListIsAway()
    {
        // The window is only 420 px high so that a single card already overflows the list. The
        // scrolling half of the test needs that room, and the check for more than 60 px below
        // makes sure of it.
        QQuickItem *screen = load("import \"qrc:/screens/waiter\"\nWaiterOrdersScreen {}", QSize(390, 420));
        QVERIFY(screen);
        QTRY_VERIFY(find(QStringLiteral("waiterOrderCard_9")));
        QPointer<QQuickItem> card = find(QStringLiteral("waiterOrderCard_9"));
        QTRY_VERIFY(entrancesDone(screen));
        // The column sits in the flickable's content item, so its second parent is the flickable
        // itself, the item that has contentY and originY.
        QQuickItem *list = find(QStringLiteral("ordersColumn"))->parentItem()->parentItem();
        QVERIFY(list->property("contentHeight").toReal() - list->height() > 60);
        const qreal topY = card->mapToScene(QPointF()).y();

        // A copy of the floor order with another id, table and number, so it counts as a second
        // order; bill_requested is what places it above order 9.
        QJsonObject billed = floorOrder();
        billed["id"] = 12;
        billed["table_id"] = 3;
        billed["table_name"] = "Bar 1";
        billed["order_number"] = "A-12";
        billed["bill_requested"] = true;
        const auto floorWith = [this](const QJsonArray &orders) {
            rig->server.setReply("GET", posBase + "/floor-orders", FakeReply::json(200, QJsonObject{{"orders", orders}}));
            posWait(rig->controller->refreshWaiterFloor());
        };
        // Leaves only order 9 on the shared floor, whichever check the function returns from.
        const auto restore = qScopeGuard([floorWith] { floorWith(QJsonArray{floorOrder()}); });
        floorWith(QJsonArray{floorOrder(), billed});
        QQuickItem *billedCard = nullptr;
        QTRY_VERIFY((billedCard = find(QStringLiteral("waiterOrderCard_12"))));
        // The new card has to end 12 px, the column's spacing, above the old one: with the new
        // card at y 0 and 200 px high, the old card stands at 212.
        QTRY_COMPARE(billedCard->y() + billedCard->height() + 12, card->y());
        QVERIFY(card->mapToScene(QPointF()).y() > topY);
        QVERIFY(!find(QStringLiteral("newAbove")));
        // Takes the second order away again, so the same arrival can be played once more, this
        // time with the list scrolled down.
        floorWith(QJsonArray{floorOrder()});
        QTRY_VERIFY(!find(QStringLiteral("waiterOrderCard_12")));

        QVERIFY(wheelToEnd(list));
        QVERIFY(atRest());
        // Measured only after the scrolling has come to rest; a position read in mid-movement
        // would make the comparison below meaningless.
        const qreal cardY = card->mapToScene(QPointF()).y();
        floorWith(QJsonArray{floorOrder(), billed});
        QVERIFY(atRest());
        // Grabbing the window renders a frame, which carries out layout work still waiting for
        // one. Without it the card might be compared before a late shift shows.
        window->grabWindow();
        QCOMPARE(find(QStringLiteral("waiterOrderCard_9")), card.data());
        QCOMPARE(card->mapToScene(QPointF()).y(), cardY);
        QVERIFY(!find(QStringLiteral("waiterOrderCard_12")));
        QQuickItem *pill = nullptr;
        QTRY_VERIFY((pill = find(QStringLiteral("newAbove"))));
        bool saysOne = false;
        // Looks through all items in the pill for the exact text, so the test doesn't depend on
        // how the pill is built inside. One waiting order has to read as singular.
        for (QQuickItem *text : pill->findChildren<QQuickItem *>())
            saysOne = saysOne || text->property("text").toString() == u"1 new order above";
        QVERIFY(saysOne);

        tap(pill);
        QTRY_VERIFY(!find(QStringLiteral("newAbove")));
        QTRY_VERIFY((billedCard = find(QStringLiteral("waiterOrderCard_12"))));
        QVERIFY(atRest());
        // Top means contentY equal to originY, not 0, because a flickable's content may start at
        // another coordinate.
        QCOMPARE(list->property("contentY").toReal(), list->property("originY").toReal());
        QCOMPARE(billedCard->y() + billedCard->height() + 12, card->y());
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // A zone that comes while the page is new stands under the header at
    // once: the held list, which keeps what it shows in place, must never
    // take it for a card that moved down and scroll the page past its title
    // (the first floor after a start).
    void zonesComeInUnderTheHeader()
    {
        const auto floorWith = [this](const QJsonArray &tables) {
            rig->server.setReply("GET", posBase + "/tables",
                                 FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"tables", tables},
                                     {"table_areas", QJsonArray{QJsonObject{{"id", 5}, {"name", "Main hall"}}}}}}}));
            posWait(rig->controller->refreshWaiterFloor());
            posWait(rig->controller->refreshWaiterFloor()); // the first may have joined one begun before
        };
        const QJsonArray tables{QJsonObject{{"id", 1}, {"name", "T1"}, {"status", "available"}, {"table_area_id", 5}},
                                QJsonObject{{"id", 2}, {"name", "T2"}, {"status", "occupied"}, {"table_area_id", 5}},
                                QJsonObject{{"id", 3}, {"name", "Bar 1"}, {"status", "cleaning"}}};
        const auto restore = qScopeGuard([floorWith, tables] { floorWith(tables); });
        // Empties the floor before the screen loads, so the first zone really arrives on a new
        // page and its row insertion can be watched.
        floorWith(QJsonArray());
        QQuickItem *screen = load("import \"qrc:/screens/waiter\"\nWaiterTablesScreen {}", QSize(1366, 768));
        QVERIFY(screen);
        // The model is reached through the screen's own "tables" object, so it is the very one the
        // list shows. The cast gives null if the property is missing or has another type.
        auto *model = qobject_cast<PosRowModel *>(
            screen->property("tables").value<QObject *>()->property("sectionModel").value<QObject *>());
        QVERIFY(model);
        QList<qreal> placedAt; // where the first zone stands the moment its row comes
        // A direct connection within one thread runs during the insertion itself, so it catches
        // where the section stands at that moment, before a later layout pass or scroll could hide
        // a wrong first position.
        const QMetaObject::Connection watch = connect(model, &QAbstractItemModel::rowsInserted, this, [&] {
            if (QQuickItem *section = find(QStringLiteral("waiterTablesSection")))
                placedAt << section->y();
        });
        // While the first tables load, no empty state claims there are none or none match.
        rig->server.setReply("GET", posBase + "/tables",
                             FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"tables", tables},
                                 {"table_areas", QJsonArray{QJsonObject{{"id", 5}, {"name", "Main hall"}}}}}}})
                                 .delayed(300));
        // The task is started but not waited for. Together with the 300 ms delay this leaves time
        // to look at the screen while the floor is still loading.
        QCoro::Task<void> loading = rig->controller->refreshWaiterFloor(false);
        QTRY_VERIFY(rig->controller->isLoadingFloor());
        QCOMPARE(screen->property("tables").value<QObject *>()->property("emptyKind").toString(), QString());
        // QCoro tasks can be moved but not copied, hence the std::move. After the wait the reply
        // has been dealt with, so the recorded positions are complete.
        posWait(std::move(loading));
        // The connection's context is the test object, which outlives this function, while the
        // lambda writes to the local placedAt. It has to be cut before placedAt goes out of scope.
        disconnect(watch);
        // Without this check, a zone that never arrived would leave the list empty and the loop
        // below would pass without testing anything.
        QVERIFY(!placedAt.isEmpty());
        for (const qreal y : std::as_const(placedAt))
            QVERIFY2(y > 100, qPrintable(QString::number(y))); // under the title, search and chips
    }

    // Filtered to Occupied, a table freed elsewhere while the mouse rests on
    // the list shows its new status at once, greyed and closed to taps, and
    // leaves the list once it rests; the counts follow the live tiles. Its
    // area's last table going keeps the area until then too.
    void tableLeavingTheFilterWhileHeld()
    {
        // Takes the statuses of T1 and T2, the two tables of area 5. Bar 1 keeps the status
        // "cleaning", so it never matches the Occupied filter used here.
        const auto floorWith = [this](const char *t1, const char *t2) {
            const QJsonArray tables{QJsonObject{{"id", 1}, {"name", "T1"}, {"status", t1}, {"table_area_id", 5}},
                                    QJsonObject{{"id", 2}, {"name", "T2"}, {"status", t2}, {"table_area_id", 5}},
                                    QJsonObject{{"id", 3}, {"name", "Bar 1"}, {"status", "cleaning"}}};
            rig->server.setReply("GET", posBase + "/tables",
                                 FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"tables", tables},
                                     {"table_areas", QJsonArray{QJsonObject{{"id", 5}, {"name", "Main hall"}}}}}}}));
            posWait(rig->controller->refreshWaiterFloor());
            posWait(rig->controller->refreshWaiterFloor()); // the first may have joined one begun before
        };
        const auto restore = qScopeGuard([floorWith] { floorWith("available", "occupied"); });
        floorWith("occupied", "occupied");
        QQuickItem *screen = load("import \"qrc:/screens/waiter\"\nWaiterTablesScreen {}", QSize(1024, 768));
        QVERIFY(screen);
        auto *model = qobject_cast<PosRowModel *>(
            screen->property("tables").value<QObject *>()->property("sectionModel").value<QObject *>());
        QVERIFY(model);
        // Shortens the time the list has to be left alone before it rests, so the waits after the
        // filter tap and after the release stay brief.
        model->setQuietTime(100ms);
        tap(find(QStringLiteral("waiterStatusChip_occupied")));
        QTRY_VERIFY(!find(QStringLiteral("tableTile_3"))); // the chip lies on the list: it rests first
        QVERIFY(find(QStringLiteral("tableTile_1")));
        QVERIFY(find(QStringLiteral("tableTile_2")));

        const auto tileOf = [this](const char *name) {
            QQuickItem *tile = find(QString::fromLatin1(name));
            return tile ? tile->property("tile").toMap() : QVariantMap();
        };
        const auto sectionCount = [this] {
            return find(QStringLiteral("waiterTablesSection"))->property("section").toMap().value("count").toInt();
        };
        const QPoint onTheTitle(30, 30);
        // A press held on the title keeps the list in use without tapping a tile, so tables that
        // leave the filter stay on show until the release.
        QTest::mousePress(window, Qt::LeftButton, {}, onTheTitle);
        // Lets go of the button if a check fails while it is held, as a press left standing would
        // carry over into the next test. It isn't const because it is dismissed further down.
        auto release = qScopeGuard([this, onTheTitle] { QTest::mouseRelease(window, Qt::LeftButton, {}, onTheTitle); });
        QVERIFY(model->touched());
        floorWith("available", "occupied");
        // T1 no longer matches the filter but stays in its place with its live status, disabled
        // and faded. The summary and the section count only T2, hence 1 in both while two tiles
        // are shown.
        QCOMPARE(tileOf("tableTile_1").value("status").toString(), QStringLiteral("available"));
        QVERIFY(!find(QStringLiteral("tableTile_1"))->isEnabled());
        QVERIFY(find(QStringLiteral("tableTile_1"))->opacity() < 1);
        QVERIFY(find(QStringLiteral("tableTile_2"))->isEnabled());
        QVERIFY(find(QStringLiteral("waiterTablesSummary"))->property("text").toString().contains("Showing 1"));
        QCOMPARE(sectionCount(), 1);

        // Now the area's last matching table goes too. The count falls to 0, yet the section stays
        // and no empty message appears, because the two tiles still take up the list.
        floorWith("available", "available");
        QCOMPARE(tileOf("tableTile_2").value("status").toString(), QStringLiteral("available"));
        QVERIFY(!find(QStringLiteral("tableTile_2"))->isEnabled());
        QCOMPARE(sectionCount(), 0);
        QVERIFY(!find(QStringLiteral("waiterTablesEmpty")));

        // Dismissed before the release done by hand; otherwise the guard would send a second
        // release when the function ends.
        release.dismiss();
        QTest::mouseRelease(window, Qt::LeftButton, {}, onTheTitle);
        // Only after the quiet time do the tiles go, then the section with them, and the empty
        // message takes their place.
        QTRY_VERIFY(!find(QStringLiteral("tableTile_1")));
        QVERIFY(!find(QStringLiteral("tableTile_2")));
        QVERIFY(!find(QStringLiteral("waiterTablesSection")));
        QVERIFY(find(QStringLiteral("waiterTablesEmpty")));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // The Orders tab tells the waiter the app is offline, as Tables does.
    void ordersTabShowsOffline()
    {
        // The service is put into the context for this test alone and set back to null at its end,
        // so other screens load without it.
        engine->rootContext()->setContextProperty(QStringLiteral("ConnectivityService"), rig->connectivity.get());
        QQuickItem *screen = load("import \"qrc:/screens/waiter\"\nWaiterOrdersScreen {}", QSize(1024, 700));
        QVERIFY(screen);
        QTRY_VERIFY(find(QStringLiteral("waiterOrderCard_9")));
        QVERIFY(!find(QStringLiteral("offlineStatusIndicator"), screen));
        rig->goOffline();
        QTRY_VERIFY(find(QStringLiteral("offlineChipText"), screen));
        QCOMPARE(find(QStringLiteral("offlineChipText"), screen)->property("text").toString(), QStringLiteral("Offline"));
        rig->goOnline();
        QTRY_VERIFY(!find(QStringLiteral("offlineStatusIndicator"), screen));
        engine->rootContext()->setContextProperty(QStringLiteral("ConnectivityService"), nullptr);
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // On a dark phone, offline, each tab's summary reads whole beside the
    // offline chip, inside its header.
    void offlineSummaryReadsWholeOnAPhone_data()
    {
        QTest::addColumn<QByteArray>("screen");
        QTest::addColumn<QString>("summary");
        QTest::newRow("tables") << QByteArray("WaiterTablesScreen") << QStringLiteral("waiterTablesSummary");
        QTest::newRow("orders") << QByteArray("WaiterOrdersScreen") << QStringLiteral("waiterOrdersSummary");
    }
    void offlineSummaryReadsWholeOnAPhone()
    {
        QFETCH(QByteArray, screen);
        QFETCH(QString, summary);
        engine->rootContext()->setContextProperty(QStringLiteral("ConnectivityService"), rig->connectivity.get());
        // Guards run in reverse order of creation, so the light theme comes back first, then the
        // connection, and last the context property is cleared.
        const auto restore = qScopeGuard([this] {
            rig->goOnline();
            engine->rootContext()->setContextProperty(QStringLiteral("ConnectivityService"), nullptr);
        });
        rig->goOffline();
        PosTheme::setBrightness(PosBrightness::dark);
        const auto light = qScopeGuard([] { PosTheme::setBrightness(PosBrightness::light); });
        QQuickItem *shown = load("import \"qrc:/screens/waiter\"\n" + screen + " {}", QSize(412, 915));
        QVERIFY(shown);
        QTRY_VERIFY(find(QStringLiteral("offlineChipText"), shown));
        QQuickItem *text = find(summary, shown);
        QVERIFY(text);
        // Waits until the tables summary has changed to its offline wording, since measuring the
        // earlier text would prove nothing. The orders summary isn't required to contain the word,
        // so that row passes at once.
        QTRY_VERIFY(text->property("text").toString().contains(u"Offline") || screen == "WaiterOrdersScreen");
        QVERIFY(atRest());
        QVERIFY(!text->property("truncated").toBool());
        const auto sceneRect = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
        // Measures the painted words, not the Text item, whose box may be wider than what it
        // shows. An empty end of the box reaching under the chip is therefore no failure.
        const QRectF words = text->mapRectToScene(QRectF(0, 0, text->property("paintedWidth").toReal(),
                                                         text->property("paintedHeight").toReal()));
        QQuickItem *chip = find(QStringLiteral("offlineStatusIndicator"), shown);
        QVERIFY2(!words.intersects(sceneRect(chip)), "the summary runs under the offline chip");
        // The header is taken to be the summary's second parent; putting another item between them
        // would make this check measure the wrong box.
        QQuickItem *header = text->parentItem()->parentItem();
        QVERIFY2(sceneRect(header).contains(words), "the summary runs out of its header");
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // An occupied table without an order carries the "No order" chip with
    // its menu mark.
    void noOrderChipHasItsMenuIcon()
    {
        // Takes the order away while the tables reply still calls T2 occupied, which is the state
        // the chip is for.
        rig->server.setReply("GET", posBase + "/floor-orders", FakeReply::json(200, QJsonObject{{"orders", QJsonArray{}}}));
        posWait(rig->controller->refreshWaiterFloor());
        posWait(rig->controller->refreshWaiterFloor()); // the first may have joined one begun before
        QVERIFY(rig->controller->floorOrders().isEmpty());
        const auto restore = qScopeGuard([this] {
            rig->server.setReply("GET", posBase + "/floor-orders",
                                 FakeReply::json(200, QJsonObject{{"orders", QJsonArray{floorOrder()}}}));
            posWait(rig->controller->refreshWaiterFloor());
        });
        QVERIFY(load("import \"qrc:/screens/waiter\"\nWaiterTablesScreen {}", QSize(390, 844)));
        QTRY_VERIFY(find(QStringLiteral("tableTile_2")));
        QTRY_VERIFY(find(QStringLiteral("tileNoOrderIcon"), find(QStringLiteral("tableTile_2"))));
        QQuickItem *icon = find(QStringLiteral("tileNoOrderIcon"), find(QStringLiteral("tableTile_2")));
        QVERIFY(icon->isVisible());
        QCOMPARE(icon->property("name").toString(), QStringLiteral("restaurant_menu"));
        // For the free table both outcomes are right: the icon was never created, or it exists but
        // is hidden.
        QQuickItem *free = find(QStringLiteral("tileNoOrderIcon"), find(QStringLiteral("tableTile_1")));
        QVERIFY(!free || !free->isVisible());
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // A phone's table card (three to a row at 412 px): seats and age read
    // whole inside its border; a wide card keeps the word "seats".
    void phoneTileKeepsItsMetaWhole_data()
    {
        QTest::addColumn<int>("gridWidth");
        QTest::addColumn<QString>("shown");
        QTest::newRow("phone") << 380 << "4 · 13m ago";
        QTest::newRow("desk") << 1000 << "4 seats · 13m ago";
    }
    void phoneTileKeepsItsMetaWhole()
    {
        QFETCH(int, gridWidth);
        QFETCH(QString, shown);
        // floorInfoFor returns fixed labels, so the age doesn't depend on the clock and the text
        // can be compared exactly. The window is 32 px wider than the grid, which makes 412 for
        // the phone row's 380.
        QQuickItem *grid = load(QStringLiteral("import \"qrc:/screens/cart\"\nPosTableGrid { width: %1; "
                                               "tables: [{ id: 1, name: \"T1\", status: \"occupied\" }]; "
                                               "floorInfoFor: function(t) { return { capacity: 4, amountLabel: \"$5.33\", "
                                               "seatedLabel: \"13m ago\" } } }").arg(gridWidth).toUtf8(),
                                QSize(gridWidth + 32, 915));
        QVERIFY(grid);
        QQuickItem *tile = find(QStringLiteral("tableTile_1"), grid);
        QQuickItem *meta = find(QStringLiteral("tileMeta"), tile);
        QVERIFY(tile && meta);
        QVERIFY(atRest());
        QCOMPARE(meta->property("text").toString(), shown);
        QVERIFY(!meta->property("truncated").toBool());
        const qreal painted = meta->property("paintedWidth").toReal();
        QVERIFY(painted > 0);
        const QRectF inside = meta->mapRectToItem(tile, QRectF(0, 0, painted, meta->height()));
        // The words have to end within the tile's 12 px padding, with half a pixel of tolerance:
        // in a tile 120 px wide, the right edge may reach 108.5 at most.
        QVERIFY2(inside.right() <= tile->width() - 12 + 0.5, qPrintable(QString::number(inside.right())));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // While the bill request runs its button shows a spinner and takes no taps.
    void billRequestShowsItsSpinner()
    {
        // The 400 ms delay keeps the request running long enough for the spinner to be seen; an
        // immediate answer could finish between two looks.
        rig->server.setReply("POST", posBase + "/orders/9/request-bill",
                             FakeReply::json(200, QJsonObject{{"ok", true}}).delayed(400));
        rig->server.setReply("POST", posBase + "/orders/9/clear-bill-request", FakeReply::json(200, QJsonObject{{"ok", true}}));
        // Clears the request for table 2 when the test ends, on success or failure, so the shared
        // controller doesn't keep a bill request that later tests don't expect. Its own reply is
        // set just above, before the guard can run.
        const auto restore = qScopeGuard([this] { posWait(rig->controller->clearBillRequest(2)); });
        QQuickItem *dialog = load("import \"qrc:/screens/waiter\"\nBillPreviewDialog { order: floorOrder; tableId: 2; "
                                  "tableName: \"T2\" }", QSize(390, 844));
        QVERIFY(dialog);
        QQuickItem *primary = find(QStringLiteral("billPrimary"), dialog);
        QVERIFY(primary);
        QVERIFY(!find(QStringLiteral("buttonSpinner"), primary));
        tap(primary);
        QTRY_VERIFY(find(QStringLiteral("buttonSpinner"), primary));
        QTRY_COMPARE(rig->server.requestsTo("POST", posBase + "/orders/9/request-bill").size(), qsizetype(1));
        // Waits for the request to end before the warnings are read, so that those raised by the
        // answer are included.
        QTRY_VERIFY(!dialog->property("bill").value<QObject *>()->property("busy").toBool());
        // Loaded on its own, the dialog has no overlay surface to close on success.
        capturedWarnings.removeIf([](const QString &w) { return w.contains(u"Overlays.closeFrom"); });
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // At desktop width the ticket panel's own button opens the review, whose
    // Send and Hold reach the server.
    void desktopPanelSendsAndHolds_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("send") << QStringLiteral("previewSend") << posBase + "/orders/send-to-kitchen";
        QTest::newRow("hold") << QStringLiteral("previewHold") << posBase + "/orders/park";
    }
    void desktopPanelSendsAndHolds()
    {
        QFETCH(QString, answer);
        QFETCH(QByteArray, path);
        PosController &c = *rig->controller;
        // Opens a session on T1, the free table, and puts one menu line in the cart, so there is
        // something to send or hold.
        c.startWaiterTableSession(1);
        c.addToCart(menuLine(c, 13));
        // The rig and its request log are shared, so the test checks for one request more than
        // before and not for a fixed total.
        const qsizetype before = rig->server.requestsTo("POST", path).size();
        QVERIFY(load("import \"qrc:/screens/waiter\"\nItem { WaiterOrderScreen { anchors.fill: parent }\n"
                     "PosOverlayHost { anchors.fill: parent } }",
                     QSize(1366, 768)));
        QTRY_VERIFY(find(QStringLiteral("workspaceDesktop")));
        QTRY_VERIFY(find(QStringLiteral("payButton")));
        tap(find(QStringLiteral("payButton")));
        QTRY_VERIFY(find(QStringLiteral("orderPreviewScreen")));
        tap(find(answer));
        // Exactly one more request has to arrive on this row's path, which also shows that Send
        // and Hold don't end up at each other's address.
        QTRY_COMPARE(rig->server.requestsTo("POST", path).size(), before + 1);
        QTRY_VERIFY(c.cart().isEmpty());
        // Only sending brings up the confirmation dialog. It has to be closed here, as the check
        // after this block expects no overlay left open in either row.
        if (answer == u"previewSend") {
            QTRY_VERIFY(find(QStringLiteral("kotSentDone")));
            QVERIFY(atRest()); // the dialog's entrance
            tap(find(QStringLiteral("kotSentDone")));
        }
        QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 0);
        // The sent cue plays: the machine's sound system may report its own trouble.
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }
};

// Supplies main() with the application object that the QML needs. The .moc include after it is
// required because a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestWaiterQml)
#include "tst_waiter_qml.moc"
