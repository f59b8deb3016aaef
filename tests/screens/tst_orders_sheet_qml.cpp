/*
 * Runs the orders sheet's QML in a window, scripts what a loopback server answers, and compares
 * the cards, their positions and the requests the server recorded. A test scripts the reply first,
 * then opens the state and loads the QML that binds to it, because opening already asks for the
 * list. The order list exists in three places: the server's reply, the rows of the state, and the
 * row model behind the cards, which may lag behind the state while a pointer is down or the list
 * is scrolled away. Much of the checking is about that lag. Each test has its own rig, while the
 * QML engine is shared by the whole run.
 */
#include <QtTest>

#include <QJSValue>

#include "orders_sheet_fixture.h"
#include "screens/cart/pos_row_model.h"
#include "services/offline/local_held_order_store.h"
#include "screens/pos_orders_sheet/pos_orders_sheet.h"
#include "screens/pos_orders_sheet/order_card_qml_types.h"
#include "screens/pos_orders_sheet/pos_orders_sheet_host.h"
#include "support/qml_screen_harness.h"
#include "utils/formatting.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/pos_row_hold.h"
#include "widgets/staff_alert_qml_types.h"

using namespace sheet_fixture;

// The orders sheet's QML: clean loads in both themes and every frame, and a
// click-through of its controls against the loopback server.
class TestOrdersSheetQml : public QObject, public QmlScreenHarness
{
    Q_OBJECT

    std::unique_ptr<SheetRig> sheet;

    // Builds the state in the rig, starts it, and publishes it to QML as ordersState. Call it
    // after the first reply is scripted and before loading QML that names ordersState. The
    // returned reference is owned by the rig and ends with it in cleanup().
    PosOrdersSheetState &openSheet(const QString &tab, bool sidePanel = true, bool embedded = false)
    {
        PosOrdersSheetOptions options;
        options.initialTab = tab;
        options.embedded = embedded;
        options.preferSidePanel = sidePanel;
        // The state gets plain pointers to the rig's controller and print queue, so the rig must
        // keep both alive as long as the state.
        sheet->state = std::make_unique<PosOrdersSheetState>(sheet->rig.controller.get(), &sheet->printJobs, options,
                                                             scripted(sheet->script));
        // Started and settled before QML sees it, so the sheet normally loads onto a state that
        // has already had its first answer.
        sheet->state->start();
        sheet->settle();
        engine->rootContext()->setContextProperty("ordersState", sheet->state.get());
        return *sheet->state;
    }

    // An order that may go on to confirmed or cancelled. The tests that press its primary button
    // expect the PATCH for confirmed, the first of the two.
    static QJsonObject pending(qint64 id)
    {
        return order(id, "pending", {{"next_statuses", QJsonArray{"confirmed", "cancelled"}}});
    }

    // The server confirms each of these orders when asked.
    void confirmOnRequest(std::initializer_list<qint64> ids)
    {
        // Replies are set per order path, so an order left out of the list has no confirmation
        // scripted here. Tests also name the neighbours of the card they press, so that a press
        // that went to the wrong order would be answered and then show up in the recorded
        // requests.
        for (qint64 id : ids) {
            const QByteArray path = "/api/v1/pos/orders/" + QByteArray::number(id) + "/status";
            sheet->rig.server.setReply("PATCH", path, FakeReply::json(200, QJsonObject{{"data", QJsonObject{
                                                                          {"order", order(id, "confirmed")}}}}));
        }
    }

