// The kitchen screens' QML offscreen: every file loads without a warning in
// both themes, and a click-through of the kitchen shell over the real
// register and kitchen controllers against the loopback server.
#include <QJsonArray>
#include <QQmlContext>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include "app/brevano_pos_app.h"
#include "app/pos_root_router.h"
#include "providers/kitchen_controller.h"
#include "providers/kitchen_kot_filter_order.h"
#include "providers/pos_controller_sale_helpers.h"
#include "screens/cart/pos_row_model.h"
#include "screens/kitchen/kitchen_card_host.h"
#include "screens/kitchen/kitchen_order_card_state.h"
#include "support/fake_kitchen_routes.h"
#include "support/qml_screen_harness.h"
#include "theme/pos_theme.h"
#include "utils/kitchen_board.h"
#include "widgets/pos_toast_host.h"

using namespace std::chrono_literals;
using namespace sale_fixture;

namespace {

QJsonObject ticketJson(qint64 id, const QString &status, int minutesAgo, int items = 2, qint64 priority = 0)
{
    QJsonArray lines;
    const QStringList names{"Masala Dosa", "Filter Coffee", "Idli", "Vada", "Upma", "Pongal"};
    // An empty state leaves kitchen_status out of the line altogether. With six lines the fourth
    // is delivered and the third, fifth and sixth have no status.
    const QStringList states{"preparing", "ready", "", "delivered", "", ""};
    for (int i = 0; i < items; ++i) {
        QJsonObject line{{"id", id * 100 + i}, {"menu_item_name", names.at(i % names.size())}, {"quantity", 1 + i % 2}};
        if (!states.at(i % states.size()).isEmpty())
            line["kitchen_status"] = states.at(i % states.size());
        if (i == 0)
            line["modifiers"] = QJsonArray{QJsonObject{{"modifier_name", "Spice"}, {"option_name", "Hot"}}};
        lines.append(line);
    }
    // The order id is ten times the ticket id, so a request path tells which of the two was sent:
    // K-7 is orders/70 but tickets/7.
    return QJsonObject{{"id", id * 10},
                       {"kitchen_ticket_id", id},
                       {"status", status},
                       {"order_number", QStringLiteral("K-%1").arg(id)},
                       {"token", id % 2 ? QJsonValue(QStringLiteral("A%1").arg(id)) : QJsonValue()},
                       {"table_name", id % 3 == 0 ? QJsonValue(QStringLiteral("T%1").arg(id)) : QJsonValue()},
                       {"type", id % 2 ? "dine_in" : "takeaway"},
                       {"source", id % 2 ? "pos" : "zomato"},
                       {"kot_round", id == 2 ? 2 : 1},
                       {"kitchen_priority", priority},
                       {"notes", id == 1 ? "No onions, extra chutney" : ""},
                       {"created_at", QDateTime::currentDateTime().addSecs(-60 * minutesAgo).toString(Qt::ISODate)},
                       {"order_items", lines}};
}

} // namespace

// One signed-in register, one kitchen controller and one router serve all the tests, since signing
// in happens once in initTestCase. init() puts the same five tickets back before each test and
// each data row. Whatever else a test changes, such as the sort, the work mode, the filter order
// or the update reply, lasts into the next one unless the test puts it back.
class TestKitchenQml : public QObject, public QmlScreenHarness
{
    Q_OBJECT

private:
    // Owns the loopback server, the register controller, the api and the print jobs that the
    // kitchen borrows by pointer, so it has to outlive the kitchen.
    std::unique_ptr<Rig> rig;
    // The ticket lists behind the server's kitchen routes. A test changes them with put(), and the
    // board shows the change after its next refresh.
    std::shared_ptr<FakeKitchenRoutes> routes;
    std::unique_ptr<KitchenController> kitchen;
    std::unique_ptr<KitchenKotFilterOrder> filterOrder;
    // Owned by the test object through its QObject parent; null until initTestCase.
    PosRootRouter *router = nullptr;

    // With both timers an hour away neither fires during a run, so a test decides when the board
    // is read again and can count requests. The empty chime keeps new tickets silent.
    KitchenControllerTimings timings() const
    {
        KitchenControllerTimings t;
        t.poll = 1h;
        t.autoDeliverCheck = 1h;
        t.chime = [] {};
        return t;
    }

    // The engine gets bare pointers and owns none of these objects. The names are the ones the QML
    // refers to, so this must run before a screen loads, and the screens must be gone before the
    // objects are.
    void publish()
    {
        QQmlContext *context = engine->rootContext();
        context->setContextProperty(QStringLiteral("PosController"), rig->controller.get());
        context->setContextProperty(QStringLiteral("KitchenController"), kitchen.get());
        context->setContextProperty(QStringLiteral("KitchenKotFilterOrder"), filterOrder.get());
        context->setContextProperty(QStringLiteral("PrintJobCoordinator"), &rig->printJobs);
    }

    // A signed-in register with the kitchen right in the kitchen mode, and
    // the kitchen board on the server.
    void signIn(const QStringList &permissions)
    {
        rig = std::make_unique<Rig>();
        routes = FakeKitchenRoutes::install(rig->server);
        // The stored server and session and the scripted replies have to be in place before
        // initialize(), which must bring the register in without a login step.
        rig->storeServer(rig->server.url());
        rig->storeSession(rig->session(42, true));
        rig->answerMe(profileJson(permissions, true));
        rig->answerBootstrap(menuBootstrap(permissions));
        rig->make(saleTimings());
        posWait(rig->controller->initialize());
        // A user with rights to more than one mode may land in the picker, while a register that
        // goes straight to ready skips this.
        if (rig->controller->phase() == PosAppPhase::modePicker)
            posWait(rig->controller->selectWorkMode(PosWorkMode::kitchen));
        QCOMPARE(rig->controller->phase(), PosAppPhase::ready);
        // Built here but not yet running: initTestCase starts it with ensureRunningFor once the
        // stations are set.
        kitchen = std::make_unique<KitchenController>(rig->api.get(), &rig->printJobs, nullptr, timings());
        filterOrder = std::make_unique<KitchenKotFilterOrder>();
        publish();
    }

    // The board's present orders as KitchenOrderCard entries, lane by lane. It is a snapshot, so
    // init() calls it after the refresh and publishes the result anew.
    QVariantList cardEntries()
    {
        QVariantList list;
        const QList<KitchenLane> &lanes = kitchenLanesFor(true);
        for (const KitchenLane &lane : lanes) {
            for (const KitchenBoardOrder &order : kitchen->lanes().value(lane.key))
                list << KitchenCardHost::entryFor(order, lane);
        }
        return list;
    }

    // The changes sent to the kitchen since the server's record was last cleared. Reads are left
    // out, so the refresh that follows an action does not disturb the counts.
    QList<RecordedRequest> kitchenWrites() const
    {
        QList<RecordedRequest> out;
        for (const RecordedRequest &r : rig->server.requests()) {
            if ((r.method == "PATCH" || r.method == "POST") && r.path.startsWith("/api/v1/kitchen/"))
                out << r;
        }
        return out;
    }

