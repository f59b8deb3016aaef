// The back office's orders screens in QML: clean loads in both themes, the
// list and panel clicked through, the register's view-details opening the
// same panel, and a KOT printed from it reaching a loopback printer.
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlContext>
#include <QJSValue>
#include <QtTest>

#include <memory>


#include "providers/pos_admin_controller.h"
#include "providers/pos_controller_fixture.h"
#include "screens/cart/pos_row_model.h"
#include "screens/admin/admin_order_detail_sheet.h"
#include "screens/admin/admin_order_detail_state.h"
#include "screens/admin/admin_orders_state.h"
#include "screens/admin/admin_qml_types.h"
#include "screens/pos_orders_sheet/pos_orders_sheet_state.h"
#include "services/printing/pos_channel_print_policy.h"
#include "services/printing/usb_printer_config.h"
#include "support/loopback_printer.h"
#include "support/qml_screen_harness.h"
#include "widgets/pos_overlay_presenter.h"

using namespace ctl_fixture;

namespace {

// Joined with a suffix to form the path that the fake server answers and records under. The query
// is not part of it: a filtered list request is still counted under the same path, and its filter
// is read with queryValue.
const QByteArray admin = "/api/v1/pos/admin";

// Text that is not valid JSON gives an empty object and no error, so a slip in one of the fixtures
// below shows up as missing fields in a later check.
QJsonObject parse(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Used for both the sign-in and the bootstrap reply, so the two agree on what the user may do.
const QStringList manager{"access_pos", "view_orders", "manage_orders"};

// Two rows that differ in what a card can show: order 5 has a token, a customer and an unpaid
// hint, order 6 a table, a captain channel and a paid card. The meta block claims 14 orders on two
// pages although only two rows come, so the pager and the summary can be seen to take their
// figures from it.
const char *listJson = R"({"data":[
    {"id":5,"order_number":"1005","status":"pending","payment_status":"pending","source":"zomato","token":12,
     "type":"delivery","customer_name":"Ravi","total":21,"payment_hint":"Collect on delivery","created_at":"2026-03-05T14:07:00Z"},
    {"id":6,"order_number":"1006","status":"delivered","payment_status":"paid","source":"pos","pos_channel":"captain",
     "type":"dine_in","table_name":"T4","payment_method":"card","total":8.5}],
    "meta":{"current_page":1,"last_page":2,"total":14}})";

// The full form of order 5, with its payment timed out instead of pending as in the list. It
// carries items (14 + 7 = 21, the total), a payment attempt and both kinds of log, so the panel
// has something for its timelines and payment rows. Tests that need another state parse it afresh
// and overwrite single fields.
const char *pendingJson = R"({"id":5,"order_number":"1005","status":"pending","payment_status":"timed_out",
    "payment_method":"phonepe","token":12,"total":21,"customer_name":"Ravi","type":"delivery",
    "created_at":"2026-03-05T14:07:00Z",
    "items":[{"name":"Masala dosa","quantity":2,"line_total":14,"notes":"No onion"},{"name":"Tea","quantity":1,"line_total":7}],
    "status_logs":[{"from_status":"draft","to_status":"pending","user":{"name":"Asha"},"channel":"pos","created_at":"2026-03-05T14:07:00Z"}],
    "payment_attempts":[{"status":"failed","method":"phonepe","amount":21,"failure_reason":"Timed out","created_at":"2026-03-05T14:08:00Z"}],
    "payment_status_logs":[{"from_status":"pending","to_status":"timed_out","channel":"system","created_at":"2026-03-05T14:09:00Z"}]})";

} // namespace

// Runs the real QML screens over state objects whose controllers talk to a fake server, so a tap
// can be checked both by what the screen shows and by the requests that were recorded. One rig,
// one list state and two panel states are built once and shared by the tests, which run in the
// order they are declared. A test that changes the server's list reply therefore puts the usual
// one back before the next starts. Tests that need special answers to dialogs build a panel state
// of their own.
class TestAdminOrdersQml : public QObject, public QmlScreenHarness
{
    Q_OBJECT