    // The mouse held down on the primary button of the list's card at index.
    struct Pressed
    {
        // Stays null when the card or its button was not found. Callers check it before using the
        // other two fields.
        QQuickItem *card = nullptr;
        QPoint at;
        qreal cardY = 0;
    };
    // Presses and does not release: the caller changes the list in between and then releases at
    // the same scene point. The card's position is noted before the press, so that a later
    // comparison shows whether the card moved while held.
    Pressed pressPrimary(int index)
    {
        Pressed pressed;
        QQuickItem *list = find("ordersList");
        // Called by name because the list view's C++ class is not public Qt API. It gives null for
        // an index whose card has not been created.
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, pressed.card), Q_ARG(int, index));
        QQuickItem *button = pressed.card ? find("orderPrimary", pressed.card) : nullptr;
        if (!button)
            return {};
        pressed.at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        pressed.cardY = pressed.card->mapToScene(QPointF()).y();
        QTest::mousePress(window, Qt::LeftButton, {}, pressed.at);
        return pressed;
    }

    // The branch's orders, newest first, served as the server pages them:
    // ten a page; "floor" keeps the orders at a table.
    struct OrderBook
    {
        QList<QJsonObject> orders;
        // Works out one page from the request. With 21 orders at ten a page, last is (21 + 9) / 10
        // = 3, and page 3 takes mid(20, 10), which is the one order left. An empty match still
        // reports one page, with no rows.
        FakeReply serve(const RecordedRequest &request) const
        {
            QList<QJsonObject> matching = orders;
            // Works on the copy made above, so the filter leaves the book itself whole for the
            // next request.
            if (request.queryValue("filter") == u"floor")
                matching.removeIf([](const QJsonObject &o) { return !o.contains("table_id"); });
            // A missing per_page reads as 0. Raising it to 1 keeps the division below valid.
            const int perPage = std::max(1, request.queryValue("per_page").toInt());
            const int total = int(matching.size());
            const int last = std::max(1, (total + perPage - 1) / perPage);
            // A missing page reads as 0 and becomes page 1, and a page past the end becomes the
            // last one. The reply names the page served, which may differ from the one asked for.
            const int at = std::clamp(request.queryValue("page").toInt(), 1, last);
            QJsonArray rows;
            for (const QJsonObject &o : matching.mid((at - 1) * perPage, perPage))
                rows.append(o);
            return FakeReply::json(200, page(rows, QJsonObject{{"current_page", at}, {"last_page", last},
                                                               {"per_page", perPage}, {"total", total}}));
        }
    };
    // The handler and the caller share the book. A test edits the returned book's orders and the
    // next load sees the change, with no new reply to script.
    std::shared_ptr<OrderBook> serveBook(int count)
    {
        auto book = std::make_shared<OrderBook>();
        // Ids run down from count to 1. Those divisible by 3 get a table, so a book of 21 has
        // seven floor orders: 21, 18, 15, 12, 9, 6 and 3.
        for (int id = count; id >= 1; --id)
            book->orders << order(id, "pending", id % 3 == 0 ? QJsonObject{{"table_id", id}} : QJsonObject{});
        // The handler holds its own shared pointer, so the book lives as long as the handler even
        // if the test drops the returned one. Requests recognised as the register's counter get an
        // empty page and do not touch the book.
        sheet->rig.server.setHandler("GET", recentPath, [book](const RecordedRequest &request) {
            return SheetRig::isRegisterCounter(request) ? FakeReply::json(200, page({})) : book->serve(request);
        });
        return book;
    }

    // The order a card shows (QML may hold it as a JavaScript object).
    static qint64 orderIdOf(QQuickItem *card)
    {
        // Without the unwrapping, a QJSValue would not turn into a map here. An order with no id
        // comes out as 0, which is not an id these tests use.
        QVariant order = card->property("order");
        if (order.metaType() == QMetaType::fromType<QJSValue>())
            order = order.value<QJSValue>().toVariant();
        return order.toMap().value("id").toLongLong();
    }

    // Null when the row is out of range or its card has not been created. Callers that walk the
    // rows must expect that, since a list view creates cards only around its visible part.
    QQuickItem *cardAt(QQuickItem *list, int row) const
    {
        QQuickItem *card = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, card), Q_ARG(int, row));
        return card;
    }

    // The tallest stretch of the list's view that no card covers, leaving out
    // the room under the last card (its bottom margin).
    qreal blankBand(QQuickItem *list) const
    {
        // Collects the vertical span of each visible card in the list's own coordinates, sorts the
        // spans and measures the gaps. With cards at 0..100 and 110..200, the second being the
        // last row, the gaps are 0, 10 and 0, so the result is 10, the list's spacing. Callers
        // therefore accept anything up to the spacing. With no cards at all the result is the
        // whole height of the list.
        QList<std::pair<qreal, qreal>> spans;
        const int rows = list->property("count").toInt();
        qreal end = list->height();
        for (int row = 0; row < rows; ++row) {
            QQuickItem *card = cardAt(list, row);
            // A card that is missing or hidden covers nothing, so its place counts as blank.
            if (!card || !card->isVisible())
                continue;
            const qreal top = card->mapToItem(list, QPointF()).y();
            spans << std::pair{top, top + card->height()};
            // Only the card of the last row pulls the end up. If that card does not exist, the end
            // stays at the bottom of the view, and an empty stretch down there counts as blank.
            if (row == rows - 1)
                end = std::min(end, top + card->height());
        }
        // The sweep below needs the spans from top to bottom, and the row order need not match the
        // order on screen while cards are moving.
        std::sort(spans.begin(), spans.end());
        qreal blank = 0;
        qreal reached = 0;
        for (const auto &[top, bottom] : std::as_const(spans)) {
            // Cards partly above the view have a negative top. As reached starts at 0, they give a
            // negative gap, which the maximum drops. Taking the smaller of top and end keeps room
            // below the last card out of the measure.
            blank = std::max(blank, std::min(top, end) - reached);
            reached = std::max(reached, bottom);
        }
        return std::max(blank, end - reached);
    }

    // The orders whose cards show, scrolling the list from its top to its
    // end; a stretch of the list that shows no card at all counts as -1.
    QList<qint64> cardsThroughTheList(QQuickItem *list)
    {
        // Scrolls half a view at a time, so neighbouring positions overlap and a card cut off at
        // one is seen more fully at the next. An id is noted when first seen, so the result
        // compares directly with the expected order: a card missing at first and found later lands
        // in the wrong place.
        QList<qint64> seen;
        // A list view may move its origin away from 0 as rows come and go, so the top is read from
        // originY and not taken as 0.
        const qreal top = list->property("originY").toReal();
        const qreal end = top + list->property("contentHeight").toReal() + list->property("bottomMargin").toReal()
                        - list->height();
        const int rows = list->property("count").toInt();
        // Each step is cut off at the end, so the last position looked at is exactly the bottom. A
        // list shorter than its view has its end at or above its top and stops after one look.
        for (qreal y = top;; y = std::min(end, y + list->height() / 2)) {
            list->setProperty("contentY", y);
            // Cards for the new position are created and placed as the view is updated, so a frame
            // has to pass before they are read.
            nextFrame();
            bool any = false;
            for (int row = 0; row < rows; ++row) {
                QQuickItem *card = cardAt(list, row);
                if (!card || !card->isVisible())
                    continue;
                const qreal cardTop = card->mapToItem(list, QPointF()).y();
                // Cards can exist outside the view. One that merely touches the edge counts as
                // outside.
                if (cardTop + card->height() <= 0 || cardTop >= list->height())
                    continue;
                any = true;
                const qint64 id = orderIdOf(card);
                if (!seen.contains(id))
                    seen << id;
            }
            // No order has the id -1, so a single empty stretch makes the comparison with the
            // expected ids fail.
            if (!any)
                seen << -1;
            if (y >= end)
                break;
        }
        // Callers go on working from the top, so the list is put back there.
        list->setProperty("contentY", top);
        return seen;
    }

    // The list opens at its first card with no pill, and every order of the
    // page has its card, in order.
    void opensAtItsFirstCard(QQuickItem *list, const QList<qint64> &ids)
    {
        // Called with the list as just opened. By default a failed check leaves only this helper,
        // so the test is marked failed but still runs on from the next line. The walk through the
        // cards comes last because it scrolls the list, which would spoil the position checks
        // before it.
        PosOrdersSheetState &state = *sheet->state;
        QCOMPARE(sheet->shownIds(), ids);
        auto *rows = qobject_cast<PosRowModel *>(state.rowModel());
        QCOMPARE(rows->count(), ids.size()); // no card of the page before
        QVERIFY(atRest());
        QCOMPARE(list->property("contentY").toReal(), list->property("originY").toReal());
        QQuickItem *first = cardAt(list, 0);
        QVERIFY(first);
        QCOMPARE(first->mapToItem(list, QPointF()).y(), 0.0);
        QVERIFY(blankBand(list) <= list->property("spacing").toReal());
        QVERIFY(!find("ordersNewAbove"));
        QCOMPARE(cardsThroughTheList(list), ids);
    }

    // Gives the first text under the pill that contains "above", or an empty string when there is
    // none, which then fails the comparison with the full wording.
    static QString pillText(QQuickItem *pill)
    {
        for (QQuickItem *item : pill->findChildren<QQuickItem *>())
            if (item->property("text").toString().contains("above"))
                return item->property("text").toString();
        return {};
    }