    // The shown card of an order number, anywhere under root.
    KitchenOrderCardState *cardOf(QQuickItem *root, const QString &number, QQuickItem **item = nullptr) const
    {
        // A breadth-first walk over the item tree. root itself is looked at too, so a card can be
        // passed to get its own state.
        QList<QQuickItem *> queue{root};
        while (!queue.isEmpty()) {
            QQuickItem *next = queue.takeFirst();
            // An item under a hidden parent also reports itself as not visible, so cards on a
            // hidden page are passed over.
            if (next->objectName() == u"kitchenCard" && next->isVisible()) {
                auto *state = next->property("cardState").value<KitchenOrderCardState *>();
                // The whole line is compared, so "K-3" does not match the card of K-31.
                if (state && state->view().value("orderNumberLine").toString() == QStringLiteral("#") + number) {
                    if (item)
                        *item = next;
                    return state;
                }
            }
            queue << next->childItems();
        }
        // Null while the card has no delegate yet, which lets callers retry with QTRY_VERIFY.
        return nullptr;
    }

    // A list still settling takes the first press to stop itself: let it rest.
    void tapSettled(QQuickItem *item)
    {
        QVERIFY(item);
        // A card acts once it has stood still a moment (a re-sort moved it).
        QVERIFY(atRest());
        QTRY_VERIFY(standsStill(item));
        tap(item);
    }

    // Gives an empty string while the lane or the card is missing, so QTRY_COMPARE can call it
    // again and again during a refresh.
    QString priorityOf(const QString &number)
    {
        // Raised priority sorts the ticket to the top of its lane.
        QQuickItem *lane = find(QStringLiteral("laneColumn_new"));
        // A list builds delegates only near its view. Without going back to the start, a card
        // sorted to the top might not exist as an item at all.
        if (QQuickItem *list = lane ? findIn(lane, QStringLiteral("laneList")) : nullptr)
            QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        KitchenOrderCardState *state = lane ? cardOf(lane, number) : nullptr;
        return state ? state->view().value("priorityText").toString() : QString();
    }