    std::unique_ptr<Rig> rig;
    std::unique_ptr<PosAdminController> controller;
    std::unique_ptr<AdminOrdersState> list;
    std::unique_ptr<AdminOrderDetailState> pending;
    std::unique_ptr<AdminOrderDetailState> cancelled;
    QList<qint64> opened;

private slots:
    // The order counts here: the replies must be in place before the list and the panels load, and
    // the states must be loaded and put into the root context before any test loads a snippet that
    // names them.
    void initTestCase()
    {
        QVERIFY(startQml(this));
        registerAdminQmlTypes();
        PosAdminController::resetMenuCacheForTesting();
        rig = std::make_unique<Rig>();
        rig->startSignedIn(manager);
        QJsonObject boot = bootstrapJson(manager);
        boot.insert("marketplace_platforms", QJsonArray{QJsonObject{{"provider", "zomato"}, {"label", "Zomato"}},
                                                        QJsonObject{{"provider", "magicpin"}, {"label", "magicpin"}}});
        rig->answerBootstrap(boot);
        posWait(rig->controller->refreshBootstrap());
        rig->server.setReply("GET", admin + "/orders", FakeReply::json(200, wrapped(parse(listJson))));
        rig->server.setReply("GET", admin + "/orders/5", FakeReply::json(200, wrapped(parse(pendingJson))));
        // The other panel's order covers what order 5 lacks: a cancellation with its reason and
        // note, leave to reopen, and a payment of 12 that was refunded in full.
        rig->server.setReply("GET", admin + "/orders/7", FakeReply::json(200, wrapped(parse(R"({"id":7,"order_number":"1007",
            "status":"cancelled","payment_status":"refunded","can_reopen":true,"cancel_reason":"item_unavailable",
            "cancel_note":"Out of paneer","total":12,"payments":[{"method":"upi","amount":12},{"method":"refund","amount":12}]})"))));
        // The status change is answered with the whole order at its new status, not just the
        // changed field.
        QJsonObject confirmed = parse(pendingJson);
        confirmed.insert("status", "confirmed");
        rig->server.setReply("PATCH", admin + "/orders/5/status", FakeReply::json(200, wrapped(confirmed)));
        controller = std::make_unique<PosAdminController>(rig->api.get(), rig->controller.get());
        AdminOrdersState::Neighbours n = AdminOrdersState::Neighbours::standard();
        // Records the id and opens nothing, so the list can be tested without a panel coming up
        // over it. The co_return is what makes this empty body a coroutine.
        n.openDetail = [this](PosAdminController *, qint64 id, AdminOrderSummary) -> QCoro::Task<void> {
            opened << id;
            co_return;
        };
        list = std::make_unique<AdminOrdersState>(controller.get(), rig->controller.get(), n);
        posWait(list->reload());
        // Each panel over its own controller, so both stay loaded.
        auto *second = new PosAdminController(rig->api.get(), rig->controller.get(), this);
        pending = std::make_unique<AdminOrderDetailState>(controller.get(), rig->controller.get(), "5", AdminOrderSummary{},
                                                          AdminOrderDetailState::Neighbours::standard(nullptr));
        cancelled = std::make_unique<AdminOrderDetailState>(second, rig->controller.get(), "7", AdminOrderSummary{},
                                                            AdminOrderDetailState::Neighbours::standard(nullptr));
        posWait(pending->fetch());
        posWait(cancelled->fetch());
        // The root context keeps plain pointers and does not own these states, which is why
        // cleanup stops QML before it destroys them.
        QQmlContext *context = engine->rootContext();
        context->setContextProperty("ordersState", list.get());
        context->setContextProperty("pendingState", pending.get());
        context->setContextProperty("cancelledState", cancelled.get());
    }

    // QML goes first because its bindings still read the states. Then each object goes before the
    // one it points at: the panels and the list before the controller, the controller before the
    // rig that holds the API and the server.
    void cleanupTestCase()
    {
        stopQml();
        pending.reset();
        cancelled.reset();
        list.reset();
        controller.reset();
        rig.reset();
    }

    // QtTest calls this before each test function and each data row, so no test starts on the
    // screen of the one before. The server's replies and the shared states are not reset here.
    void init() { resetScreens(); }

    void screensLoadClean_data()
    {
        const QByteArray head = "import Kovra.Admin\nimport \"qrc:/screens/admin\"\n";
        // The list at desktop and phone width, and the panel in both of its forms, each form over
        // a different order so that the pending and the cancelled contents are both loaded.
        addCleanLoadRows({
            {head + "AdminOrdersScreen { state: ordersState }", QSize(1280, 800)},
            {head + "AdminOrdersScreen { state: ordersState }", QSize(390, 760)},
            {head + "AdminOrderDetailSheet { sidePanel: true; state: pendingState }", QSize(520, 900)},
            {head + "AdminOrderDetailSheet { sidePanel: false; state: cancelledState }", QSize(390, 800)},
        });
    }
    void screensLoadClean() { runCleanLoadRow(); }

    // Each tap on a filter is checked by counting the list requests before it and waiting for the
    // count to grow. Only then is the newest request looked at, as it could otherwise still be an
    // older one.
    void listChipsCardsAndPager()
    {
        QVERIFY(load("import Kovra.Admin\nimport \"qrc:/screens/admin\"\nAdminOrdersScreen { state: ordersState }",
                     QSize(1280, 800)));
        QTRY_VERIFY(find("orderCard_5"));
        QVERIFY(find("partnerRow"));
        QVERIFY(find("ordersPager"));
        // Both figures come from the reply's meta block; the rows alone would give 2 orders.
        QCOMPARE(find("pageLabel")->property("text").toString(), QStringLiteral("Page 1 of 2 · 14 orders"));
        QTRY_VERIFY(find("autoRefresh")->property("text").toString().startsWith("Auto-refresh"));
        QVERIFY(find("paymentHint")); // the unpaid order's hint

        QTRY_VERIFY(!list->loading()); // the screen's own first load
        // Counted after the first load has ended, so that load cannot be taken for the answer to
        // the tap.
        const int before = int(rig->server.requestsTo("GET", admin + "/orders").size());
        tap(find("status_pending"));
        QTRY_VERIFY(rig->server.requestsTo("GET", admin + "/orders").size() > before);
        QCOMPARE(rig->server.requestsTo("GET", admin + "/orders").last().queryValue("status"), QStringLiteral("pending"));
        // The fake server gives the same reply whatever the filter is, so the count stays at 14
        // and only the last part of the line is new.
        QTRY_COMPARE(find("ordersSummary")->property("text").toString(),
                     QStringLiteral("14 orders  ·  Today  ·  Pending"));
        QTRY_VERIFY(!list->loading());
        const int filtered = int(rig->server.requestsTo("GET", admin + "/orders").size());
        tap(find("status_all"));
        // The pending list shows order 5 too: tap it once the whole list came
        // and its card stood still, or the press meant for it goes nowhere.
        QTRY_VERIFY(rig->server.requestsTo("GET", admin + "/orders").size() > filtered);
        QTRY_VERIFY(!list->loading());
        QTRY_VERIFY(find("orderCard_5"));
        QVERIFY(atRest());
        QTRY_VERIFY(standsStill(find("orderCard_5")));
        tap(find("orderCard_5"));
        QTRY_COMPARE(opened, QList<qint64>{5});
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // Moves the shared pending state on to confirmed and leaves it there. The tests after this one
    // do not use that state; one that did would have to fetch the order again.
    void panelShowsTheOrderAndMovesIt()
    {
        QVERIFY(load("import Kovra.Admin\nimport \"qrc:/screens/admin\"\n"
                     "AdminOrderDetailSheet { sidePanel: true; state: pendingState }",
                     QSize(520, 1600)));
        QTRY_VERIFY(find("detailNumber"));
        QCOMPARE(find("detailNumber")->property("text").toString(), QStringLiteral("#1005"));
        QVERIFY(find("checkPayment"));
        QVERIFY(find("statusTimeline"));
        QVERIFY(find("paymentTimeline"));
        QVERIFY(find("paymentRow_0"));
        QVERIFY(find("printRow"));
        // The current step glows in the accent.
        QQuickItem *glow = find("currentStepGlow");
        QVERIFY(glow);
        // HexArgb puts the alpha first, as #AARRGGBB, so the comparison covers the 0.45 opacity as
        // well as the brand colour. Only the end of the shadow text is compared.
        QVERIFY(shadowsText(glow).endsWith(posWithAlpha(PosTheme::brand(), 0.45).name(QColor::HexArgb)));
        // While a change runs, the payment check shows a spinner in place of its icon.
        QQuickItem *check = find("checkPayment");
        // Seen before the tap, so that its absence later can be put down to the running change.
        // The search is limited to this button.
        QVERIFY(find("buttonIcon", check));
        QJsonObject confirmed = parse(pendingJson);
        confirmed.insert("status", "confirmed");
        // The 300 ms delay keeps the change running long enough for the polling check to catch the
        // spinner; an instant answer could come and go between two polls.
        rig->server.setReply("PATCH", admin + "/orders/5/status", FakeReply::json(200, wrapped(confirmed)).delayed(300));
        tap(find("forwardButton"));
        QTRY_VERIFY(find("buttonSpinner", check));
        QVERIFY(!find("buttonIcon", check));
        QTRY_COMPARE(rig->requestsTo("PATCH", admin + "/orders/5/status"), 1);
        // The index counts the workflow's steps from 0, so one step forward from pending puts
        // confirmed at 1.
        QTRY_COMPARE(pending->workflow().value("index").toInt(), 1);
        QTRY_VERIFY(find("buttonIcon", check));
        QVERIFY(!find("buttonSpinner", check));
        QTRY_VERIFY(find("backwardButton"));
        QQuickItem *undo = find("actionIcon", find("backwardButton"));
        QVERIFY(undo);
        QCOMPARE(undo->property("name").toString(), QStringLiteral("undo"));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // The 10 s refresh updates the cards in place: a list scrolled down stays
    // on the same first card, and a changed order shows its new status.
    void refreshKeepsTheScrolledList()
    {
        // Ten orders with the ids 100 to 109. Despite its name, the parameter sets the status of
        // the seventh row (i == 6, id 106); the others stay pending. The two replies made with it
        // thus differ in one field of one order.
        auto page = [](const QString &firstStatus) {
            QJsonArray rows;
            for (int i = 0; i < 10; ++i) {
                rows.append(QJsonObject{{"id", 100 + i}, {"order_number", QString::number(2000 + i)},
                                        {"status", i == 6 ? firstStatus : QStringLiteral("pending")},
                                        {"payment_status", "pending"}, {"source", "pos"}, {"type", "dine_in"}, {"total", 5}});
            }
            return FakeReply::json(200, wrapped(QJsonObject{{"data", rows},
                                                            {"meta", QJsonObject{{"current_page", 1}, {"last_page", 1}, {"total", 10}}}}));
        };
        rig->server.setReply("GET", admin + "/orders", page("pending"));
        posWait(list->reload());
        QVERIFY(load("import Kovra.Admin\nimport \"qrc:/screens/admin\"\nAdminOrdersScreen { state: ordersState }",
                     QSize(1280, 600)));
        QTRY_VERIFY(find("orderCard_100"));
        QTRY_VERIFY(!list->loading()); // the screen's own first load
        auto *view = find("orderCards");
        QVERIFY(view);
        // The scroll to 300 below needs at least that much content beyond the view's height, or it
        // would land past the end of the list.
        QVERIFY(view->property("contentHeight").toReal() - view->height() > 300);
        const qreal scrolled = 300;
        view->setProperty("contentY", scrolled);
        QVERIFY(atRest()); // the cards scrolled into view are laid out
        // The child items come in no promised order, so the topmost is found by comparing
        // positions. Card positions and contentY share the content's coordinates. With contentY at
        // 300, a card from 250 to 370 still counts because its lower edge is below the top, while
        // one that ends exactly at 300 does not. Gives null when no card qualifies.
        auto firstVisible = [view]() {
            const qreal top = view->property("contentY").toReal();
            QQuickItem *content = view->property("contentItem").value<QQuickItem *>();
            QQuickItem *first = nullptr;
            for (QQuickItem *card : content->childItems()) {
                if (card->objectName().startsWith("orderCard_") && card->y() + card->height() > top
                    && (!first || card->y() < first->y()))
                    first = card;
            }
            return first;
        };
        QQuickItem *before = firstVisible();
        QVERIFY(before);
        const QString name = before->objectName();
        // Measured against the view and not the content, so it stays the same if the list scrolls
        // by as much as the card moves.
        const qreal onScreen = before->mapToItem(view, QPointF()).y();

        rig->server.setReply("GET", admin + "/orders", page("confirmed"));
        // The card holds its row as a JavaScript object once QML has assigned it.
        auto statusOf = [](QQuickItem *card) {
            QVariant row = card->property("card");
            if (row.metaType() == QMetaType::fromType<QJSValue>())
                row = row.value<QJSValue>().toVariant();
            return row.toMap().value("status").toString();
        };
        // A tick while a load runs (the screen's own first one may still be
        // starting) does nothing, so tick as the 10 s timer would until it lands.
        // A loaded machine spreads the loads and the list's rest after the scroll.
        QTRY_VERIFY_WITH_TIMEOUT((list->autoRefreshTick(), statusOf(find("orderCard_106")) == u"confirmed"), 20000);
        // What the eye holds on to stays where it was (the list may scroll to keep it there).
        QCOMPARE(firstVisible(), before);
        QCOMPARE(before->mapToItem(view, QPointF()).y(), onScreen);
        // A view may reuse a card item for another row, so the same item in the same place is not
        // enough: its name shows that it still stands for the same order.
        QCOMPARE(before->objectName(), name);
        // The server is shared with the tests that follow, so its usual list goes back.
        rig->server.setReply("GET", admin + "/orders", FakeReply::json(200, wrapped(parse(listJson))));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // The next page, asked for right after scrolling the first to its end on
    // a phone (the first time the server fails), opens at its first card with
    // every order and no pill.
    void nextPageOpensAtItsFirstCard()
    {
        auto failOnce = std::make_shared<bool>(true);
        rig->server.setHandler("GET", admin + "/orders", [failOnce](const RecordedRequest &request) {
            // A request without a page number reads as 0 and is raised to 1. The page is built
            // into the ids: page 1 has 100 to 109 and page 2 has 200 to 209, so a card's name
            // tells which page it came from.
            const int at = std::max(1, request.queryValue("page").toInt());
            // The exchange gives true once and leaves false behind, so the first request for page
            // 2 fails and the next one gets its rows. The flag is shared so that copies of the
            // handler see the same value.
            if (at == 2 && std::exchange(*failOnce, false))
                return FakeReply::json(500, QJsonObject{{"message", "Server error"}});
            QJsonArray rows;
            for (int i = 0; i < 10; ++i) {
                const int id = at * 100 + i;
                rows.append(QJsonObject{{"id", id}, {"order_number", QString::number(1000 + id)}, {"status", "pending"},
                                        {"payment_status", "pending"}, {"source", "pos"}, {"type", "dine_in"},
                                        {"total", 5}});
            }
            return FakeReply::json(200, wrapped(QJsonObject{
                {"data", rows}, {"meta", QJsonObject{{"current_page", at}, {"last_page", 2}, {"total", 20}}}}));
        });
        posWait(list->reload());
        QVERIFY(load("import Kovra.Admin\nimport \"qrc:/screens/admin\"\nAdminOrdersScreen { state: ordersState }",
                     QSize(390, 760)));
        QTRY_VERIFY(find("orderCard_100"));
        QTRY_VERIFY(!list->loading());
        auto *view = find("orderCards");
        QVERIFY(view);
        QVERIFY(atRest());
        QTRY_VERIFY(list->canNext()); // the screen's own first load has ended
        // Scrolled to its end and the next page asked for at once.
        QVERIFY(wheelToEnd(view));
        tap(find("nextPage"));
        // The failed page has to be reported and the pager usable again before the second try, or
        // the next tap could fall on a button that does not react.
        QTRY_VERIFY(!list->error().isEmpty());
        QTRY_VERIFY(list->canNext());
        QVERIFY(wheelToEnd(view));
        tap(find("nextPage"));
        QTRY_VERIFY(find("orderCard_200"));
        QTRY_VERIFY(!list->loading());
        QVERIFY(atRest());
        auto *cards = qobject_cast<QAbstractItemModel *>(list->cardModel());
        // Ten and not twenty: the rows of page 2 took the place of page 1's and were not added to
        // them.
        QCOMPARE(cards->rowCount(), 10);
        // Compared with originY and not with 0, because a ListView may move the start of its
        // content when rows come and go.
        QCOMPARE(view->property("contentY").toReal(), view->property("originY").toReal());
        QQuickItem *first = find("orderCard_200");
        QCOMPARE(first->mapToItem(view, QPointF()).y(), 0.0);
        QQuickItem *pill = find("newAbove");
        QVERIFY(!pill);
        // The fixed reply takes the handler's place, and the reload brings the shared list state
        // back to it before the next test.
        rig->server.setReply("GET", admin + "/orders", FakeReply::json(200, wrapped(parse(listJson))));
        posWait(list->reload());
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // Scrolled to the end of page 1, three new orders come (a second device):
    // they push the page's last three onto page 2, but no card in view moves
    // or goes and nothing blank opens; the pill says 3 and, tapped, shows the
    // page as the server has it now, from its first card.
    void newOrdersLeaveTheCardsInView_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("desk") << QSize(1366, 768);
        QTest::newRow("phone") << QSize(412, 915);
    }
    // The book plays the server's order list, newest first, and the handler cuts its pages from it
    // at each request. Putting ids in front of it is thus all it takes for new orders to arrive.
    // The view is measured before and after the reload, and only the tap on the pill may change
    // what it shows.
    void newOrdersLeaveTheCardsInView()
    {
        QFETCH(QSize, size);
        auto book = std::make_shared<QList<int>>();
        for (int id = 1030; id >= 1021; --id)
            book->append(id);
        rig->server.setHandler("GET", admin + "/orders", [book](const RecordedRequest &request) {
            // Rounds up to whole pages: 10 orders give (10 + 9) / 10 = 1, and 13 give 22 / 10 = 2.
            // The book must not be empty, as the last page would then be 0 and the clamp below
            // needs an upper bound no lower than 1.
            const int last = int(book->size() + 9) / 10;
            const int at = std::clamp(request.queryValue("page").toInt(), 1, last);
            QJsonArray rows;
            // With 13 orders, page 1 holds 1033 to 1024, and page 2 starts at position 10 with the
            // three that are left, 1023 to 1021.
            for (int id : book->mid((at - 1) * 10, 10))
                rows.append(QJsonObject{{"id", id}, {"order_number", QString::number(id)}, {"status", "pending"},
                                        {"payment_status", "pending"}, {"source", "pos"}, {"type", "dine_in"},
                                        {"total", 5}});
            return FakeReply::json(200, wrapped(QJsonObject{
                {"data", rows},
                {"meta", QJsonObject{{"current_page", at}, {"last_page", last}, {"total", int(book->size())}}}}));
        });
        // A failing QtTest check returns from the function at once, so lines at its end would be
        // skipped. The guard puts the list back on either way out.
        const auto restore = qScopeGuard([this] {
            rig->server.setReply("GET", admin + "/orders", FakeReply::json(200, wrapped(parse(listJson))));
            posWait(list->reload());
        });
        posWait(list->reload());
        QVERIFY(load("import Kovra.Admin\nimport \"qrc:/screens/admin\"\nAdminOrdersScreen { state: ordersState }",
                     size));
        QTRY_VERIFY(find("orderCard_1030"));
        QTRY_VERIFY(!list->loading());
        auto *view = find("orderCards");
        auto *cards = qobject_cast<PosRowModel *>(list->cardModel());
        QVERIFY(view && cards);
        cards->setQuietTime(std::chrono::milliseconds(200));
        QVERIFY(atRest());
        QVERIFY(wheelToEnd(view));
        // The positions are taken only when the model holds nothing back and the view is at rest;
        // otherwise a change left over from the scroll could look like one made by the new orders.
        QTRY_VERIFY(!cards->held());
        QVERIFY(atRest());
        // Maps each card that overlaps the view, even in part, to its top edge measured from the
        // view's. A card at -40 that is 100 high ends at 60 and counts. Comparing two such maps
        // finds a card that moved, went or was added in one step, and the positions have to match
        // exactly.
        const auto inView = [view] {
            QMap<QString, qreal> at;
            QQuickItem *content = view->property("contentItem").value<QQuickItem *>();
            for (QQuickItem *card : content->childItems()) {
                const qreal top = card->mapToItem(view, QPointF()).y();
                if (card->isVisible() && card->objectName().startsWith("orderCard_") && top + card->height() > 0
                    && top < view->height())
                    at.insert(card->objectName(), top);
            }
            return at;
        };
        const QMap<QString, qreal> before = inView();
        // 1021 is the last card of the page, so this shows that the wheel did reach the end and
        // that the map is not empty.
        QVERIFY(before.contains("orderCard_1021"));

        // Each id goes in front of the one before, so 1033 ends up first and the book stays newest
        // first.
        for (int id = 1031; id <= 1033; ++id)
            book->prepend(id);
        posWait(list->reload(1, true));
        QTRY_VERIFY(!cards->held());
        QVERIFY(atRest());
        // The server's page 1 now ends at 1024, so 1021 can be in view only because the list kept
        // its card.
        QCOMPARE(inView(), before);
        QCOMPARE(cards->count(), 10);
        QQuickItem *pill = find("newAbove");
        QVERIFY(pill);
        QVERIFY(pill->isVisible());
        bool saysThree = false;
        // The caption is looked for among everything inside the pill. Items without a text
        // property give an empty string and simply do not match.
        for (QQuickItem *text : pill->findChildren<QQuickItem *>())
            saysThree = saysThree || text->property("text").toString() == u"3 new orders above";
        QVERIFY(saysThree);
        // The label already counts the 13 orders as two pages, while the cards are still those of
        // the old page.
        QVERIFY(find("pageLabel")->property("text").toString().contains("of 2"));

        tap(pill);
        QTRY_VERIFY(!find("newAbove"));
        QTRY_VERIFY(find("orderCard_1033"));
        QVERIFY(atRest());
        // After the tap the page is the server's own, and there 1021 has moved on to page 2.
        QTRY_VERIFY(!find("orderCard_1021"));
        QCOMPARE(view->property("contentY").toReal(), view->property("originY").toReal());
        QCOMPARE(find("orderCard_1033")->mapToItem(view, QPointF()).y(), 0.0);
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // The payment drop-down shows the order's status again when the method
    // question or the refund is not confirmed, or the server refuses the change.
    void paymentDropDownFollowsTheOrder_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("method");
        QTest::addColumn<int>("key");
        // In each row the changes sent and the questions asked add up to one, because a key press
        // ends either in a question that is turned down or in a request that is refused. The wait
        // in the test builds on that sum.
        QTest::addColumn<int>("patches");
        QTest::addColumn<int>("asked"); // questions put before anything is sent
        // Towards "Paid", "Failed" and "Refunded".
        QTest::newRow("method question cancelled") << "pending" << "upi" << int(Qt::Key_Down) << 0 << 1;
        QTest::newRow("change refused") << "timed_out" << "phonepe" << int(Qt::Key_Up) << 1 << 0;
        QTest::newRow("refund not confirmed") << "timed_out" << "phonepe" << int(Qt::Key_Down) << 0 << 1;
    }

    // Works on a panel state and controller of its own, so the shared ones keep their order. Both
    // dialogs are replaced by ones that count the question and turn it down, and the server
    // refuses each payment change. A key press moves the drop-down, which then has to come back to
    // the entry it started from.
    void paymentDropDownFollowsTheOrder()
    {
        QFETCH(QString, status);
        QFETCH(int, key);
        QFETCH(int, patches);
        QFETCH(int, asked);
        QFETCH(QString, method);
        QJsonObject order = parse(pendingJson);
        order.insert("payment_status", status);
        order.insert("payment_method", method);
        rig->server.setReply("GET", admin + "/orders/5", FakeReply::json(200, wrapped(order)));
        rig->server.setReply("PATCH", admin + "/orders/5/payment-status",
                             FakeReply::json(500, QJsonObject{{"message", "Gateway down"}}));
        // The server's record runs on across the data rows: after the refused change it holds one
        // request, so the row that follows has to start counting from there.
        const int before = rig->requestsTo("PATCH", admin + "/orders/5/payment-status");
        auto *owner = new PosAdminController(rig->api.get(), rig->controller.get(), this);
        AdminOrderDetailState::Neighbours n = AdminOrderDetailState::Neighbours::standard(nullptr);
        auto questions = std::make_shared<int>(0);
        n.markPaidMethod = [questions](QStringList) -> QCoro::Task<std::optional<QString>> {
            ++*questions;
            co_return std::nullopt;
        };
        n.confirm = [questions](PosConfirmRequest) -> QCoro::Task<bool> {
            ++*questions;
            co_return false;
        };
        auto errors = std::make_shared<QStringList>();
        n.toast = [errors](QString message, bool error) {
            if (error)
                errors->append(message);
        };
        AdminOrderDetailState state(owner, rig->controller.get(), "5", AdminOrderSummary{}, n);
        posWait(state.fetch());
        engine->rootContext()->setContextProperty("paymentState", &state);
        QVERIFY(load("import Kovra.Admin\nimport \"qrc:/screens/admin\"\n"
                     "AdminOrderDetailSheet { sidePanel: true; state: paymentState }",
                     QSize(520, 1600)));
        QTRY_VERIFY(find("paymentDropDown"));
        QQuickItem *box = find("paymentDropDown");
        // Remembered instead of written out, so the test does not depend on where a status stands
        // in the drop-down's list.
        const int shown = box->property("currentIndex").toInt();
        // Key events go to the item with active focus, so without this the key would not reach the
        // drop-down.
        box->forceActiveFocus();
        QTest::keyClick(window, Qt::Key(key));
        // Waits for whichever of the two outcomes comes, a question or a request. The next line
        // then tells which it was.
        QTRY_COMPARE(rig->requestsTo("PATCH", admin + "/orders/5/payment-status") + *questions, before + patches + asked);
        QCOMPARE(*questions, asked);
        // A refusal says so where the drop-down snapped back.
        QTRY_COMPARE(errors->size(), patches);
        // The selection is compared once the change has ended, since during it the drop-down may
        // still stand on the entry that the key chose.
        QTRY_VERIFY(!state.busy());
        QTRY_COMPARE(box->property("currentIndex").toInt(), shown);
        QCOMPARE(state.paymentStatus(), status);
        // The state is a local object, so the screen bound to it has to go and its context
        // property has to be cleared before the function returns.
        resetScreens();
        engine->rootContext()->setContextProperty("paymentState", nullptr);
        rig->server.setReply("GET", admin + "/orders/5", FakeReply::json(200, wrapped(parse(pendingJson))));
    }

    // The rail: a 12 px dot under the row's top; the line runs to the row's
    // end on every row but the last, and a row without a channel has no chip.
    void timelineRail()
    {
        // The two rows differ in both things under test: the first has a channel and is not the
        // last, the second has no channel and is. Whether a row is the last is told by its own
        // flag.
        QVERIFY(load("import \"qrc:/widgets\"\nStatusChangeTimeline { width: 360; rows: ["
                     "{from: 'Pending', to: 'Confirmed', note: 'ok', actor: 'By Asha', channel: 'POS', date: 'Mar 5', last: false},"
                     "{from: '—', to: 'Ready', note: '', actor: 'System', channel: '', date: '—', last: true}] }",
                     QSize(400, 400)));
        QQuickItem *first = find("statusChange_0");
        QQuickItem *second = find("statusChange_1");
        QVERIFY(first && second);
        QQuickItem *dot = find("railDot", first);
        QVERIFY(dot);
        QCOMPARE(dot->width(), 12.0);
        QCOMPARE(dot->y(), 6.0);
        QQuickItem *line = find("railLine", first);
        QVERIFY(line);
        // The line has to end exactly on the row's lower edge, or a gap would show between it and
        // the next row.
        QCOMPARE(line->y() + line->height(), first->height());
        QVERIFY(!find("railLine", second));
        QVERIFY(find("channelChip", first));
        QVERIFY(!find("channelChip", second));
        QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
    }

    // The avatar: the token over the channel's colours, else the logo with
    // its corners rounded, else (also for a logo that cannot be read) the icon.
    void cardAvatarAndChipLogo_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("chipLogo");
        // Shared by the first two rows. The token row carries the logo as well, so it shows that
        // the token wins the avatar while the chip still uses the logo.
        const QString zomato = "channelColour: '#E23744', channelLogo: 'qrc:/assets/images/integrations/zomato.png', "
                               "channelIcon: 'delivery_dining', channelLabel: 'Zomato'";
        QTest::newRow("token") << "{id: 1, token: '12', " + zomato + "}" << "tokenAvatar" << true;
        QTest::newRow("logo") << "{id: 1, " + zomato + "}" << "avatarLogo" << true;
        QTest::newRow("unreadable logo") << "{id: 1, channelColour: '#E23744', channelLogo: 'qrc:/missing.png', "
                                            "channelIcon: 'delivery_dining', channelLabel: 'Zomato'}"
                                         << "avatarIconTile" << false;
        QTest::newRow("icon") << "{id: 1, channelColour: '#4F46E5', channelIcon: 'point_of_sale', channelLabel: 'POS'}"
                              << "avatarIconTile" << false;
    }
    // Exactly one of the three avatar kinds may exist for a card, so the expected one is waited
    // for and the other two must be absent. The chip is checked apart from the avatar, as it has
    // no token form.
    void cardAvatarAndChipLogo()
    {
        QFETCH(QString, card);
        QFETCH(QString, shown);
        QFETCH(bool, chipLogo);
        // The parentheses make QML read the braces as a JavaScript object; without them they would
        // open a block of statements.
        QVERIFY(load(QByteArray("import Kovra.Admin\nimport \"qrc:/screens/admin\"\nAdminOrderCard { width: 480; card: (")
                         + card.toUtf8() + ") }",
                     QSize(500, 200)));
        QTRY_VERIFY(find(shown));
        for (const char *other : {"tokenAvatar", "avatarLogo", "avatarIconTile"}) {
            if (shown != QLatin1String(other))
                QVERIFY2(!find(other), other);
        }
        // Colour channels are stored as whole numbers, so an opacity of 0.7 does not come back
        // exactly. Rounded to a percentage, 178 / 255 = 0.698 still gives 70.
        if (shown == u"tokenAvatar")
            QCOMPARE(qRound(find("tokenCaption")->property("color").value<QColor>().alphaF() * 100), 70);
        QTRY_COMPARE(find("chipLogo") != nullptr, chipLogo);
        QCOMPARE(find("chipIcon") != nullptr, !chipLogo);
        // The unreadable logo's own complaint is expected; nothing else.
        const QStringList others = capturedWarnings.filter(QRegularExpression("^(?!.*Cannot open: qrc:/missing.png)"));
        QVERIFY2(others.isEmpty(), qPrintable(others.join('\n')));
    }

    // Uses the standard neighbours and not stubs, so the panel opens in the overlay host as it
    // would from the register. The order it was closed with comes back through the awaited call,
    // which therefore stays open while the test prints and taps close.
    void registerViewDetailsOpensThePanelAndPrintsKot()
    {
        // The resolver is static and would carry over to later code, so the end of the test puts
        // an empty one in its place.
        PosChannelPrintPolicy::setResolver([]() { return std::optional(PosChannelPrintPolicy{true, true}); });
        LoopbackPrinter printer;
        // The printer's port is known only once it exists, so the configuration is saved after
        // that and before anything is printed.
        UsbPrinterStorage::save(loopbackPrinterConfig(printer.port()));
        // The slip is asked for by order number, 1005, while the panel's own requests use the id,
        // 5. The prefix match also accepts whatever follows the path.
        rig->server.setReply("GET", "/api/v1/pos/orders/1005/kot",
                             FakeReply::json(200, QJsonObject{{"slips", QJsonArray{textPrintObject("kot", "KITCHEN 2x Masala dosa")}}}),
                             FakePosServer::Match::Prefix);
        rig->server.setReply("GET", admin + "/orders/5", FakeReply::json(200, wrapped(parse(pendingJson))));
        QVERIFY(load("import QtQuick\nPosOverlayHost { }", QSize(1280, 1400)));
        engine->rootContext()->setContextProperty("PosController", rig->controller.get());
        engine->rootContext()->setContextProperty("PrintJobCoordinator", &rig->printJobs);

        // The outer optional tells whether the call has ended, the inner one whether it gave an
        // order back. It is shared so that the coroutine can still write to it if a failed check
        // has already left the function.
        auto answer = std::make_shared<std::optional<std::optional<QJsonObject>>>();
        const QJsonObject row = parse(listJson).value("data").toArray().first().toObject();
        // Captures nothing and takes its data as parameters: those are copied into the coroutine's
        // frame, whereas captures would live in the lambda object, which is gone at the end of
        // this statement. The returned task is kept in a variable while the panel is open.
        auto opening = [](std::shared_ptr<std::optional<std::optional<QJsonObject>>> out,
                          QJsonObject order) -> QCoro::Task<void> {
            const PosOrdersSheetNeighbours neighbours = PosOrdersSheetNeighbours::standard();
            const AdminOrderSummary summary = AdminOrderDetailSheet::summaryOf(order, 5);
            std::optional<QJsonObject> latest = co_await neighbours.orderDetail(order, 5, summary);
            *out = latest;
        }(answer, row);
        QTRY_VERIFY(find("adminOrderDetail"));
        QTRY_VERIFY(find("printKot"));
        QVERIFY(atRest()); // the panel's entrance
        tap(find("printKot"));
        QTRY_COMPARE(printer.jobs().size(), 1);
        QVERIFY(printer.jobs().first().contains("KITCHEN 2x Masala dosa"));
        // The job is noted under the order number as well, so both the bytes sent and the record
        // of a print made by hand are covered.
        QTRY_COMPARE(rig->printJobs.handPrinted, QStringList{"kot 1005"});
        tap(find("closeDetail"));
        QTRY_VERIFY(answer->has_value());
        QCOMPARE(answer->value()->value("id").toInt(), 5);
        // The panel has to be off the overlay before the context properties it may still read are
        // cleared below.
        QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 0);
        engine->rootContext()->setContextProperty("PosController", nullptr);
        engine->rootContext()->setContextProperty("PrintJobCoordinator", nullptr);
        PosChannelPrintPolicy::setResolver({});
    }
};

QTEST_MAIN(TestAdminOrdersQml)
#include "tst_admin_orders_qml.moc"