private slots:
    void initTestCase()
    {
        // The types are registered once for the run, before the first test loads QML that imports
        // them.
        QVERIFY(startQml(this));
        registerOrdersSheetQmlTypes();
        registerOrderCardQmlTypes();
        registerStaffAlertQmlTypes();
    }
    void cleanupTestCase() { stopQml(); }
    void init()
    {
        // Screens and process-wide API state are cleared before the new rig is built, so its
        // controller and server do not start from what the previous test left.
        resetScreens();
        PosApi::resetProcessStateForTesting();
        sheet = std::make_unique<SheetRig>();
    }
    void cleanup()
    {
        // The loaded QML goes first, because its bindings still reach the state and the controller
        // that the rig owns. The list is then cleared so that no pointers to deleted objects
        // remain for the next test.
        qDeleteAll(made);
        made.clear();
        sheet.reset();
    }

    void loadsClean_data();
    void loadsClean();
    void controlsDriveTheState();
    void opensOverTheRegisterAndClosesWithItsButton();
    void handheldTabBuildsItsOwnSheet();
    void cardActionsReachTheState();
    void aCardPressedWhileTheListChangesKeepsItsOrder();
    void anOrderArrivingAtTheTopWhilePressedWaits_data();
    void anOrderArrivingAtTheTopWhilePressedWaits();
    void lastHeldCardScrollsClearOfThePanelEdge();
    void aCardThatJustMovedTakesNoPress();
    void aPageOrFilterOpensAtItsFirstCard();
    void newOrdersWaitWhileTheListIsAway_data();
    void newOrdersWaitWhileTheListIsAway();
    void aReSortKeepsEveryCard_data();
    void aReSortKeepsEveryCard();
    void aTicketHeldOfflineListsEachLineAtItsPrice();
};

// The rows mix tab, reply, frame and theme without trying each combination. The last column names
// an item that appears only if the sheet chose the matching view, such as the error pane for the
// 500 reply.
void TestOrdersSheetQml::loadsClean_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("reply"); // rows, empty, error, paged
    QTest::addColumn<bool>("sidePanel");
    QTest::addColumn<bool>("embedded");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("expect");

    QTest::newRow("orders panel light") << "orders" << "rows" << true << false << false << "ordersList";
    QTest::newRow("orders sheet dark paged") << "orders" << "paged" << false << false << true << "ordersPaging";
    QTest::newRow("held empty dark") << "held" << "empty" << true << false << true << "heldHint";
    QTest::newRow("cancelled error") << "cancelled" << "error" << false << false << false << "ordersErrorPane";
    QTest::newRow("embedded empty") << "orders" << "empty" << false << true << false << "ordersEmpty";
}

void TestOrdersSheetQml::loadsClean()
{
    QFETCH(QString, tab);
    QFETCH(QString, reply);
    QFETCH(bool, sidePanel);
    QFETCH(bool, embedded);
    QFETCH(bool, dark);
    QFETCH(QString, expect);

    // The two orders differ in what they carry: one has markup in the customer name, an amount and
    // a payment still to collect, the other has a token. A clean load then covers several shapes
    // of card.
    const QJsonArray rows{order(1, "pending", {{"next_statuses", QJsonArray{"confirmed", "cancelled"}}, {"total", 12.5},
                                               {"customer_name", "<b>Ravi</b>"}, {"can_collect_payment", true}}),
                          order(2, "ready", {{"token", 4}})};
    // The reply is chosen before openSheet(), as the state asks for its list while starting.
    if (reply == u"error")
        sheet->answer(FakeReply::json(500, QJsonObject{{"message", "Server Error"}}));
    else if (reply == u"paged")
        sheet->answer(FakeReply::json(200, page(rows, {{"last_page", 2}, {"from", 1}, {"to", 2}, {"total", 12}})));
    else
        sheet->answer(FakeReply::json(200, page(reply == u"empty" ? QJsonArray() : rows)));

    openSheet(tab, sidePanel, embedded);
    expectCleanLoad("import \"qrc:/screens/pos_orders_sheet\"\nPosOrdersSheet { state: ordersState }",
                    sidePanel ? QSize(520, 800) : QSize(600, 900), dark);
    QVERIFY2(find(expect), qPrintable(expect));
    // The comparison works in both directions: the header must be there in a panel or sheet of its
    // own, and must be missing when embedded.
    QCOMPARE(find("ordersHeader") != nullptr, !embedded);
}