    // Scrolls a lane so that an item of one of its cards is in view.
    void scrollTo(QQuickItem *list, QQuickItem *item)
    {
        QVERIFY(list && item);
        auto *content = list->property("contentItem").value<QQuickItem *>();
        QVERIFY(content);
        // Puts the item's centre in the middle of the view. A centre at 900 in the content of a
        // list 600 high gives a contentY of 600.
        const qreal y = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height())).center().y();
        list->setProperty("contentY", y - list->height() / 2);
        QVERIFY(atRest());
    }

    // The first visible item of that name under root, which must not be null. Names such as
    // laneList, primaryAction and contextRow recur in several lanes or cards, so a search of the
    // whole window could return the wrong one.
    QQuickItem *findIn(QQuickItem *root, const QString &name) const
    {
        QList<QQuickItem *> queue{root};
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            if (item->objectName() == name && item->isVisible())
                return item;
            queue << item->childItems();
        }
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(startQml(this));
        // Made before signIn because publishShell hands it to the engine, and parented to the test
        // so that it lasts through every screen.
        router = new PosRootRouter(this);
        BrevanoPosApp::publishShell(*engine, router);
        signIn({"access_pos", "access_kitchen", "access_pos_captain"});
        // Comes after signIn, which creates the routes, and before ensureRunningFor, which starts
        // the kitchen that reads them.
        routes->stations = QJsonArray{QJsonObject{{"id", 3}, {"name", "Grill"}}, QJsonObject{{"id", 4}, {"name", "Tandoor"}}};
        moveKotResetAwayFromNow();
        posWait(kitchen->ensureRunningFor(rig->controller.get()));
        QVERIFY(kitchen->isRunning());
    }

    void cleanupTestCase()
    {
        // The order matters: the screens and the engine point at the controllers, and the kitchen
        // points at the rig's api and print jobs. Each user goes before what it uses.
        stopQml();
        kitchen.reset();
        rig.reset();
    }

    void init()
    {
        // The old screen goes first, so it does not react to the board being filled again.
        resetScreens();
        // Two new tickets and one in each other lane make the five checked below. K-1 has six
        // lines, enough to fold, and K-3 has a raised priority.
        routes->put("pending", {ticketJson(1, "pending", 12, 6), ticketJson(2, "pending", 1)});
        routes->put("confirmed", {ticketJson(3, "confirmed", 4, 3, 3)});
        routes->put("preparing", {ticketJson(4, "preparing", 7, 4)});
        routes->put("ready", {ticketJson(5, "ready", 2, 2)});
        posWait(kitchen->refresh());
        QCOMPARE(kitchen->totalActive(), 5);
        // Set after the refresh, since the entries are built from the lanes as they stand at this
        // moment.
        engine->rootContext()->setContextProperty(QStringLiteral("cardEntries"), cardEntries());
        // Warnings from the refill or the previous test must not count against the coming one.
        capturedWarnings.clear();
    }

    void cleanup() { resetScreens(); }

    void loadsWithoutWarnings_data()
    {
        QTest::addColumn<QByteArray>("qml");
        QTest::addColumn<QSize>("size");
        // Put before each part, so that a row names just the component it loads.
        const QByteArray head = "import Kovra.Kitchen\nimport \"qrc:/screens/kitchen\"\nimport \"qrc:/screens/register\"\n";
        // The same component recurs at several sizes to cover its different layouts. The cards
        // come in their three densities, fed from the cardEntries that init() publishes for each
        // row.
        const QList<std::pair<QByteArray, QSize>> parts{
            {"KitchenShell {}", QSize(1920, 1080)},
            {"KitchenShell {}", QSize(1366, 768)},
            {"KitchenShell {}", QSize(800, 1280)},
            {"KitchenShell {}", QSize(899, 700)},
            {"KitchenBoardScreen {}", QSize(1200, 800)},
            {"KitchenBoardScreen {}", QSize(600, 800)},
            {"Column { width: 420\n Repeater { model: cardEntries\n"
             " KitchenOrderCard { required property var modelData; width: 420; entry: modelData; density: \"board\" } } }",
             QSize(420, 1400)},
            {"Column { width: 360\n Repeater { model: cardEntries\n"
             " KitchenOrderCard { required property var modelData; width: 360; entry: modelData; density: \"panel\" } } }",
             QSize(360, 1400)},
            {"Column { width: 340\n Repeater { model: cardEntries\n KitchenOrderCard { required property var modelData;"
             " width: 340; entry: modelData; density: \"dock\"; splitCompact: true } } }",
             QSize(340, 1400)},
            {"KitchenDockPanel { compact: true }", QSize(360, 800)},
            {"KitchenDockPanel { compact: false }", QSize(390, 700)},
            {"PosKitchenDockColumn {}", QSize(360, 800)},
            {"KitchenDockOverlay { sheet: true; compact: false }", QSize(390, 700)},
            {"KotFilterOrderDialog {}", QSize(1024, 800)},
            {"PosTimePickerDialog { hour: 23; minute: 59; title: \"KOT flush\" }", QSize(1024, 700)},
            {"KitchenFilterCarousel { width: 300; height: 34\n KitchenKotFilterChips { filters: f; compact: true; wrap: false }\n"
             " KitchenSortMenu { filters: f; compact: true }\n KitchenStationMenu { filters: f; compact: true }\n"
             " KitchenFilterState { id: f; controller: KitchenController; filterOrder: KitchenKotFilterOrder } }",
             QSize(320, 80)},
        };
        // Sixteen parts in two themes make 32 rows. The row name takes the first 30 characters of
        // the part, and the size and theme tell apart rows that begin alike.
        for (const auto &[part, size] : parts) {
            for (bool dark : {false, true})
                QTest::addRow("%s %dx%d %s", part.left(30).constData(), size.width(), size.height(),
                              dark ? "dark" : "light")
                    << head + part + (dark ? "\n//dark" : "") << size;
        }
    }

    void loadsWithoutWarnings()
    {
        QFETCH(QByteArray, qml);
        QFETCH(QSize, size);
        // The theme travels inside the QML text: a dark row ends in the comment "//dark", which
        // the engine ignores and this test reads back.
        expectCleanLoad(qml, size, qml.endsWith("//dark"));
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    void routerShowsTheKitchenShell()
    {
        // The input is set by hand with no controller attached, so the test covers the router's
        // choice of screen alone.
        PosRouterInput input;
        input.phase = PosAppPhase::ready;
        input.workMode = PosWorkMode::kitchen;
        input.canUseKitchen = true;
        router->setInput(input);
        QQuickItem *view = load("import \"qrc:/app\"\nPosRootRouterView {}", QSize(1366, 768));
        QVERIFY2(view, qPrintable(capturedWarnings.join('\n')));
        QTRY_VERIFY(find(QStringLiteral("kitchenShell")));
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    // The wall screen: all four lanes side by side at both kitchen sizes.
    void wallScreenShowsFourLanes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("1920x1080") << QSize(1920, 1080) << true;
        QTest::newRow("1366x768") << QSize(1366, 768) << true;
        QTest::newRow("800x1280") << QSize(800, 1280) << false;
    }

    void wallScreenShowsFourLanes()
    {
        QFETCH(QSize, size);
        QFETCH(bool, sideBySide);
        QVERIFY(load("import \"qrc:/screens/kitchen\"\nKitchenShell {}", size));
        QTRY_VERIFY(find(QStringLiteral("kitchenBoard")));
        // Exactly one of the two layouts may be present: columns on the wide screens, tabs on the
        // upright one.
        QCOMPARE(find(QStringLiteral("boardColumns")) != nullptr, sideBySide);
        QCOMPARE(find(QStringLiteral("boardTabs")) != nullptr, !sideBySide);
        if (sideBySide) {
            for (const char *lane : {"new", "confirmed", "preparing", "ready"}) {
                QQuickItem *column = find(QStringLiteral("laneColumn_") + QLatin1String(lane));
                QVERIFY2(column, lane);
                // Four lanes of 300 take 1200 px, which leaves 166 px for gaps and margins at a
                // width of 1366.
                QVERIFY(column->width() >= 300);
            }
        } else {
            // With tabs, the ready lane's column has to come up after its tab is chosen.
            QQuickItem *tab = find(QStringLiteral("laneTab_ready"));
            tapSettled(tab);
            QTRY_VERIFY(find(QStringLiteral("laneColumn_ready")));
        }
    }

    // New ticket, Priority, lane button and line tap through the shell.
    void shellClickThrough()
    {
        QQuickItem *shell = load("import \"qrc:/screens/kitchen\"\nKitchenShell {}", QSize(1920, 1080));
        QVERIFY(shell);
        QTRY_VERIFY(find(QStringLiteral("laneColumn_new")));

        // Id 7 is not on the board init() set up, so the refresh sees one new ticket next to the
        // known K-1 and K-2.
        QJsonObject fresh = ticketJson(7, "pending", 0, 2);
        fresh["source"] = "kiosk";
        fresh["order_items"] = QJsonArray{QJsonObject{{"id", 700}, {"menu_item_name", "Vada"}},
                                          QJsonObject{{"id", 701}, {"menu_item_name", "Tea"}}};
        // The print jobs gather over the whole run, so only the growth from here on can be
        // checked.
        const qsizetype kotsBefore = rig->printJobs.kots.size();
        routes->put("pending", {ticketJson(1, "pending", 12, 6), ticketJson(2, "pending", 1), fresh});
        tap(find(QStringLiteral("kitchenRefresh")));
        QTRY_COMPARE(kitchen->board().pending.size(), 3);
        // One more job, and below it is K-7's: the two tickets that were already there must not
        // print again.
        QCOMPARE(rig->printJobs.kots.size(), kotsBefore + 1);
        QCOMPARE(rig->printJobs.kots.last().orderNumber, QStringLiteral("K-7"));

        // The newest ticket comes last in the lane: scroll to it.
        QQuickItem *list = findIn(find(QStringLiteral("laneColumn_new")), QStringLiteral("laneList"));
        QVERIFY(list);
        QTRY_COMPARE(list->property("count").toInt(), 3);
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QQuickItem *card = nullptr;
        QTRY_VERIFY(cardOf(find(QStringLiteral("laneColumn_new")), "K-7", &card));

        // Forgets the requests so far, so that the counts 1, 2 and 3 below are the three taps of
        // this test.
        rig->server.clear();
        tapSettled(findIn(card, QStringLiteral("bumpPriority")));
        QTRY_COMPARE(kitchenWrites().size(), 1);
        // Priority goes to the order, id 70, while the lane button below goes to the ticket, id 7.
        QCOMPARE(kitchenWrites().last().path, QByteArray("/api/v1/kitchen/orders/70/priority"));
        // The refreshed card shows the raised priority.
        QTRY_COMPARE(priorityOf("K-7"), QStringLiteral("+1"));
        // Looked up again because the raised priority moved the ticket, and the item found before
        // may no longer be the one that shows it.
        QVERIFY(cardOf(find(QStringLiteral("laneColumn_new")), "K-7", &card));
        QVERIFY(findIn(card, QStringLiteral("priorityChip")));

        tapSettled(findIn(card, QStringLiteral("primaryAction")));
        QTRY_COMPARE(kitchenWrites().size(), 2);
        QCOMPARE(kitchenWrites().last().path, QByteArray("/api/v1/kitchen/tickets/7/status"));
        QCOMPARE(kitchenWrites().last().jsonBody().value("status").toString(), QStringLiteral("confirmed"));
        // Waits for the ticket in its new lane and points card at the item there, which the line
        // tap needs.
        QTRY_VERIFY(cardOf(find(QStringLiteral("laneColumn_confirmed")), "K-7", &card));

        tapSettled(findIn(card, QStringLiteral("itemRow_700")));
        QTRY_COMPARE(kitchenWrites().size(), 3);
        QCOMPARE(kitchenWrites().last().path, QByteArray("/api/v1/kitchen/items/700/status"));
        // The line had no status, so the first tap takes it to preparing.
        QCOMPARE(kitchenWrites().last().jsonBody().value("status").toString(), QStringLiteral("preparing"));
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    // One click on Serve marks the line delivered once; the line under the
    // button must not take the same click as a tap and send it back to cooking.
    void serveClickSendsOneChange()
    {
        QVERIFY(load("import \"qrc:/screens/kitchen\"\nKitchenShell {}", QSize(1920, 1080)));
        QTRY_VERIFY(find(QStringLiteral("laneColumn_ready")));
        QQuickItem *card = nullptr;
        QTRY_VERIFY(cardOf(find(QStringLiteral("laneColumn_ready")), "K-5", &card));
        // K-5 has two lines: 500 is preparing, 501 is ready and offers Serve.
        QQuickItem *row = findIn(card, QStringLiteral("itemRow_501"));
        QVERIFY(row);
        QQuickItem *serve = findIn(row, QStringLiteral("serveItem"));
        QVERIFY(serve);
        // Its white label reads on the fill.
        QVERIFY(posContrast(Qt::white, serve->property("color").value<QColor>()) >= 4.5);

        // From here the record holds just what the click causes.
        rig->server.clear();
        tapSettled(serve);
        QTRY_COMPARE(kitchenWrites().size(), 1);
        // No second write may follow: only time can pass here.
        QTest::qWait(300);
        QCOMPARE(kitchenWrites().size(), 1);
        QCOMPARE(kitchenWrites().last().path, QByteArray("/api/v1/kitchen/items/501/status"));
        QCOMPARE(kitchenWrites().last().jsonBody().value("status").toString(), QStringLiteral("delivered"));
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    // Beside Serve, a long name wraps between words; a word too wide for the
    // column must not be split across two lines. A row too narrow for the
    // name beside Serve (four lanes at 1024 px) has Serve under the line.
    void readyNameBreaksOnlyBetweenWords_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        QTest::newRow("one long word, board") << "Bruschetta" << 230 << false;
        QTest::newRow("two words, board") << "Gobi Manchurian" << 250 << false;
        QTest::newRow("three words, dock") << "Paneer Butter Masala" << 190 << true;
        QTest::newRow("roomy") << "Gobi Manchurian" << 420 << false;
        QTest::newRow("four lanes at 1024, compact") << "Crispy Calamari" << 181 << true;
        QTest::newRow("four lanes at 1024, board") << "Crispy Calamari Rings" << 201 << false;
    }

    void readyNameBreaksOnlyBetweenWords()
    {
        QFETCH(QString, name);
        QFETCH(int, width);
        QFETCH(bool, compact);
        // The row is loaded alone, with its data written as a JavaScript object. showServe brings
        // in the button the name has to share the width with, while the empty badge, counter,
        // modifiers and notes leave the name and the button as the things to measure.
        const QByteArray body = "import \"qrc:/screens/kitchen\"\nKitchenItemRow { compact: "
            + QByteArray(compact ? "true" : "false") + "\n modelData: ({ itemId: 9, name: \"" + name.toUtf8()
            + "\", quantity: 1, dotFill: \"green\", dotRing: \"green\", dotIcon: \"\", qtyFill: \"#eee\","
              " qtyInk: \"black\", delivered: false, badge: \"\", badgeInk: \"black\", badgeFill: \"white\","
              " counter: \"\", counterInk: \"black\", modifiers: \"\", notes: \"\", actionable: true, showServe: true }) }";
        QQuickItem *row = load(body, QSize(width, 120));
        QVERIFY2(row, qPrintable(capturedWarnings.join('\n')));
        QQuickItem *label = find(QStringLiteral("itemName"));
        QVERIFY(label);
        // The limit is one line per word. "Bruschetta" must stay on one line and "Crispy Calamari
        // Rings" may take three; a line more means that a word was split.
        const int words = int(name.split(' ').size());
        QVERIFY2(label->property("lineCount").toInt() <= words,
                 qPrintable(QStringLiteral("%1 lines in %2 px").arg(label->property("lineCount").toInt()).arg(label->parentItem()->width())));
        QQuickItem *serve = findIn(row, QStringLiteral("serveItem"));
        // The label sits deeper in the row, so it is mapped to the row's coordinates. Serve's own
        // x and y are used as they are, which holds as long as Serve is a direct child of the row.
        const QRectF text = label->mapRectToItem(row, QRectF(0, 0, label->width(), label->height()));
        const QRectF button(serve->x(), serve->y(), serve->width(), serve->height());
        // Holds for both layouts, Serve beside the name or under the line, since it asks only that
        // the two do not overlap and that Serve ends inside the row. Half a pixel is allowed for
        // fractional positions.
        QVERIFY2(!text.intersects(button) && button.right() <= row->width() + 0.5,
                 qPrintable(QStringLiteral("name %1,%2 %3x%4, Serve %5,%6 in %7x%8")
                                .arg(text.x()).arg(text.y()).arg(text.width()).arg(text.height())
                                .arg(button.x()).arg(button.y()).arg(row->width()).arg(row->height())));
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    // The kitchen menu at the README's window: every label whole.
    void menuLabelsAreWhole()
    {
        QQuickItem *shell = load("import \"qrc:/screens/kitchen\"\nKitchenShell {}", QSize(1024, 700));
        QVERIFY(shell);
        tap(find(QStringLiteral("kitchenMenu")));
        QTRY_VERIFY(find(QStringLiteral("menuEntry_kot_reset")));
        int labels = 0;
        // Starts at the window's root, so that a menu drawn outside the shell's own item is
        // searched too.
        QList<QQuickItem *> queue{window->contentItem()};
        while (!queue.isEmpty()) {
            QQuickItem *item = queue.takeFirst();
            if (item->objectName() == u"menuEntryLabel" && item->isVisible()) {
                ++labels;
                QVERIFY2(!item->property("truncated").toBool(), qPrintable(item->property("text").toString()));
            }
            queue << item->childItems();
        }
        // Without this the test would pass when no label was found at all.
        QVERIFY(labels >= 4);
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    // A chosen entry closes its menu (and may leave the screen, as the mode
    // entries do) only after the press is over: a tap handler released
    // outside any window warns "QObject::disconnect: Unexpected nullptr parameter".
    void menuChoiceLeavesNoWarning()
    {
        // Set before the first press, since it takes effect only for messages that come after it.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Unexpected nullptr parameter")));
        QVERIFY(load("import \"qrc:/screens/kitchen\"\nKitchenShell {}", QSize(1366, 768)));
        QTRY_VERIFY(find(QStringLiteral("kitchenSortChip")));
        tapSettled(find(QStringLiteral("kitchenSortChip")));
        QQuickItem *oldest = nullptr;
        // The assignment sits inside the condition so that each retry looks again; the entry does
        // not exist until the menu has opened.
        QTRY_VERIFY((oldest = find(QStringLiteral("menuEntry_oldest"))));
        tapSettled(oldest);
        QTRY_COMPARE(kitchen->ticketSort(), KitchenTicketSort::oldest);
        // The choice takes effect before the menu is gone, so its closing is waited for
        // separately.
        QTRY_VERIFY(!find(QStringLiteral("menuEntry_oldest")));
        // The controller is shared, and the tests after this one expect the priority sort.
        kitchen->setTicketSort(KitchenTicketSort::priority);
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));

        // "Register POS" leaves the kitchen mode and its screen.
        router->attach(rig->controller.get(), kitchen.get());
        QVERIFY(load("import \"qrc:/app\"\nPosRootRouterView {}", QSize(1366, 768)));
        QTRY_VERIFY(find(QStringLiteral("kitchenShell")));
        tapSettled(find(QStringLiteral("kitchenMenu")));
        QQuickItem *entry = nullptr;
        QTRY_VERIFY((entry = find(QStringLiteral("menuEntry_register"))));
        tapSettled(entry);
        QTRY_COMPARE(rig->controller->workMode(), PosWorkMode::register_);
        // The old screen must be gone, not just the mode changed, before the warnings of the press
        // can be judged.
        QTRY_VERIFY(!find(QStringLiteral("menuEntry_register")));
        QVERIFY(nextFrame() && nextFrame()); // a warning of the press's end
        // Takes the router off the live controllers and, below, puts the shared register back in
        // kitchen mode for the tests that follow.
        router->attach(nullptr, nullptr);
        posWait(rig->controller->selectWorkMode(PosWorkMode::kitchen));
    }

    // The sort and station chips say what they choose when the pointer rests on them.
    void selectChipsShowTheirTooltips()
    {
        QVERIFY(load("import \"qrc:/screens/kitchen\"\nKitchenShell {}", QSize(1366, 768)));
        for (const auto &[name, text] : {std::pair{"kitchenSortChip", "Sort"}, std::pair{"kitchenStationChip", "Station"}}) {
            QQuickItem *chip = nullptr;
            QTRY_VERIFY((chip = find(QString::fromLatin1(name))));
            QObject *tip = nullptr;
            // The tooltip's C++ class is private to Qt Quick Controls, so it is recognised by its
            // class name.
            for (QObject *child : chip->findChildren<QObject *>())
                if (child->inherits("QQuickToolTip"))
                    tip = child;
            QVERIFY2(tip, name);
            // A corner first, so that the next move enters the chip and starts a hover even if the
            // pointer was already there.
            QTest::mouseMove(window, QPoint(5, 5));
            QTest::mouseMove(window, chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2)).toPoint());
            // A tooltip opens after a delay, hence the retry.
            QTRY_VERIFY2(tip->property("visible").toBool(), name);
            QCOMPARE(tip->property("text").toString(), QString::fromLatin1(text));
        }
        // Leaves the pointer off the chips, so that no tooltip opens in the next test's screen.
        QTest::mouseMove(window, QPoint(5, 5));
    }

    // The filter order dialog moves a row only by its handle.
    void filterOrderDialogDragsByTheHandle()
    {
        // filterOrder is shared by all the tests, so the drags below need a known start.
        posWait(filterOrder->resetToDefault());
        QVERIFY(load("import \"qrc:/screens/kitchen\"\nKotFilterOrderDialog {}", QSize(1024, 800)));
        QQuickItem *handle = find(QStringLiteral("filterHandle_all"));
        QQuickItem *row = find(QStringLiteral("filterRow_all"));
        QVERIFY(handle && row);
        QVERIFY(atRest()); // the dialog's entrance
        // Dragging the row's text does nothing.
        const QPoint text = row->mapToScene(QPointF(120, row->height() / 2)).toPoint();
        // The drag goes in steps of 10 px with a short pause, as a hand would do it; a single jump
        // might not be taken for a drag.
        QTest::mousePress(window, Qt::LeftButton, {}, text);
        for (int dy = 10; dy <= 130; dy += 10)
            QTest::mouseMove(window, text + QPoint(0, dy), 10);
        QTest::mouseRelease(window, Qt::LeftButton, {}, text + QPoint(0, 130));
        QVERIFY(atRest()); // a drop would have moved the rows
        // The press covered 130 px, more than the drag by the handle below, so distance is not why
        // nothing moved.
        QCOMPARE(filterOrder->orderedKeys(), KitchenKotFilterOrder::defaultOrder());
        // Below the third row by the handle: online, pos, all, ...
        const QPoint grip = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
        QTest::mousePress(window, Qt::LeftButton, {}, grip);
        for (int dy = 10; dy <= 120; dy += 10)
            QTest::mouseMove(window, grip + QPoint(0, dy), 10);
        QTest::mouseRelease(window, Qt::LeftButton, {}, grip + QPoint(0, 120));
        // The drag alone has changed the shared order, before the dialog is confirmed. Two keys
        // now stand before "all".
        QTRY_COMPARE(filterOrder->orderedKeys(),
                     (QStringList{"online", "pos", "all", "kiosk", "dine_in", "pickup", "delivery"}));
        QTRY_VERIFY(find(QStringLiteral("filterRow_all")));
        tap(find(QStringLiteral("footerCancel")));
        // Cancel has to take back an order that was already in effect, not merely close the
        // dialog.
        QTRY_COMPARE(filterOrder->orderedKeys(), KitchenKotFilterOrder::defaultOrder());
        posWait(filterOrder->resetToDefault());
    }

    // A newer build known to the register shows its banner above the kitchen header.
    void updateBannerAtTheTop()
    {
        QQuickItem *shell = load("import \"qrc:/screens/kitchen\"\nKitchenShell {}", QSize(1366, 768));
        QVERIFY(shell);
        // No banner before the check, so the one found later comes from the reply set below.
        QVERIFY(!find(QStringLiteral("optionalUpdateBanner")));
        const QJsonObject update{{"latest_version", "9.0.0"}, {"status", "optional"}};
        // The update notice rides on the sync reply, next to an empty sync object, so it has to be
        // scripted before the check.
        rig->server.setReply("GET", syncPath,
                             FakeReply::json(200, wrapped(QJsonObject{{"sync", QJsonObject{}}, {"app_update", update}})));
        posWait(rig->controller->checkForUpdates());
        QQuickItem *banner = nullptr;
        QTRY_VERIFY((banner = find(QStringLiteral("optionalUpdateBanner"))));
        // The banner may exist before it has any height, and the comparison below would then prove
        // nothing.
        QTRY_VERIFY(banner->height() > 0);
        QQuickItem *title = find(QStringLiteral("kitchenTitle"));
        QVERIFY(title);
        // Compares the title's top edge with the banner's bottom edge, both in scene coordinates
        // since they have different parents.
        QVERIFY(title->mapToScene(QPointF()).y() >= banner->mapToScene(QPointF(0, banner->height())).y());
    }

    // A short board (a 700 px window, or 768 under the update strip) with a
    // six-line ticket with an allergy note, and a note on its sixth line, in
    // each of four lanes: the lanes take the full card, whose fold says a
    // note lies under it and opens the ticket at a tap; every line and the
    // whole note lie above its buttons, and scrolling the lane brings each
    // button whole into view. The filter chips keep to one row.
    void shortLanesShowWholeTickets_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("banner");
        QTest::newRow("1024x700") << QSize(1024, 700) << false;
        QTest::newRow("1024x700 banner") << QSize(1024, 700) << true;
        QTest::newRow("1366x768 banner") << QSize(1366, 768) << true;
    }
    void shortLanesShowWholeTickets()
    {
        QFETCH(QSize, size);
        QFETCH(bool, banner);
        const QString allergy = QStringLiteral("No onions in the dosa, chutney on the side, pack the sambar apart. "
                                               "Guest is allergic to peanuts and cashews: no nut garnish anywhere");
        const QStringList statuses{"pending", "confirmed", "preparing", "ready"};
        const QString lineNote = QStringLiteral("No sugar: diabetic guest");
        // Lane i gets the long ticket 11 + i and the short one 21 + i. The long one is a minute
        // older and so stands first: K-11 over K-21 in the new lane, K-14 over K-24 in ready.
        for (int i = 0; i < statuses.size(); ++i) {
            QJsonObject ticket = ticketJson(11 + i, statuses.at(i), 3, 6);
            ticket["notes"] = allergy;
            // QJsonArray and QJsonObject hand out copies, so the sixth line is taken out, changed
            // and written back into the array, and the array into the ticket.
            QJsonArray lines = ticket.value("order_items").toArray();
            QJsonObject last = lines.at(5).toObject();
            last["notes"] = lineNote;
            lines[5] = last;
            ticket["order_items"] = lines;
            routes->put(statuses.at(i), {ticket, ticketJson(21 + i, statuses.at(i), 2, 3)});
        }
        posWait(kitchen->refresh());
        // Scripts the sync reply with or without the update and has the register read it. Without
        // app_update the offer made before is withdrawn.
        const auto offerUpdate = [this](bool on) {
            const QJsonObject update{{"latest_version", "9.0.0"}, {"status", "optional"}};
            QJsonObject sync{{"sync", QJsonObject{}}};
            if (on)
                sync["app_update"] = update;
            rig->server.setReply("GET", syncPath, FakeReply::json(200, wrapped(sync)));
            posWait(rig->controller->checkForUpdates());
        };
        if (banner)
            offerUpdate(true);
        // A failed QVERIFY returns from the test at once, so a guard withdraws the offer; the
        // register is shared and the next row would show the banner otherwise.
        const auto cleanup = qScopeGuard([&] {
            if (banner)
                offerUpdate(false);
        });
        QVERIFY(load("import \"qrc:/screens/kitchen\"\nKitchenShell {}", size));
        if (banner)
            QTRY_VERIFY(find(QStringLiteral("optionalUpdateBanner")) && find(QStringLiteral("optionalUpdateBanner"))->height() > 0);
        QTRY_VERIFY(find(QStringLiteral("laneColumn_confirmed")));
        QVERIFY(atRest());
        const auto sceneRect = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
        // root and everything below it, hidden items included, so callers check visibility where
        // it matters.
        const auto descendants = [](QQuickItem *root) {
            QList<QQuickItem *> all;
            QList<QQuickItem *> queue{root};
            while (!queue.isEmpty()) {
                QQuickItem *next = queue.takeFirst();
                all << next;
                queue << next->childItems();
            }
            return all;
        };
        // One row of chips, however many: wrapped, they took the lanes' room.
        QQuickItem *strip = find(QStringLiteral("kitchenChipStrip"));
        QVERIFY(strip);
        // Chips in one row share one top edge, so the set ends with a single value. No chips at
        // all would leave it empty and fail as well.
        QSet<qreal> chipRows;
        for (QQuickItem *chip : descendants(strip)) {
            if (chip->objectName().startsWith(u"kotChip_"))
                chipRows.insert(sceneRect(chip).top());
        }
        QCOMPARE(chipRows.size(), 1);
        QVERIFY(strip->height() <= 44);
        // Counts the lanes done and also gives the ticket's number: it is raised before the
        // lookup, so the first lane asks for K-11 and the fourth for K-14.
        int lanes = 0;
        for (const QString &key : QStringList{"new", "confirmed", "preparing", "ready"}) {
            QQuickItem *list = findIn(find(QStringLiteral("laneColumn_") + key), QStringLiteral("laneList"));
            QVERIFY2(list, qPrintable(key));
            ++lanes;
            QMetaObject::invokeMethod(list, "positionViewAtBeginning");
            QQuickItem *card = nullptr;
            KitchenOrderCardState *state = nullptr;
            QTRY_VERIFY2((state = cardOf(list, QStringLiteral("K-%1").arg(11 + lanes - 1), &card)), qPrintable(key));
            // The board's card folds the sixth line and says a note lies under
            // the fold; a tap on the fold opens it whole.
            QCOMPARE(state->view().value("rows").toList().size(), 5);
            QCOMPARE(state->view().value("moreText").toString(), QStringLiteral("+1 more · a note among them"));
            QQuickItem *fold = findIn(card, QStringLiteral("itemsMore"));
            QVERIFY2(fold, qPrintable(key));
            // On a short board the fold can lie below the lane's edge, where a tap would miss it.
            scrollTo(list, fold);
            tapSettled(fold);
            QTRY_VERIFY2(state->expanded(), qPrintable(key));
            // The top of a ListView is originY less the top margin, not 0, because its origin can
            // shift as delegates come and go.
            list->setProperty("contentY", list->property("originY").toReal() - list->property("topMargin").toReal());
            QVERIFY(atRest());
            // Every line and the whole note, above the buttons.
            QQuickItem *lines = findIn(card, QStringLiteral("cardLines"));
            QQuickItem *note = findIn(card, QStringLiteral("notesCallout"));
            QQuickItem *primary = findIn(card, QStringLiteral("primaryAction"));
            QVERIFY2(lines && note && primary, qPrintable(key));
            // Everything is compared in scene coordinates, as the lines, the note and the button
            // have different parents.
            const qreal buttonsTop = sceneRect(primary).top();
            QVERIFY2(sceneRect(lines).bottom() <= buttonsTop && sceneRect(note).bottom() <= buttonsTop,
                     qPrintable(QStringLiteral("%1: lines end at %2, note at %3, buttons start at %4")
                                    .arg(key).arg(sceneRect(lines).bottom()).arg(sceneRect(note).bottom()).arg(buttonsTop)));
            int rows = 0;
            for (QQuickItem *row : descendants(lines)) {
                if (row->objectName().startsWith(u"itemRow_") && row->isVisible()) {
                    ++rows;
                    // A row reaching out of its box would be cut off or drawn over what comes
                    // next.
                    QVERIFY2(sceneRect(lines).contains(sceneRect(row)), qPrintable(key));
                }
            }
            // All six lines are rows now, the one from under the fold included.
            QCOMPARE(rows, 6);
            // Found by its full text, so a shortened string fails here, while text cut off only on
            // screen is caught by the truncated check.
            QQuickItem *noteText = nullptr;
            for (QQuickItem *text : descendants(note)) {
                if (text->property("text").toString() == allergy)
                    noteText = text;
            }
            QVERIFY2(noteText && !noteText->property("truncated").toBool(), qPrintable(key));
            QVERIFY2(sceneRect(card).contains(sceneRect(noteText)), qPrintable(key));
            bool lineNoteShown = false;
            for (QQuickItem *text : descendants(lines))
                lineNoteShown = lineNoteShown || (text->isVisible() && text->property("text").toString() == lineNote);
            QVERIFY2(lineNoteShown, qPrintable(key));
            // The lane scrolls to the card's end: each button whole, its label too.
            const qreal cardBottom = card->y() + card->height();
            const qreal shownHeight = list->height();
            // Puts the card's end 12 px above the lane's lower edge: an end at 700 in a view of
            // 400 gives a contentY of 312. A card that fits would give a value above the list's
            // top, so the top is the lower limit.
            list->setProperty("contentY", std::max(list->property("originY").toReal() - list->property("topMargin").toReal(),
                                                   cardBottom - shownHeight + 12));
            QVERIFY(atRest());
            const QRectF shown = sceneRect(list);
            for (const char *button : {"primaryAction", "bumpPriority", "moveToReady", "alternateAction"}) {
                QQuickItem *b = findIn(card, QString::fromLatin1(button));
                // Which buttons a card has depends on its lane, so a missing one is passed over.
                // primaryAction was already required above.
                if (!b)
                    continue;
                for (QQuickItem *text : descendants(b)) {
                    // Items without a truncated property read as false, so all the descendants can
                    // be asked.
                    QVERIFY2(!text->property("truncated").toBool(),
                             qPrintable(QStringLiteral("%1: %2 reads \"%3\" in %4 px").arg(key, button)
                                            .arg(text->property("text").toString()).arg(b->width())));
                }
                const QRectF at = sceneRect(b);
                QVERIFY2(shown.contains(at), qPrintable(QStringLiteral("%1: %2 at %3..%4, lane %5..%6")
                                                            .arg(key, button).arg(at.top()).arg(at.bottom())
                                                            .arg(shown.top()).arg(shown.bottom())));
            }
        }
        // Guards the loop itself: each of the four lanes was really looked at.
        QCOMPARE(lanes, 4);

        // Opened, a ticket stays open in the lane it moves to (at its top, so
        // the lane takes the ticket in at once).
        QQuickItem *confirmed = findIn(find(QStringLiteral("laneColumn_confirmed")), QStringLiteral("laneList"));
        QMetaObject::invokeMethod(confirmed, "positionViewAtBeginning");
        QVERIFY(atRest());
        QQuickItem *newLane = find(QStringLiteral("laneColumn_new"));
        QQuickItem *card = nullptr;
        QVERIFY(cardOf(newLane, "K-11", &card));
        QQuickItem *primary = findIn(card, QStringLiteral("primaryAction"));
        scrollTo(findIn(newLane, QStringLiteral("laneList")), primary);
        tapSettled(primary);
        // K-12 and K-22 were there, and K-11 makes three. The board changes first and the list may
        // follow later, so both are waited for.
        QTRY_COMPARE(kitchen->board().confirmed.size(), 3);
        QTRY_COMPARE(confirmed->property("count").toInt(), 3);
        KitchenOrderCardState *moved = nullptr;
        // Only cards near the view exist as items, so the lane is stepped through card by card
        // until K-11 turns up, wherever the sort has put it.
        for (int i = 0; i < 3 && !moved; ++i) {
            QMetaObject::invokeMethod(confirmed, "positionViewAtIndex", Q_ARG(int, i), Q_ARG(int, 0 /* ListView.Beginning */));
            QVERIFY(atRest());
            moved = cardOf(confirmed, "K-11");
        }
        QVERIFY(moved);
        // The open state has to come along even though another lane now shows the card.
        QVERIFY(moved->expanded());
        QCOMPARE(moved->view().value("rows").toList().size(), 6);
    }

    // Four lanes at 1024 px: a ticket with a token and a table (two marks)
    // and its chips (a partner's delivery with a later round and a raised
    // priority) keeps every chip whole inside its card, and no chip over a mark.
    void contextChipsStayInTheCard_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1024x700") << QSize(1024, 700);
        QTest::newRow("1366x768") << QSize(1366, 768);
    }
    void contextChipsStayInTheCard()
    {
        QFETCH(QSize, size);
        // Ids 9 and 15 are odd and divisible by three, so both tickets have a token and a table.
        // K-9 also gets a partner channel, round 2 and priority 2, the fullest row of chips; K-15
        // keeps round 1 and no priority.
        QJsonObject partner = ticketJson(9, "pending", 3, 2, 2);
        partner["type"] = "delivery";
        partner["source"] = "swiggy";
        partner["kot_round"] = 2;
        QJsonObject counter = ticketJson(15, "pending", 5, 2);
        counter["source"] = "kiosk";
        routes->put("pending", {partner, counter});
        posWait(kitchen->refresh());
        QVERIFY(load("import \"qrc:/screens/kitchen\"\nKitchenShell {}", size));
        QQuickItem *lane = nullptr;
        QTRY_VERIFY((lane = find(QStringLiteral("laneColumn_new"))));
        const auto sceneRect = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
        int chips = 0;
        for (const QString &number : {QStringLiteral("K-9"), QStringLiteral("K-15")}) {
            QQuickItem *card = nullptr;
            QTRY_VERIFY(cardOf(lane, number, &card));
            QQuickItem *row = findIn(card, QStringLiteral("contextRow"));
            QVERIFY(row);
            QList<QQuickItem *> marks;
            for (const char *kind : {"mark_token", "mark_table"})
                marks << findIn(card, QString::fromLatin1(kind));
            // Both marks must be there, or the check for overlaps would have nothing to compare
            // with.
            QVERIFY(!marks.contains(nullptr));
            for (const char *name : {"typeChip", "channelChip", "kotRoundChip", "priorityChip"}) {
                QQuickItem *chip = findIn(card, QString::fromLatin1(name));
                if (!chip)
                    continue;
                ++chips;
                // Inside the card and its context box, clear of the marks.
                const auto placed = [&] {
                    const QRectF at = sceneRect(chip);
                    bool clear = sceneRect(row).contains(at) && sceneRect(card).contains(at);
                    for (QQuickItem *mark : std::as_const(marks))
                        clear = clear && !sceneRect(mark).intersects(at);
                    return clear;
                };
                const auto where = [&] {
                    const QRectF at = sceneRect(chip);
                    return QStringLiteral("%1 %2: %3..%4 x %5..%6, card %7..%8, row %9..%10 x %11..%12")
                        .arg(number, QLatin1String(name)).arg(at.left()).arg(at.right()).arg(at.top()).arg(at.bottom())
                        .arg(sceneRect(card).left()).arg(sceneRect(card).right()).arg(sceneRect(row).left())
                        .arg(sceneRect(row).right()).arg(sceneRect(row).top()).arg(sceneRect(row).bottom());
                };
                QTRY_VERIFY2(placed(), qPrintable(where()));
                QQuickItem *label = findIn(chip, QStringLiteral("chipLabel"));
                QVERIFY2(label && !label->property("truncated").toBool(), qPrintable(where()));
            }
        }
        // Four chips on K-9 (type, channel, round, priority) and two on K-15 (type, channel). The
        // count matters because the loop passes over a chip that is missing.
        QCOMPARE(chips, 6);
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    // A lane scrolled to its end at 1024x700: the ticket that leaves it
    // leaves the others in view, never a lane that looks empty while its
    // count says 2. A new ticket that sorts last comes in at once; one that
    // sorts above the cards shown waits behind the pill, which stands in the
    // lane's header over no card, and comes in at the lane's top.
    void aScrolledLaneKeepsItsCardsInView()
    {
        // The ages of 20, 15 and 10 minutes put K-31 first and K-35 last, so K-35 is the card in
        // view at the lane's end.
        routes->put("pending", {ticketJson(31, "pending", 20, 6), ticketJson(33, "pending", 15, 6),
                                ticketJson(35, "pending", 10, 6)});
        posWait(kitchen->refresh());
        QVERIFY(load("import \"qrc:/screens/kitchen\"\nKitchenShell {}", QSize(1024, 700)));
        QQuickItem *lane = nullptr;
        QTRY_VERIFY((lane = find(QStringLiteral("laneColumn_new"))));
        QQuickItem *list = findIn(lane, QStringLiteral("laneList"));
        QVERIFY(list);
        auto *rows = qobject_cast<PosRowModel *>(list->property("model").value<QObject *>());
        QVERIFY(rows);
        // The model holds its rows back for a while after a scroll; a short quiet time keeps the
        // test from waiting long.
        rows->setQuietTime(100ms);
        QTRY_COMPARE(list->property("count").toInt(), 3);
        QVERIFY(atRest());
        // The cards must overfill the lane clearly, or scrolling to the end would not move it.
        QVERIFY(list->property("contentHeight").toReal() > list->height() + 100);
        QVERIFY(wheelToEnd(list));
        // Until the hold ends, a change of the tickets would not reach the list at once, and the
        // checks below would measure the hold.
        QTRY_VERIFY(!rows->held());
        QVERIFY(atRest());
        const auto sceneRect = [](QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
        // How much of the lane's view the cards cover.
        const auto covered = [&] {
            // Adds up the visible part of each card in the view. A ticket with no item or outside
            // the view adds nothing, so an empty-looking lane gives a value near 0.
            const QRectF view = sceneRect(list);
            qreal height = 0;
            for (const QString &number : {QStringLiteral("K-31"), QStringLiteral("K-33"), QStringLiteral("K-35"),
                                          QStringLiteral("K-37"), QStringLiteral("K-39")}) {
                QQuickItem *card = nullptr;
                if (cardOf(list, number, &card))
                    height += std::max<qreal>(0, sceneRect(card).intersected(view).height());
            }
            return height;
        };
        const auto count = [lane, this] { return findIn(lane, QStringLiteral("laneCountText"))->property("text").toString(); };

        // K-35, the card at the scrolled end, leaves, so the view has to move back to K-31 and
        // K-33.
        routes->put("pending", {ticketJson(31, "pending", 20, 6), ticketJson(33, "pending", 15, 6)});
        posWait(kitchen->refresh());
        QTRY_COMPARE(list->property("count").toInt(), 2);
        QVERIFY(atRest());
        QCOMPARE(count(), QStringLiteral("2"));
        // The 40 px allow for the gaps and margins between cards.
        QVERIFY2(covered() >= list->height() - 40, qPrintable(QString::number(covered())));

        // A newer ticket sorts last: in at once, nothing waits.
        routes->put("pending", {ticketJson(31, "pending", 20, 6), ticketJson(33, "pending", 15, 6),
                                ticketJson(37, "pending", 1, 6)});
        posWait(kitchen->refresh());
        QTRY_COMPARE(list->property("count").toInt(), 3);
        QVERIFY(atRest());
        QCOMPARE(rows->waiting(), 0);
        QVERIFY(!findIn(lane, QStringLiteral("newAbove")));

        // An older one sorts above the cards shown: it waits, told of in the header.
        routes->put("pending", {ticketJson(39, "pending", 40, 6), ticketJson(31, "pending", 20, 6),
                                ticketJson(33, "pending", 15, 6), ticketJson(37, "pending", 1, 6)});
        // Taken before the refresh, so the comparison below shows that the waiting ticket moved
        // nothing in view.
        const qreal before = covered();
        posWait(kitchen->refresh());
        QVERIFY(atRest());
        QCOMPARE(list->property("count").toInt(), 3);
        // The header counts the waiting ticket as well, so it says 4 while the list still holds 3.
        QCOMPARE(count(), QStringLiteral("4"));
        QQuickItem *pill = nullptr;
        QTRY_VERIFY((pill = findIn(lane, QStringLiteral("newAbove"))));
        QCOMPARE(covered(), before);
        // The pill must lie wholly in the lane's header, clear of the list.
        QVERIFY(!sceneRect(pill).intersects(sceneRect(list)));
        QVERIFY(sceneRect(lane).contains(sceneRect(pill)));
        // The pill takes the title's place while it is there, and the title returns once it has
        // been tapped.
        QVERIFY(!findIn(lane, QStringLiteral("laneTitle")));
        tap(pill);
        QTRY_COMPARE(list->property("count").toInt(), 4);
        QVERIFY(atRest());
        QVERIFY(!findIn(lane, QStringLiteral("newAbove")));
        QVERIFY(findIn(lane, QStringLiteral("laneTitle")));
        QQuickItem *top = nullptr;
        QVERIFY(cardOf(list, QStringLiteral("K-39"), &top));
        // Only the top left corner is required, since a card of six lines can be taller than the
        // lane.
        QVERIFY(sceneRect(list).contains(sceneRect(top).topLeft()));
        QVERIFY2(capturedQmlWarnings().isEmpty(), qPrintable(capturedQmlWarnings().join('\n')));
    }

    // A card keeps its expanded items across polls.
    void cardsSurviveARefresh()
    {
        QVERIFY(load("import \"qrc:/screens/kitchen\"\nKitchenShell {}", QSize(1920, 1080)));
        QQuickItem *card = nullptr;
        QTRY_VERIFY(cardOf(find(QStringLiteral("laneColumn_new")), "K-1", &card));
        // The card's own item is the root here, so this gives the state of exactly that card.
        KitchenOrderCardState *state = cardOf(card, "K-1");
        // K-1 has six lines, five shown. None of them has a note, so the text ends at the count.
        QCOMPARE(state->view().value("moreText").toString(), QStringLiteral("+1 more"));
        QQuickItem *summary = findIn(card, QStringLiteral("itemsSummary"));
        QVERIFY(summary);
        tapSettled(summary);
        QTRY_VERIFY(state->expanded());
        posWait(kitchen->refresh());
        // Compares pointers: the refresh has to keep the same state object, as a new one with
        // equal data would have lost what the user opened.
        QCOMPARE(cardOf(find(QStringLiteral("laneColumn_new")), "K-1"), state);
        QVERIFY(state->expanded());
        // The fold stays open as well: all six lines are still rows after the poll.
        QCOMPARE(state->view().value("rows").toList().size(), 6);
    }
};

QTEST_MAIN(TestKitchenQml)
#include "tst_kitchen_qml.moc"