void TestOrdersSheetQml::controlsDriveTheState()
{
    // One long session in which each step depends on the one before. A scripted reply stays in
    // force until the next one replaces it, so a step scripts its reply before the tap, lets the
    // sheet settle, and then reads the last recorded request.
    sheet->answer(FakeReply::json(200, page({order(1)}, {{"last_page", 3}, {"from", 1}, {"to", 10}, {"total", 30}})));
    PosOrdersSheetState &state = openSheet("orders");
    expectCleanLoad("import \"qrc:/screens/pos_orders_sheet\"\nPosOrdersSheet { state: ordersState }", QSize(520, 800), false);

    // Unpaid on one page: the range still says what the list holds (no page
    // buttons), and Today, not chosen, is a plain outlined pill like the
    // others, not a grey one that reads as half on.
    QQuickItem *today = find("pill_today");
    // Read while Today is still the chosen pill, since the tap below changes that. The later check
    // needs it to show that the colour really changed.
    const QColor chosen = today->property("color").value<QColor>();
    sheet->answer(FakeReply::json(200, page({order(1), order(2), order(3)}, {{"last_page", 1}, {"from", 1}, {"to", 3}, {"total", 3}})));
    tap(find("pill_unpaid"));
    sheet->settle();
    QCOMPARE(sheet->recentRequests().last().queryValue("filter"), QStringLiteral("unpaid"));
    QVERIFY(atRest());
    QVERIFY(find("ordersPaging"));
    QCOMPARE(find("ordersRange")->property("text").toString(), QStringLiteral("1–3 of 3"));
    QVERIFY(!find("ordersNext"));
    // Its colour eases over from the chosen one.
    QTRY_COMPARE(today->property("color").value<QColor>(), PosTheme::instance()->property("surface").value<QColor>());
    QVERIFY(today->property("color").value<QColor>() != chosen);
    // Back to three pages before the second tap: with a single page there is no ordersNext button,
    // and the paging step further down needs it.
    sheet->answer(FakeReply::json(200, page({order(1)}, {{"last_page", 3}, {"from", 1}, {"to", 10}, {"total", 30}})));
    tap(find("pill_unpaid"));
    sheet->settle();

    tap(find("tab_cancelled"));
    sheet->settle();
    QCOMPARE(sheet->recentRequests().last().queryValue("status"), QStringLiteral("cancelled"));
    QCOMPARE(find("ordersSubtitle")->property("text").toString(), QStringLiteral("Cancelled tickets"));

    QQuickItem *input = find("ordersSearchInput");
    // Key events go to the window, which hands them to the item with focus. Without this the
    // letters would not reach the search field.
    input->forceActiveFocus();
    for (const char c : QByteArray("Ravi"))
        QTest::keyClick(window, c);
    // The text reaches the state as it is typed, before the search button is tapped. The request
    // with the text in it is checked after the tap.
    QCOMPARE(state.searchText(), QStringLiteral("Ravi"));
    tap(find("ordersSearchGo"));
    sheet->settle();
    QCOMPARE(sheet->recentRequests().last().queryValue("q"), QStringLiteral("Ravi"));

    tap(find("ordersNext"));
    sheet->settle();
    QCOMPARE(sheet->recentRequests().last().queryValue("page"), QStringLiteral("2"));
    QCOMPARE(find("ordersPage")->property("text").toString(), QStringLiteral("2 / 3"));

    // A failed refresh puts the error pane in view. The good reply must be scripted before Try
    // again is tapped, or the retry would fail in the same way.
    sheet->answer(FakeReply::json(500, QJsonObject{{"message", "Server Error"}}));
    tap(find("ordersRefresh"));
    sheet->settle();
    QVERIFY(find("ordersErrorPane"));
    sheet->answer(FakeReply::json(200, page({order(5, "cancelled")})));
    tap(find("ordersTryAgain"));
    sheet->settle();
    QVERIFY(find("ordersList"));

    tap(find("tab_held"));
    sheet->settle();
    QVERIFY(find("heldHint"));
    QVERIFY(!find("ordersSearch"));

    // The state here only signals that it wants to close, as no overlay holds the sheet in this
    // test. The spy starts just before the tap, so the count belongs to that tap alone.
    QSignalSpy closes(&state, &PosOrdersSheetState::closeRequested);
    tap(find("ordersClose"));
    QCOMPARE(closes.count(), 1);
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

void TestOrdersSheetQml::opensOverTheRegisterAndClosesWithItsButton()
{
    // The overlay host is loaded first, and the sheet then opens inside it, as the panel of a
    // running register would.
    QVERIFY(load("import QtQuick\nPosOverlayHost { }", QSize(1280, 800)));
    // The register's neighbours find the controller and the print queue
    // where the application publishes them.
    engine->rootContext()->setContextProperty("PosController", sheet->rig.controller.get());
    engine->rootContext()->setContextProperty("PrintJobCoordinator", &sheet->printJobs);
    bool closed = false;
    // The lambda captures nothing and takes the flag as a parameter, because a coroutine keeps its
    // parameters but not the captures of a lambda that is already gone. The flag turns true once
    // openPublished() has finished, which is how the test sees that closing the panel also ends
    // the wait.
    auto opening = [](bool &done) -> QCoro::Task<void> {
        co_await PosOrdersSheet::openPublished(QStringLiteral("orders"), false, QStringLiteral("unpaid"));
        done = true;
    }(closed);
    QTRY_VERIFY(find("ordersClose"));
    // The panel opens and loads on its own time, so the request is waited for. It must carry the
    // unpaid filter passed to openPublished().
    QTRY_COMPARE(sheet->recentRequests().size(), 1);
    QCOMPARE(sheet->recentRequests().first().queryValue("filter"), QStringLiteral("unpaid"));
    QVERIFY(find("ordersHeader"));
    QVERIFY(atRest()); // the panel's entrance
    tap(find("ordersClose"));
    QTRY_VERIFY(closed);
    QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 0);
    // The engine outlives this test, while the controller and print queue go with the rig in
    // cleanup(). Clearing the names keeps later QML from reaching deleted objects.
    engine->rootContext()->setContextProperty("PosController", nullptr);
    engine->rootContext()->setContextProperty("PrintJobCoordinator", nullptr);
}

void TestOrdersSheetQml::handheldTabBuildsItsOwnSheet()
{
    // No openSheet() here: the PosOrdersSheetHost in the QML supplies the state. The controller
    // has to be published before the load, because the host binds to it by name.
    engine->rootContext()->setContextProperty("registerController", sheet->rig.controller.get());
    expectCleanLoad("import \"qrc:/screens/pos_orders_sheet\"\nimport Kovra.Orders\n"
                    "PosOrdersSheet { id: sheetRoot; state: host.state\n"
                    "  property int resumes: 0\n"
                    "  PosOrdersSheetHost { id: host; controller: registerController; onResumed: sheetRoot.resumes++ } }",
                    QSize(390, 760), false);
    QTRY_COMPARE(sheet->recentRequests().size(), 1);
    // The test names no filter, so today is what the host's own state starts with.
    QCOMPARE(sheet->recentRequests().first().queryValue("filter"), QStringLiteral("today"));
    QVERIFY(!find("ordersHeader"));
    QVERIFY(find("ordersPills"));

    // A resumed held ticket sends the handheld layout back to the register.
    QQuickItem *root = made.last() ? qobject_cast<QQuickItem *>(made.last()) : nullptr;
    QVERIFY(root);
    auto *state = qobject_cast<PosOrdersSheetState *>(root->property("state").value<QObject *>());
    QVERIFY(state && state->embedded());
    // Emitted straight from the state, with no real ticket resumed. The check covers the path from
    // the state's signal through the host's resumed signal to the handler in QML, which has run by
    // the time emit returns.
    emit state->resumed();
    QCOMPARE(root->property("resumes").toInt(), 1);
    engine->rootContext()->setContextProperty("registerController", nullptr);
}

void TestOrdersSheetQml::cardActionsReachTheState()
{
    const QByteArray statusPath = "/api/v1/pos/orders/31/status";
    sheet->answer(FakeReply::json(200, page({order(31, "pending", {{"next_statuses", QJsonArray{"confirmed", "cancelled"}}})})));
    sheet->rig.server.setReply("PATCH", statusPath,
                               FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"order", order(31, "confirmed")}}}}));
    openSheet("orders");
    expectCleanLoad("import \"qrc:/screens/pos_orders_sheet\"\nPosOrdersSheet { state: ordersState }", QSize(520, 800), false);
    tap(find("orderPrimary"));
    QTRY_COMPARE(sheet->rig.server.requestsTo("PATCH", statusPath).size(), 1);
    QCOMPARE(sheet->rig.server.requestsTo("PATCH", statusPath).first().jsonBody().value("status").toString(),
             QStringLiteral("confirmed"));
    // The scripted list still says pending, so the new status in the row has to come from the
    // reply to the PATCH.
    QTRY_COMPARE(sheet->state->rows().first().value("status").toString(), QStringLiteral("confirmed"));

    // On the held tab a local ticket offers Clear held, which asks first.
    sheet->rig.goOffline();
    // Stored while offline and before the held tab is opened, so that the ticket is there when the
    // tab reads its list.
    posWait(LocalHeldOrderStore::create(9, {menuLine(sheet->controller(), 13)}, QStringLiteral("takeaway"), {}));
    tap(find("tab_held"));
    sheet->settle();
    QTRY_VERIFY(find("orderClearHeld"));
    QVERIFY(atRest());
    QTRY_VERIFY(standsStill(find("orderClearHeld"))); // a card that just came takes no press yet
    tap(find("orderClearHeld"));
    // The scripted dialog records that it was asked. The row going away afterwards shows that the
    // action went ahead after the question.
    QTRY_COMPARE(sheet->script->confirms.size(), 1);
    QTRY_VERIFY(sheet->state->rows().isEmpty());
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

// An order above drops out between press and release: the pressed card stays
// where it is, its button acts on its own order, and the list closes up once
// it has rested.
void TestOrdersSheetQml::aCardPressedWhileTheListChangesKeepsItsOrder()
{
    confirmOnRequest({5, 6, 7});
    sheet->answer(FakeReply::json(200, page({pending(5), pending(6), pending(7)})));
    PosOrdersSheetState &state = openSheet("orders");
    auto *rows = qobject_cast<PosRowModel *>(state.rowModel());
    // The quiet time is how long the list must rest after a touch before waiting changes come in.
    // A short one keeps the test quick.
    rows->setQuietTime(std::chrono::milliseconds(200));
    expectCleanLoad("import \"qrc:/screens/pos_orders_sheet\"\nPosOrdersSheet { state: ordersState }", QSize(520, 900), false);
    // Index 1 is order 6, the middle card. With order 5 gone, an unheld list would move up by one
    // and bring order 7 under the pointer.
    const Pressed pressed = pressPrimary(1);
    QVERIFY(pressed.card);
    // The model must know about the press before the new list arrives, otherwise the change could
    // be applied at once and the test would prove nothing.
    QTRY_VERIFY(rows->touched());
    sheet->answer(FakeReply::json(200, page({pending(6), pending(7)})));
    posWait(state.load(std::nullopt, true));
    // This is the lag under test: the state already has the two orders of the new reply, while the
    // model still shows three cards.
    QCOMPARE(state.rows().size(), 2);
    QCOMPARE(rows->count(), 3);
    QCOMPARE(pressed.card->mapToScene(QPointF()).y(), pressed.cardY);
    QTest::mouseRelease(window, Qt::LeftButton, {}, pressed.at);

    QTRY_COMPARE(sheet->rig.server.requestsTo("PATCH", "/api/v1/pos/orders/6/status").size(), 1);
    QVERIFY(sheet->rig.server.requestsTo("PATCH", "/api/v1/pos/orders/7/status").isEmpty());
    // After the release and the quiet time the model catches up, and order 6 moves to the top.
    QTRY_COMPARE(rows->count(), 2);
    QCOMPARE(rows->get(0).value("order").toMap().value("id").toInt(), 6);
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

// A new order arrives at the top of a list scrolled to its top while the
// first card's button is held down: nothing moves under the pointer until it
// is lifted, also when the new-order banner comes over the list and takes the
// press (then the release acts on nothing); the new order takes the top once
// the list rests.
void TestOrdersSheetQml::anOrderArrivingAtTheTopWhilePressedWaits_data()
{
    QTest::addColumn<bool>("banner");
    QTest::newRow("the list alone") << false;
    QTest::newRow("the banner comes over it") << true;
}

void TestOrdersSheetQml::anOrderArrivingAtTheTopWhilePressedWaits()
{
    QFETCH(bool, banner);
    // Order 9 is the one pressed, and order 10 is the one that would slide under the pointer if
    // the list moved.
    confirmOnRequest({9, 10});
    // Shared with the handler, which reads it at the time of each request. The test can therefore
    // let an order arrive later by filling the array.
    auto arrived = std::make_shared<QJsonArray>();
    sheet->rig.server.setHandler("GET", "/api/v1/pos/new-orders", [arrived](const RecordedRequest &request) {
        if (request.queryValue("baseline") == u"1")
            return FakeReply::json(200, wrapped(QJsonObject{{"last_order_id", 9}}));
        return FakeReply::json(200, wrapped(QJsonObject{{"orders", *arrived}}));
    });
    PosController &controller = sheet->controller();
    // Replaces the alert sound with a function that does nothing, so the test stays silent.
    controller.setAlertCuePlayer([](PosController::AlertCue) {});
    posWait(controller.refreshNewOrderAlerts()); // the cursor, past the orders shown
    sheet->answer(FakeReply::json(200, page({pending(9), pending(8)})));
    PosOrdersSheetState &state = openSheet("orders");
    auto *rows = qobject_cast<PosRowModel *>(state.rowModel());
    rows->setQuietTime(std::chrono::milliseconds(200));
    // The banner host is loaded in both cases. Without a controller it gets no alerts, so the list
    // is tested alone in the same layout.
    engine->rootContext()->setContextProperty("bannerController", banner ? &controller : nullptr);
    expectCleanLoad("import QtQuick\nimport Kovra.Alerts\nimport \"qrc:/screens/pos_orders_sheet\"\n"
                    "Item { PosOrdersSheet { anchors.fill: parent; state: ordersState }\n"
                    "  NewOrderAlertBannerHost { anchors.fill: parent; controller: bannerController } }",
                    QSize(520, 900), false);
    QQuickItem *list = find("ordersList");
    QCOMPARE(list->property("contentY").toReal(), list->property("originY").toReal());
    const Pressed pressed = pressPrimary(0);
    QVERIFY(pressed.card);
    QTRY_VERIFY(rows->touched());
    *arrived = QJsonArray{pending(10)};
    // The alert is fetched before the list is loaded again, so in the banner case the banner
    // already lies over the list when the new order reaches the state.
    posWait(controller.refreshNewOrderAlerts());
    QTRY_COMPARE(find("newOrderAlertBanner") != nullptr, banner);
    sheet->answer(FakeReply::json(200, page({pending(10), pending(9), pending(8)})));
    posWait(state.load(std::nullopt, true));
    QCOMPARE(state.rows().size(), 3);
    // Nothing may move while the button is down: give a wrong release of the
    // hold time to show (longer than the quiet time after a release).
    QTest::qWait(400);
    QCOMPARE(pressed.card->mapToScene(QPointF()).y(), pressed.cardY);
    QCOMPARE(rows->get(0).value("order").toMap().value("id").toInt(), 9);
    QTest::mouseRelease(window, Qt::LeftButton, {}, pressed.at);

    if (!banner)
        QTRY_COMPARE(sheet->rig.server.requestsTo("PATCH", "/api/v1/pos/orders/9/status").size(), 1);
    // Past the quiet time after the release, so a request the release made is on the server.
    QTRY_COMPARE(rows->get(0).value("order").toMap().value("id").toInt(), 10);
    QVERIFY(atRest());
    QCOMPARE(sheet->rig.server.requestsTo("PATCH", "/api/v1/pos/orders/9/status").size(), banner ? 0 : 1);
    // Checked in both cases: whoever got the release, it must not have acted on the order that
    // arrived during the press.
    QVERIFY(sheet->rig.server.requestsTo("PATCH", "/api/v1/pos/orders/10/status").isEmpty());
    QCOMPARE(rows->count(), 3);
    engine->rootContext()->setContextProperty("bannerController", nullptr);
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

// The top order goes (collected elsewhere) and the next card closes up
// under the pointer just before the press: that press does nothing; once the
// card has stood still a moment, the same press acts on it.
void TestOrdersSheetQml::aCardThatJustMovedTakesNoPress()
{
    confirmOnRequest({7, 8, 9});
    sheet->answer(FakeReply::json(200, page({pending(9), pending(8), pending(7)})));
    PosOrdersSheetState &state = openSheet("orders");
    expectCleanLoad("import \"qrc:/screens/pos_orders_sheet\"\nPosOrdersSheet { state: ordersState }", QSize(520, 900),
                    false);
    QQuickItem *list = find("ordersList");
    QQuickItem *top = nullptr;
    QQuickItem *next = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, top), Q_ARG(int, 0));
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, next), Q_ARG(int, 1));
    QVERIFY(top && next);
    QQuickItem *button = find("orderPrimary", top);
    // Worked out once, from the top card while it is still there. Both clicks below use this same
    // point, so what changes between them is the card under it and how long that card has stood
    // still.
    const QPoint at = button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
    const qreal topY = top->mapToScene(QPointF()).y();
    // The sheet is expected to have a single row hold, so taking the first one is clear.
    QCOMPARE(rowHolds().size(), 1);
    PosRowHold *hold = rowHolds().first();
    QTRY_VERIFY(hold->settled()); // from here a card that moves is held back
    QVERIFY(hold->standsStill(at));

    sheet->answer(FakeReply::json(200, page({pending(8), pending(7)})));
    posWait(state.load(std::nullopt, true));
    // Waits until the card of order 8 has reached the exact place the top card had, then clicks
    // straight away, before the card has stood there long enough to take a press.
    QTRY_COMPARE(next->mapToScene(QPointF()).y(), topY);
    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    // An absent request proves little if it is checked too early. By the time the card stands
    // still and the window is at rest, a request from the first click would have been made.
    QTRY_VERIFY(hold->standsStill(at));
    QVERIFY(atRest());
    QVERIFY(sheet->rig.server.requestsTo("PATCH", "/api/v1/pos/orders/8/status").isEmpty());

    QTest::mouseClick(window, Qt::LeftButton, {}, at);
    QTRY_COMPARE(sheet->rig.server.requestsTo("PATCH", "/api/v1/pos/orders/8/status").size(), 1);
    QVERIFY(sheet->rig.server.requestsTo("PATCH", "/api/v1/pos/orders/9/status").isEmpty());
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

// 21 orders over three pages: each page, and another filter, opened after
// scrolling the one before to its end, shows from its first card and has a
// card for every order, with no pill of the list before.
void TestOrdersSheetQml::aPageOrFilterOpensAtItsFirstCard()
{
    serveBook(21);
    PosOrdersSheetState &state = openSheet("orders");
    QVERIFY(load("import \"qrc:/screens/pos_orders_sheet\"\nPosOrdersSheet { state: ordersState }", QSize(520, 900)));
    QQuickItem *list = find("ordersList");
    QTRY_COMPARE(list->property("count").toInt(), 10);
    // Counts down and includes both ends: ids(21, 12) gives the ten orders of the first page.
    const auto ids = [](qint64 from, qint64 to) {
        QList<qint64> out;
        for (qint64 id = from; id >= to; --id)
            out << id;
        return out;
    };
    opensAtItsFirstCard(list, ids(21, 12));
    QCOMPARE(find("ordersRange")->property("text").toString(), QStringLiteral("1–10 of 21"));

    // The helper above left the list at its top, so it is scrolled down again. Otherwise the next
    // page would open at its first card even if the old position were kept.
    QVERIFY(wheelToEnd(list));
    tap(find("ordersNext"));
    sheet->settle();
    opensAtItsFirstCard(list, ids(11, 2));
    QCOMPARE(find("ordersRange")->property("text").toString(), QStringLiteral("11–20 of 21"));

    QVERIFY(wheelToEnd(list));
    tap(find("ordersNext"));
    sheet->settle();
    // The last page has one order, so its list is shorter than the view. Going back from here to a
    // page of ten also checks that the list grows again properly.
    opensAtItsFirstCard(list, {1});
    QCOMPARE(find("ordersRange")->property("text").toString(), QStringLiteral("21–21 of 21"));

    tap(find("ordersPrevious"));
    sheet->settle();
    opensAtItsFirstCard(list, ids(11, 2));
    QVERIFY(wheelToEnd(list));
    tap(find("pill_floor"));
    sheet->settle();
    // The filter is chosen from page 2. Its seven orders fit on one page, and the list must start
    // at order 21.
    opensAtItsFirstCard(list, {21, 18, 15, 12, 9, 6, 3});
    QCOMPARE(state.selectedPill(), QStringLiteral("floor"));
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

// At its top and at rest the list takes a new order at once, at the top.
// Scrolled to the end of a full page, three new orders push its last three
// onto the next page: no card in view moves or goes, nothing blank opens,
// and the pill says 3, also when the mouse was down on the list as they
// came. Back at the top, or asked for by the pill, they come in.
void TestOrdersSheetQml::newOrdersWaitWhileTheListIsAway_data()
{
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<bool>("byPill");
    QTest::newRow("at rest, the pill tapped") << false << true;
    QTest::newRow("pressed as they come, scrolled back up") << true << false;
}

void TestOrdersSheetQml::newOrdersWaitWhileTheListIsAway()
{
    QFETCH(bool, pressed);
    QFETCH(bool, byPill);
    // Ten orders fill one page exactly, so each new order pushes one off it. After order 11 the
    // page is 11..2, and after 12, 13 and 14 it is 14..5. The cards of 4, 3 and 2 are then no
    // longer in the server's page but must stay in view.
    std::shared_ptr<OrderBook> book = serveBook(10);
    PosOrdersSheetState &state = openSheet("orders");
    auto *rows = qobject_cast<PosRowModel *>(state.rowModel());
    rows->setQuietTime(std::chrono::milliseconds(200));
    QVERIFY(load("import \"qrc:/screens/pos_orders_sheet\"\nPosOrdersSheet { state: ordersState }", QSize(520, 900)));
    QQuickItem *list = find("ordersList");
    QTRY_COMPARE(list->property("count").toInt(), 10);
    QVERIFY(atRest());
    // Reads the ids from the row model, which is what the cards show. sheet->shownIds() follows
    // the newly loaded page, so comparing the two tells whether the new orders are being held
    // back.
    const auto modelIds = [rows] {
        QList<qint64> ids;
        for (const QVariantMap &row : rows->rows())
            ids << row.value("order").toMap().value("id").toLongLong();
        return ids;
    };
    const auto ids = [](qint64 from, qint64 to) {
        QList<qint64> out;
        for (qint64 id = from; id >= to; --id)
            out << id;
        return out;
    };

    book->orders.prepend(order(11));
    posWait(state.load(std::nullopt, true));
    QCOMPARE(modelIds(), ids(11, 2));
    QVERIFY(atRest());
    QCOMPARE(orderIdOf(cardAt(list, 0)), 11);
    QCOMPARE(cardAt(list, 0)->mapToItem(list, QPointF()).y(), 0.0);
    QVERIFY(!find("ordersNewAbove"));

    QVERIFY(wheelToEnd(list));
    // Scrolling holds the rows as well. Waiting for that to end means the new orders are kept out
    // because the list is away from its top, and not because it was just touched.
    QTRY_VERIFY(!rows->held());
    QVERIFY(atRest());
    // Maps each order in view to the top of its card. Comparing the map from before with the one
    // from after shows a card that moved, went away or came in.
    const auto inView = [&] {
        QMap<qint64, qreal> at;
        for (int row = 0; row < rows->count(); ++row) {
            QQuickItem *card = cardAt(list, row);
            if (!card || !card->isVisible())
                continue;
            const qreal top = card->mapToItem(list, QPointF()).y();
            if (top + card->height() > 0 && top < list->height())
                at.insert(orderIdOf(card), top);
        }
        return at;
    };
    const QMap<qint64, qreal> before = inView();
    QVERIFY(before.contains(2));
    QQuickItem *last = cardAt(list, 9);
    // Five pixels above the last card, so the press lands in the gap and not on a card or one of
    // its buttons.
    const QPoint gap = last->mapToScene(QPointF(last->width() / 2, -5)).toPoint();
    if (pressed) {
        QTest::mousePress(window, Qt::LeftButton, {}, gap);
        QTRY_VERIFY(rows->touched());
    }
    // Prepended one by one in rising order, so the book ends up newest first: 14, 13, 12, 11 and
    // so on.
    for (qint64 id = 12; id <= 14; ++id)
        book->orders.prepend(order(id));
    posWait(state.load(std::nullopt, true));
    QVERIFY(atRest());
    if (pressed)
        QTest::mouseRelease(window, Qt::LeftButton, {}, gap);
    QTRY_VERIFY(!rows->held());
    QVERIFY(atRest());
    // The state has the new page while the model keeps the old one. Both are checked, because a
    // load that failed would also leave the cards unmoved.
    QCOMPARE(sheet->shownIds(), ids(14, 5));
    QCOMPARE(modelIds(), ids(11, 2));
    QCOMPARE(inView(), before);
    QVERIFY2(blankBand(list) <= list->property("spacing").toReal(), qPrintable(QString::number(blankBand(list))));
    QQuickItem *pill = find("ordersNewAbove");
    QVERIFY(pill);
    QCOMPARE(pillText(pill), QStringLiteral("3 new orders above"));
    // The next poll finds the same: the count stays.
    posWait(state.load(std::nullopt, true));
    QCOMPARE(pillText(pill), QStringLiteral("3 new orders above"));

    // Two ways to let the orders in: the pill, or scrolling back up. The scroll goes to the very
    // top, with the list's top margin included, and both must end at rest on the first card.
    if (byPill)
        QTest::mouseClick(window, Qt::LeftButton, {}, pill->mapToScene(QPointF(pill->width() / 2, 17)).toPoint());
    else
        list->setProperty("contentY", list->property("originY").toReal() - list->property("topMargin").toReal());
    QTRY_VERIFY(!find("ordersNewAbove"));
    QTRY_COMPARE(modelIds(), ids(14, 5));
    QVERIFY(atRest());
    QCOMPARE(list->property("contentY").toReal(), list->property("originY").toReal());
    QCOMPARE(orderIdOf(cardAt(list, 0)), 14);
    QCOMPARE(cardAt(list, 0)->mapToItem(list, QPointF()).y(), 0.0);
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

// The list scrolled part way, or to its end, when the server sorts the
// page anew: every order still has its card, in the new order.
void TestOrdersSheetQml::aReSortKeepsEveryCard_data()
{
    QTest::addColumn<bool>("toTheEnd");
    QTest::addColumn<QList<qint64>>("sorted");
    const QList<qint64> reversed{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The book starts as 10 down to 1. Here the last order moves to the top and the others shift
    // down by one; in the next list the first order moves to the bottom. The reversed list moves
    // all ten.
    const QList<qint64> lastFirst{1, 10, 9, 8, 7, 6, 5, 4, 3, 2};
    const QList<qint64> firstLast{9, 8, 7, 6, 5, 4, 3, 2, 1, 10};
    QTest::newRow("part way, reversed") << false << reversed;
    QTest::newRow("part way, the last comes first") << false << lastFirst;
    QTest::newRow("at the end, reversed") << true << reversed;
    QTest::newRow("at the end, the first goes last") << true << firstLast;
}

void TestOrdersSheetQml::aReSortKeepsEveryCard()
{
    QFETCH(bool, toTheEnd);
    QFETCH(QList<qint64>, sorted);
    std::shared_ptr<OrderBook> book = serveBook(10);
    PosOrdersSheetState &state = openSheet("orders");
    auto *rows = qobject_cast<PosRowModel *>(state.rowModel());
    rows->setQuietTime(std::chrono::milliseconds(200));
    QVERIFY(load("import \"qrc:/screens/pos_orders_sheet\"\nPosOrdersSheet { state: ordersState }", QSize(520, 900)));
    QQuickItem *list = find("ordersList");
    QTRY_COMPARE(list->property("count").toInt(), 10);
    QVERIFY(atRest());
    if (toTheEnd) {
        QVERIFY(wheelToEnd(list));
    } else {
        // Forty pixels into the third card, so there are cards above the view and the top of the
        // view cuts through one.
        list->setProperty("contentY", cardAt(list, 2)->y() + 40);
    }
    // The new order of the page must not meet a hold left over from the scrolling, so that is
    // waited out first.
    QTRY_VERIFY(!rows->held());
    QVERIFY(atRest());

    QList<QJsonObject> resorted;
    for (qint64 id : sorted)
        resorted << order(id);
    // Swaps the whole list in the shared book. The handler serves it from the next load on.
    book->orders = resorted;
    posWait(state.load(std::nullopt, true));
    QTRY_VERIFY(!rows->held());
    QVERIFY(atRest());
    QCOMPARE(sheet->shownIds(), sorted);
    // Measured where the list came to rest after the re-sort. The walk below scrolls the list, so
    // this check has to come before it.
    QVERIFY2(blankBand(list) <= list->property("spacing").toReal(), qPrintable(QString::number(blankBand(list))));
    QCOMPARE(cardsThroughTheList(list), sorted);
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

void TestOrdersSheetQml::lastHeldCardScrollsClearOfThePanelEdge()
{
    // Enough held tickets to overflow a 1024x700 window, each with an option line.
    QJsonArray rows;
    for (qint64 id = 1; id <= 8; ++id) {
        const QJsonArray items{QJsonObject{{"name", "Garlic Bread"}, {"quantity", 1}, {"total", 4.5},
                                           {"modifiers", QJsonArray{QJsonObject{{"name", "Melted cheese"}}}}}};
        rows.append(order(id, "held", {{"items", items}, {"total", 5.33}}));
    }
    // The held tab's tickets are scripted on the open-orders path, not on the one the other tabs'
    // lists use.
    sheet->rig.server.setReply("GET", "/api/v1/pos/open-orders", FakeReply::json(200, page(rows)));
    QVERIFY(load("import QtQuick\nPosOverlayHost { }", QSize(1024, 700)));
    engine->rootContext()->setContextProperty("PosController", sheet->rig.controller.get());
    engine->rootContext()->setContextProperty("PrintJobCoordinator", &sheet->printJobs);
    bool closed = false;
    auto opening = [](bool &done) -> QCoro::Task<void> {
        co_await PosOrdersSheet::openPublished(QStringLiteral("held"), false, QString());
        done = true;
    }(closed);
    QTRY_VERIFY(find("ordersList"));
    QQuickItem *list = find("ordersList");
    QTRY_COMPARE(list->property("count").toInt(), 8);
    QVERIFY(atRest()); // the panel's entrance

    wheelToEnd(list);
    // On failure the message gives position, content height and view height, which shows how far
    // short of the end the list stopped.
    QVERIFY2(list->property("atYEnd").toBool(), qPrintable(QStringLiteral("contentY %1 of %2, height %3").arg(
        list->property("contentY").toReal()).arg(list->property("contentHeight").toReal()).arg(list->height())));

    QQuickItem *last = nullptr;
    QVERIFY(QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, last), Q_ARG(int, 7)));
    QVERIFY(last);
    // Card and list area have different parents, so both are mapped to the scene before they are
    // compared.
    const QRectF card = last->mapRectToScene(QRectF(0, 0, last->width(), last->height()));
    QQuickItem *content = find("ordersContent");
    // The check further down takes eight pixels off the bottom of this area. If the area ended at
    // 650, the card could reach 642 at most.
    const QRectF shown = content->mapRectToScene(QRectF(0, 0, content->width(), content->height()));
    QVERIFY2(card.bottom() <= window->height(), qPrintable(QString::number(card.bottom())));
    // Wholly inside the list's area and clear of the panel's rounded bottom edge.
    QVERIFY2(shown.adjusted(0, 0, 0, -8).contains(card),
             qPrintable(QStringLiteral("card %1..%2, list %3..%4").arg(card.top()).arg(card.bottom())
                            .arg(shown.top()).arg(shown.bottom())));

    tap(find("ordersClose"));
    QTRY_VERIFY(closed);
    QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 0);
    engine->rootContext()->setContextProperty("PosController", nullptr);
    engine->rootContext()->setContextProperty("PrintJobCoordinator", nullptr);
}

// Held on this device (the server out of reach), a ticket's card lists each
// line at what it sells for, as a ticket held on the server does.
void TestOrdersSheetQml::aTicketHeldOfflineListsEachLineAtItsPrice()
{
    // Goes offline before the ticket is stored and the sheet opened, so the card is built from
    // what this device holds.
    sheet->rig.goOffline();
    PosController &c = sheet->controller();
    // Two large biryanis at 15; a lassi at 4 with honey at 1.
    posWait(LocalHeldOrderStore::create(9, {menuLine(c, 11, 7, {}, 2), menuLine(c, 12, std::nullopt, {32})},
                                        QStringLiteral("takeaway"), {}));
    openSheet("held");
    expectCleanLoad("import \"qrc:/screens/pos_orders_sheet\"\nPosOrdersSheet { state: ordersState }", QSize(520, 800), false);
    QTRY_VERIFY(find("orderItemRow"));

    QStringList amounts;
    // Walks the visual tree level by level from the item list. Siblings keep their order, so the
    // amounts come out in the order of the ticket's lines, which the comparison relies on.
    QList<QQuickItem *> queue{find("orderItems")};
    while (!queue.isEmpty()) {
        QQuickItem *item = queue.takeFirst();
        // The amount is read from the last child of the row. An item added after it in the QML
        // would be read in its place.
        if (item->objectName() == u"orderItemRow")
            amounts << item->childItems().last()->property("text").toString();
        queue << item->childItems();
    }
    // The first line is 2 x 15 = 30 and the second 4 + 1 = 5, so the ticket comes to 35. The
    // expected texts go through formatMoney(), so the test checks the amounts and not one fixed
    // way of writing them.
    QCOMPARE(amounts, (QStringList{formatMoney("INR", 30), formatMoney("INR", 5)}));
    QCOMPARE(find("orderAmount")->property("text").toString(), formatMoney("INR", 35));
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

// The class is declared in a source file, so the moc output for its Q_OBJECT has to be included
// below, after the class.
QTEST_MAIN(TestOrdersSheetQml)
#include "tst_orders_sheet_qml.moc"
