/*
 * Tests a point-of-sale ticket panel on two levels: the C++ state objects that QML binds to, and
 * the QML itself loaded in a window. The state tests put a controller behind a state object,
 * change the cart or call the object, and compare labels, rows and signals; the discount tests
 * need no controller. Server traffic goes to a fake server that records requests, so tests can
 * count what was asked and prove that something was not. The QML tests set context properties
 * first, load a snippet, wait for the layout to settle and then find items by object name to
 * measure or tap them. A fresh fixture per test and a reset of the translation store keep tests
 * independent, while the theme, the toasts and the overlays are shared and are put back by the
 * tests that change them.
 */
#include <QtTest>

#include <QQmlContext>
#include <QSignalSpy>

#include "l10n/pos_translation_store.h"
#include "theme/pos_theme.h"
#include "utils/thermal_printer_messages.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/pos_toast_host.h"
#include "providers/cart_quick_pay_settings.h"
#include "providers/pos_controller_fixture.h"
#include "screens/cart/cart_footer_pane_state.h"
#include "screens/cart/cart_lines_pane_state.h"
#include "screens/cart/discount_dialog_state.h"
#include "screens/cart/pos_cart_panel_state.h"
#include "screens/cart/pos_cart_summary_bar_state.h"
#include "screens/cart/ticket_qml_types.h"
#include "screens/register/catalog/catalog_qml_types.h"
#include "services/offline/local_held_order_store.h"
#include "utils/json_utils.h"
#include "support/qml_screen_harness.h"

using namespace ctl_fixture;

namespace {

// Sets just the fields the tests compare; whatever else a menu item holds keeps its default, and
// callers add translations or an item type afterwards.
MenuItem item(qint64 id, const QString &name, double price)
{
    MenuItem m;
    m.id = id;
    m.name = name;
    m.price = price;
    return m;
}

// Two calls with the same item and no note give equal lines, which the cart merges; the
// expanded-line test relies on that.
CartLine line(const MenuItem &m, qint64 qty = 1, std::optional<QString> notes = std::nullopt)
{
    CartLine l;
    l.item = m;
    l.quantity = qty;
    l.notes = notes;
    return l;
}

// The same constants register the fake replies and count the recorded requests, so a route changed
// here stays consistent on both sides of a test.
const QByteArray searchPath = "/api/v1/pos/customers/search";
const QByteArray customersPath = "/api/v1/pos/customers";
const QByteArray tablesPath = "/api/v1/pos/tables";

// Wraps the rows in the data.customers envelope that the search answer has, so an empty array is a
// valid answer with no matches.
QJsonObject customers(const QJsonArray &list)
{
    return QJsonObject{{"data", QJsonObject{{"customers", list}}}};
}

} // namespace

// QtTest runs the private slots as tests in the order they are declared, and pairs a slot with the
// _data slot of the same name to get its rows. QObject has to stay the first base, as moc
// requires.
class TestCartPanel : public QObject, public QmlScreenHarness
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { stopQml(); }
    void init();

    void headerFollowsTheTicket();
    void tableLabel_data();
    void tableLabel();
    void customerSearchDebouncesAndDropsLateAnswers();
    void customerResultsChooseAndCreate();
    void tablesLoadOnceForDineIn();

    void expandedLineFollowsRevealsAndRemovals();
    void linesFollowALanguageSwitch();
    void lineActionsGoThroughTheController();
    void noteWaitsForThePauseAndDoneSendsAtOnce();
    void heldWithinThePauseKeepsTheNoteAsTyped();

    void footerRowsShowNetAmounts();
    void footerEnablingAndEffectiveMethod_data();
    void footerEnablingAndEffectiveMethod();
    void payPressRoutesByMethod();
    void summaryBarCounts();

    void discountPreviewAndFilter_data();
    void discountPreviewAndFilter();
    void discountEditModeAndResult();

    void panelLoadsClean_data();
    void panelLoadsClean();
    void panelClickThrough();
    void handheldTotalsDialog();
    void shortPanelFoldsTheTotals_data();
    void shortPanelFoldsTheTotals();
    void totalsFoldOnlyInAShortWindow_data();
    void totalsFoldOnlyInAShortWindow();
    void lineControlsFollowTheTheme();
    void discountOpensAsADialogOnAPhone();
    void reasonHintAndPrinterToastReadWhole();
    void discountMainButtonFollowsCanApply();

private:
    // Replaced before each test function, and before each data row, so no recorded request or cart
    // reaches the next one.
    std::unique_ptr<Rig> rig;
    // The reference is good for the current test only, because init() drops the fixture the
    // controller was made from.
    PosController &signedIn(const QJsonObject &restaurantExtra = {});
};

void TestCartPanel::initTestCase()
{
    // A failed check here makes QtTest skip all the tests, so a QML engine that does not start is
    // reported once instead of by each screen test.
    QVERIFY(startQml(this));
    registerTicketQmlTypes();
    registerCatalogQmlTypes();
}

void TestCartPanel::init()
{
    // Screens are reset before the fixture goes, since QML loaded by the previous test may still
    // be bound to that fixture's controller.
    resetScreens();
    PosTranslationStore::instance().resetForTest();
    // Dropped in a step of its own: assigning the new fixture directly would build it while the
    // old one is still alive, and the two would overlap.
    rig.reset();
    rig = std::make_unique<Rig>();
}

// Everything the start-up reads is put in place first: stored server address, stored session,
// profile and bootstrap answers. Only then is the controller made and initialized, so a caller
// gets one that has finished signing in.
PosController &TestCartPanel::signedIn(const QJsonObject &restaurantExtra)
{
    QJsonObject boot = bootstrapJson({"access_pos"});
    QJsonObject restaurant = boot.value("restaurant").toObject();
    // An extra key replaces the whole value of the same name; nested objects such as tax_settings
    // are not merged, so a caller has to pass them complete.
    for (auto it = restaurantExtra.begin(); it != restaurantExtra.end(); ++it)
        restaurant.insert(it.key(), it.value());
    // toObject() returned a copy, so the changed restaurant has to be written back or the extras
    // would be lost.
    boot.insert("restaurant", restaurant);
    rig->storeServer(rig->server.url());
    rig->storeSession(rig->session(42, true));
    rig->answerMe(profileJson({"access_pos"}, true));
    rig->answerBootstrap(boot);
    // An empty table list is the default answer, for tests that load a panel without caring about
    // tables; the table test replaces it.
    rig->server.setReply("GET", tablesPath, FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"tables", QJsonArray()}}}}));
    PosController &c = rig->make();
    // Blocks until initialization is over, so tests can use the session and the restaurant
    // settings straight away.
    posWait(c.initialize());
    return c;
}

void TestCartPanel::headerFollowsTheTicket()
{
    PosController &c = rig->make();
    PosCartPanelState state;
    state.setController(&c);
    QSignalSpy changes(&state, &PosCartPanelState::changed);

    QCOMPARE(state.customerLabel(), QStringLiteral("Add customer"));
    QVERIFY(!state.canClear());
    // An id alone makes a customer: the blank name falls back to the generic label, and
    // hasCustomer() still holds.
    c.setCustomer(7, QStringLiteral("   "));
    QCOMPARE(state.customerLabel(), QStringLiteral("Customer"));
    QVERIFY(state.hasCustomer());
    // The reverse case, a name without an id: it is shown trimmed.
    c.setCustomer(std::nullopt, QStringLiteral(" Ravi "));
    QCOMPARE(state.customerLabel(), QStringLiteral("Ravi"));

    // A change the header does not show leaves it alone.
    changes.clear();
    // The spy was cleared just above, so a single stray emission fails this; it guards against the
    // header being rebuilt on each controller change.
    c.setSelectedPaymentMethod(QStringLiteral("card"));
    QCOMPARE(changes.count(), 0);

    c.addToCart(line(item(1, "Tea", 12)));
    QVERIFY(state.canClear());
    QVERIFY(!state.ticketOpen());
    QVERIFY(state.heldLabel().isEmpty());
    QCOMPARE(state.orderTypeSegments().size(), 3);
    QVERIFY(state.discountOffered());
    // Locking the service context withdraws the discount although the cart still holds a line that
    // allowed it a moment ago.
    state.setLockServiceContext(true);
    QVERIFY(!state.discountOffered());
}

// The rows walk the lookup order: no id gives the prompt, then the panel's own rows are searched,
// then the floor rows, and at last the number itself is shown, as in "Table 9".
void TestCartPanel::tableLabel_data()
{
    QTest::addColumn<QVariant>("tableId");
    QTest::addColumn<QJsonArray>("panelRows");
    QTest::addColumn<QJsonArray>("floorRows");
    QTest::addColumn<QString>("label");
    const QJsonArray named{QJsonObject{{"id", "7"}, {"name", "Patio 7"}}};
    QTest::newRow("no table") << QVariant() << named << QJsonArray() << "Select table";
    // The id arrives as the text "7" and must still match the number 7.
    QTest::newRow("text id matches") << QVariant(7) << named << QJsonArray() << "Patio 7";
    // A row that matches but has no name gives the numbered label, not an empty one.
    QTest::newRow("matching row without name") << QVariant(7) << QJsonArray{QJsonObject{{"id", 7}}} << QJsonArray()
                                               << "Table 7";
    QTest::newRow("floor rows next") << QVariant(3) << named << QJsonArray{QJsonObject{{"id", 3}, {"name", "Bar 3"}}}
                                     << "Bar 3";
    QTest::newRow("nowhere") << QVariant(9) << named << QJsonArray() << "Table 9";
}

void TestCartPanel::tableLabel()
{
    QFETCH(QVariant, tableId);
    QFETCH(QJsonArray, panelRows);
    QFETCH(QJsonArray, floorRows);
    QFETCH(QString, label);
    const auto objects = [](const QJsonArray &a) { return json::objectElements(a); };
    // An invalid QVariant in the data row stands for "no table", which keeps it distinct from a
    // table with id 0.
    const std::optional<qint64> id = tableId.isValid() ? std::optional<qint64>(tableId.toLongLong()) : std::nullopt;
    QCOMPARE(PosCartPanelState::tableLabelFor(id, objects(panelRows), objects(floorRows)), label);
}

void TestCartPanel::customerSearchDebouncesAndDropsLateAnswers()
{
    PosController &c = signedIn();
    PosCartPanelState state;
    // Short enough to keep the test quick, yet long enough that two edits made back to back fall
    // within one pause.
    state.setSearchDebounceMs(30);
    state.setController(&c);
    rig->server.clear();
    // The answer is the query in upper case, so a result's title tells which request it belongs
    // to. Only "ab" is delayed, by 300 ms, which lets a later query overtake it.
    rig->server.setHandler("GET", searchPath, [](const RecordedRequest &r) {
        const QString q = r.queryValue("q");
        FakeReply reply = FakeReply::json(200, customers({QJsonObject{{"id", 1}, {"name", q.toUpper()}}}));
        if (q == u"ab")
            reply.delayed(300);
        return reply;
    });
    state.toggleCustomerSearch();
    state.setSearchText("ab");
    // Replaces "ab" before its 30 ms are over, so one request goes out and it carries "abc".
    state.setSearchText("abc");
    QTRY_COMPARE(state.customerResults().size(), 1);
    QCOMPARE(state.customerResults().first().toMap().value("title").toString(), QStringLiteral("ABC"));
    QCOMPARE(rig->server.requestsTo("GET", searchPath).size(), 1);
    QCOMPARE(rig->server.requestsTo("GET", searchPath).last().queryValue("q"), QStringLiteral("abc"));

    // A slow answer for "ab" that lands after the field moved on is dropped.
    state.setSearchText("ab");
    // The "ab" request must have reached the server before the text changes again. Typed on
    // earlier, the debounce would swallow it and there would be no late answer to drop.
    QTRY_COMPARE(rig->server.requestsTo("GET", searchPath).size(), 2);
    state.setSearchText("abcd");
    QTRY_COMPARE(rig->server.requestsTo("GET", searchPath).size(), 3);
    QTRY_COMPARE(state.customerResults().first().toMap().value("title").toString(), QStringLiteral("ABCD"));
    QTest::qWait(400); // the late answer lands meanwhile and must change nothing: only time passes
    QCOMPARE(state.customerResults().first().toMap().value("title").toString(), QStringLiteral("ABCD"));

    // A blank query sends nothing and empties the list at once.
    state.setSearchText("   ");
    // Read without waiting: clearing the list must not depend on the debounce or on an answer.
    QVERIFY(state.customerResults().isEmpty());
    QVERIFY(!state.dropdownVisible());
    // Twice the 30 ms debounce, so a request wrongly scheduled for the blank text would have been
    // counted by now.
    QTest::qWait(60); // nothing may be asked: only time passes
    QCOMPARE(rig->server.requestsTo("GET", searchPath).size(), 3);

    // A failing search empties the results silently.
    rig->server.setReply("GET", searchPath, FakeReply::json(500, QJsonObject{{"message", "down"}}));
    state.setSearchText("zz");
    QTRY_VERIFY(rig->server.requestsTo("GET", searchPath).size() == 4);
    // The busy flag has to end on an error as well, or the field would look as if it were
    // searching for good.
    QTRY_VERIFY(!state.searching());
    QVERIFY(state.customerResults().isEmpty());
}

void TestCartPanel::customerResultsChooseAndCreate()
{
    PosController &c = signedIn();
    PosCartPanelState state;
    state.setSearchDebounceMs(0);
    state.setController(&c);
    // Three kinds of row: a numeric id sent as text with padded name and phone, a numeric id
    // without a name, and an id that is no number.
    rig->server.setReply("GET", searchPath,
                         FakeReply::json(200, customers({QJsonObject{{"id", "42"}, {"name", " Meera "}, {"phone", " 98 "}},
                                                         QJsonObject{{"id", 5}, {"name", ""}},
                                                         QJsonObject{{"id", "x"}, {"name", "Noor"}}})));
    state.toggleCustomerSearch();
    state.setSearchText("me");
    QTRY_COMPARE(state.customerResults().size(), 3);
    const QVariantMap blank = state.customerResults().at(1).toMap();
    // A row without a name borrows the typed query as its title, but it cannot be chosen.
    QCOMPARE(blank.value("title").toString(), QStringLiteral("me"));
    QVERIFY(!blank.value("selectable").toBool());
    QCOMPARE(state.customerResults().at(0).toMap().value("subtitle").toString(), QStringLiteral("98"));
    // Choosing the unselectable row is ignored, and the search stays open.
    state.chooseCustomer(1);
    QVERIFY(state.searchOpen());
    // Choosing a valid row turns "42" into the number 42, trims the name, closes the search and
    // clears its text.
    state.chooseCustomer(0);
    QCOMPARE(c.customerId(), std::optional<qint64>(42));
    QCOMPARE(c.customerName(), std::optional<QString>(QStringLiteral("Meera")));
    QVERIFY(!state.searchOpen());
    QVERIFY(state.searchText().isEmpty());

    state.toggleCustomerSearch();
    state.setSearchText("me");
    QTRY_COMPARE(state.customerResults().size(), 3);
    // The id "x" cannot be read as a number, so the ticket gets the name without an id.
    state.chooseCustomer(2);
    QCOMPARE(c.customerId(), std::nullopt);
    QCOMPARE(c.customerName(), std::optional<QString>(QStringLiteral("Noor")));

    // Creating: an empty name in the answer keeps the typed query.
    rig->server.setReply("GET", searchPath, FakeReply::json(200, customers({})));
    rig->server.setReply("POST", customersPath,
                         FakeReply::json(201, QJsonObject{{"data", QJsonObject{{"customer", QJsonObject{{"id", 77}, {"name", ""}}}}}}));
    state.toggleCustomerSearch();
    state.setSearchText(" Zed ");
    // Waits for the empty answer as well as for the create action, so the label is read in the
    // settled state.
    QTRY_VERIFY(!state.searching() && state.showCreateAction());
    QCOMPARE(state.createActionLabel(), QStringLiteral("Add \"Zed\""));
    // The trimmed query is used twice: as the name sent to the server, and as the ticket's name
    // when the answer's own is empty.
    state.createCustomerFromQuery();
    QTRY_COMPARE(c.customerId(), std::optional<qint64>(77));
    QCOMPARE(c.customerName(), std::optional<QString>(QStringLiteral("Zed")));
    QCOMPARE(rig->server.requestsTo("POST", customersPath).last().jsonBody().value("name").toString(), QStringLiteral("Zed"));
    QVERIFY(!state.searchOpen());

    // A failed create keeps the search open with its text.
    rig->server.setReply("POST", customersPath, FakeReply::json(422, QJsonObject{{"message", "no"}}));
    state.toggleCustomerSearch();
    state.setSearchText("Ann");
    // Called without waiting for the search to finish; creating works from the typed text, not
    // from the results.
    state.createCustomerFromQuery();
    QTRY_COMPARE(rig->server.requestsTo("POST", customersPath).size(), 2);
    QTest::qWait(50); // the refusal arrives meanwhile and must change nothing: only time passes
    QVERIFY(state.searchOpen());
    QCOMPARE(state.searchText(), QStringLiteral("Ann"));
}

void TestCartPanel::tablesLoadOnceForDineIn()
{
    PosController &c = signedIn();
    rig->server.clear();
    // The list also holds a bare 7, which is not an object; it must be skipped, leaving one row.
    rig->server.setReply("GET", tablesPath,
                         FakeReply::json(200, QJsonObject{{"data", QJsonObject{{"tables", QJsonArray{QJsonObject{{"id", 4}, {"name", "Window"}}, 7}}}}}));
    // The table is set before the panel exists, so its label can become "Window" only through the
    // rows the panel loads.
    c.setTableId(4);
    {
        // The inner scopes destroy one panel before the next is made. The request log runs on
        // across them, so the expected counts are 1, 2 and 3.
        PosCartPanelState state;
        state.setController(&c);
        QTRY_VERIFY(state.tablesLoaded());
        QCOMPARE(state.tableRows().size(), 1);
        QCOMPARE(state.tableLabel(), QStringLiteral("Window"));
        // A cart change notifies the panel as well, and must not make it load the tables a second
        // time.
        c.addToCart(line(item(1, "Tea", 5)));
        QTest::qWait(30); // nothing may be asked: only time passes
        QCOMPARE(rig->server.requestsTo("GET", tablesPath).size(), 1);
    }
    // A failing route is asked once per panel, not on every change of the cart.
    rig->server.setReply("GET", tablesPath, FakeReply::json(404, QJsonObject{{"message", "Not found"}}));
    {
        PosCartPanelState state;
        state.setController(&c);
        QTRY_COMPARE(rig->server.requestsTo("GET", tablesPath).size(), 2);
        // Five changes in a row, each with time for the event loop to send something, would show a
        // retry loop on the failed route.
        for (int i = 0; i < 5; ++i) {
            c.addToCart(line(item(1, "Tea", 5)));
            QTest::qWait(10); // nothing may be asked: only time passes
        }
        QVERIFY(!state.tablesLoaded());
        QCOMPARE(rig->server.requestsTo("GET", tablesPath).size(), 2);
    }
    // A panel gone before the answer changes nothing and does not crash.
    rig->server.setReply("GET", tablesPath, FakeReply::unanswered());
    {
        PosCartPanelState state;
        state.setController(&c);
        // Waits until the request is out, so the panel is destroyed with an answer still pending.
        QTRY_COMPARE(rig->server.requestsTo("GET", tablesPath).size(), 3);
    }
    QTest::qWait(30); // the dropped panel's unanswered request ends before the rig goes
}

void TestCartPanel::expandedLineFollowsRevealsAndRemovals()
{
    PosController &c = rig->make();
    CartLinesPaneState lines;
    lines.setController(&c);
    QVERIFY(lines.empty());
    c.addToCart(line(item(1, "Tea", 5)));
    c.addToCart(line(item(2, "Coffee", 6)));
    c.addToCart(line(item(3, "Bun", 2)));
    // A newly added line opens itself, so after three adds the last index, 2, is the open one.
    QCOMPARE(lines.expandedIndex(), std::optional<int>(2));
    // Merging into an equal line expands that line.
    c.addToCart(line(item(1, "Tea", 5)));
    QCOMPARE(lines.expandedIndex(), std::optional<int>(0));
    lines.toggle(2);
    QCOMPARE(lines.expandedIndex(), std::optional<int>(2));
    // Removing a line above keeps the same line open.
    lines.remove(0);
    // Bun was open at index 2. With Tea gone from index 0 it sits at 1, and the open index has to
    // move along with it.
    QCOMPARE(lines.expandedIndex(), std::optional<int>(1));
    QCOMPARE(lines.rows().at(1).value("name").toString(), QStringLiteral("Bun"));
    // Minus on the last expanded line of quantity 1 removes it; the new last line opens.
    lines.decrement(1);
    QCOMPARE(c.cartLineCount(), 1);
    QCOMPARE(lines.expandedIndex(), std::optional<int>(0));
    // Removing the expanded line leaves none open.
    lines.remove(0);
    QCOMPARE(lines.expandedIndex(), std::nullopt);
    QVERIFY(lines.empty());
    c.addToCart(line(item(1, "Tea", 5)));
    QCOMPARE(lines.expandedIndex(), std::optional<int>(0));
    c.clearCart();
    QCOMPARE(lines.expandedIndex(), std::nullopt);
    // Adding after a clear opens index 0 again, so no stale index may be left over from the
    // earlier ticket.
    c.addToCart(line(item(2, "Coffee", 6)));
    QCOMPARE(lines.expandedIndex(), std::optional<int>(0));

    // On a phone nothing opens by itself, also a line revealed before the look was known.
    lines.setHandheld(true);
    QCOMPARE(lines.expandedIndex(), std::nullopt);
    c.addToCart(line(item(3, "Bun", 2)));
    QCOMPARE(lines.expandedIndex(), std::nullopt);
}

void TestCartPanel::linesFollowALanguageSwitch()
{
    PosController &c = rig->make();
    CartLinesPaneState lines;
    lines.setController(&c);
    MenuItem dessert = item(7, "Desserts", 4);
    // The Spanish text belongs to the menu item, while the active locale lives in the translation
    // store; the row's name is put together from both when it is read.
    dessert.translations =
        MenuTranslations::fromTexts({{QStringLiteral("es"), QStringLiteral("name"), QStringLiteral("Postres")}});
    c.addToCart(line(dessert));
    QCOMPARE(lines.rows().first().value("name").toString(), QStringLiteral("Desserts"));
    PosTranslationStore &store = PosTranslationStore::instance();
    store.setActiveLocale(QStringLiteral("es"));
    // Kept in a variable so that the store can be reset before the comparison. A failing QCOMPARE
    // leaves the function at once, and Spanish would otherwise stay active.
    const QString switched = lines.rows().first().value("name").toString();
    store.resetForTest();
    QCOMPARE(switched, QStringLiteral("Postres"));
    // Nothing in the cart has changed, so the name can return to the original only if the rows
    // follow the locale.
    QCOMPARE(lines.rows().first().value("name").toString(), QStringLiteral("Desserts"));
}

void TestCartPanel::lineActionsGoThroughTheController()
{
    PosController &c = rig->make();
    CartLinesPaneState lines;
    lines.setController(&c);
    MenuItem soup = item(118, "Soup", 40);
    c.addToCart(line(soup, 3));
    const QVariantMap row = lines.rows().first();
    // The key includes the item id, 118.
    QCOMPARE(row.value("key").toString(), QStringLiteral("cart-0-118-0"));
    // The total is 3 x 40.00; the unit price stays at 40.00, and its plain form leaves out the
    // currency sign.
    QCOMPARE(row.value("lineTotal").toString(), QStringLiteral("$120.00"));
    QCOMPARE(row.value("unitPrice").toString(), QStringLiteral("$40.00"));
    QCOMPARE(row.value("unitPricePlain").toString(), QStringLiteral("40.00"));
    lines.increment(0);
    QCOMPARE(c.cart().first().quantity, 4);
    // The cart has a single line, so index 5 must be ignored rather than wrapped or clamped to the
    // last line.
    lines.increment(5); // out of range
    QCOMPARE(c.cart().first().quantity, 4);
    lines.setNotes(0, QStringLiteral("  no salt "));
    // The cart keeps the note exactly as given, spaces included; trimming happens only in the row
    // that is shown.
    QCOMPARE(c.cart().first().notes, std::optional<QString>(QStringLiteral("  no salt ")));
    QCOMPARE(lines.rows().first().value("note").toString(), QStringLiteral("no salt"));
    // A note of nothing but spaces is stored as no note at all, not as an empty text.
    lines.setNotes(0, QStringLiteral("   "));
    QCOMPARE(c.cart().first().notes, std::nullopt);
}

void TestCartPanel::noteWaitsForThePauseAndDoneSendsAtOnce()
{
    PosController &c = rig->make();
    CartLinesPaneState lines;
    // Much longer than the 20 ms between the two edits below, so a slow machine does not send the
    // first one early.
    lines.setNoteDebounceMs(300);
    lines.setController(&c);
    c.addToCart(line(item(1, "Tea", 5)));
    lines.noteEdited(0, "le");
    QTest::qWait(20); // the typing pace, well within the pause
    // The second edit restarts the wait, and the cart stays without a note until the typing stops.
    lines.noteEdited(0, "less");
    QVERIFY(lines.notePending());
    QCOMPARE(c.cart().first().notes, std::nullopt);
    QTRY_COMPARE(c.cart().first().notes, std::optional<QString>(QStringLiteral("less")));
    lines.noteEdited(0, "less sugar");
    // Done takes the text it is given, not the pending "less sugar", and writes it before
    // returning. The pending edit is dropped, or it would overwrite the newer text later.
    lines.noteDone(0, "less sugar!");
    QCOMPARE(c.cart().first().notes, std::optional<QString>(QStringLiteral("less sugar!")));
    QVERIFY(!lines.notePending());
    lines.noteEdited(0, "gone");
    QVERIFY(lines.notePending());
    // Closing the field drops the unsent "gone", and the cart keeps the last note that was sent.
    lines.noteClosed();
    QVERIFY(!lines.notePending()); // nothing left to send later
    QCOMPARE(c.cart().first().notes, std::optional<QString>(QStringLiteral("less sugar!")));
}

// Held (or sent) within the pause, the ticket keeps the note as it stood:
// an erased note does not come back on the kitchen ticket.
void TestCartPanel::heldWithinThePauseKeepsTheNoteAsTyped()
{
    PosController &c = signedIn();
    // Offline, the parked ticket lands in the local held-order store, where the test can read back
    // what was saved.
    rig->goOffline();
    CartLinesPaneState lines;
    // Five seconds cannot run out before the ticket is parked, so the timer is ruled out: the
    // pending edit has to be taken over by parking itself.
    lines.setNoteDebounceMs(5000);
    lines.setController(&c);
    c.addToCart(line(item(1, "Tea", 5)));
    lines.noteDone(0, "no sugar");
    // The cart still holds "no sugar" at this point; the erasure is known only to the lines pane.
    lines.noteEdited(0, "");
    posWait(c.parkCurrentTicket());
    QVERIFY(c.cart().isEmpty());
    const QList<LocalHeldOrder> held = posWait(LocalHeldOrderStore::listForBranch(c.session()->branchId));
    QCOMPARE(held.size(), 1);
    const QJsonArray rows = held.first().payload.value("resume_cart").toArray();
    QCOMPARE(rows.size(), 1);
    // A missing notes key also reads as an empty text here, so a payload may leave the key out or
    // store it empty.
    QVERIFY2(rows.first().toObject().value("notes").toString().isEmpty(),
             qPrintable(rows.first().toObject().value("notes").toString()));
}

void TestCartPanel::footerRowsShowNetAmounts()
{
    // Prices include 18 percent tax, so a price of 118 splits into 118 / 1.18 = 100 net and 18
    // tax. The figures below all follow from this.
    PosController &c = signedIn(QJsonObject{
        {"default_currency", "INR"},
        {"tax_settings", QJsonObject{{"prices_include_tax", true}, {"taxes", QJsonArray{QJsonObject{{"name", "GST"}, {"rate", 18}, {"included", true}}}}}}});
    CartFooterPaneState footer;
    footer.setController(&c);
    c.addToCart(line(item(1, "Thali", 118)));
    const QVariantList rows = footer.totalsRows();
    QVERIFY(rows.size() >= 2);
    QCOMPARE(rows.first().toMap().value("label").toString(), QStringLiteral("Subtotal"));
    QCOMPARE(rows.first().toMap().value("value").toString(), QStringLiteral("₹100.00"));
    QCOMPARE(rows.last().toMap().value("label").toString(), QStringLiteral("Tax"));
    QCOMPARE(rows.last().toMap().value("value").toString(), QStringLiteral("₹18.00"));
    QCOMPARE(footer.dueLabel(), QStringLiteral("Payable"));
    QCOMPARE(footer.dueText(), QStringLiteral("₹118.00"));
    QCOMPARE(footer.subtotalBoxLabel(), QStringLiteral("Subtotal (1 item)"));
    QCOMPARE(footer.subtotalBoxValue(), QStringLiteral("₹100.00"));
    c.addToCart(line(item(2, "Lassi", 59)));
    QCOMPARE(footer.subtotalBoxLabel(), QStringLiteral("Subtotal (2 items)"));
    // Takes the second item off again, so the discount is worked out against the plain 118 line.
    c.removeCartLineAt(1);

    // A discount: its net amount in red.
    CartDiscount d;
    d.type = QStringLiteral("amount");
    // The discount is given in tax-inclusive money as well: 11.80 / 1.18 = 10.00, the net figure
    // the row shows.
    d.value = 11.8;
    c.setDiscount(d);
    // The discount sits right after the subtotal, at index 1. Its sign is the typographic minus
    // U+2212, so a plain hyphen would not match.
    const QVariantMap discount = footer.totalsRows().at(1).toMap();
    QCOMPARE(discount.value("label").toString(), QStringLiteral("Discount"));
    QCOMPARE(discount.value("value").toString(), QStringLiteral("\u2212 ₹10.00"));
    QVERIFY(discount.value("highlight").toBool());
}

void TestCartPanel::footerEnablingAndEffectiveMethod_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QStringList>("hidden");
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<bool>("pay");
    QTest::addColumn<bool>("hold");
    QTest::addColumn<QString>("effective");
    QTest::newRow("empty cart") << 0 << false << QStringList() << "cash" << false << false << "cash";
    QTest::newRow("one line") << 1 << false << QStringList() << "card" << true << true << "card";
    // With cash chosen and then hidden, the footer moves on to upi, and paying and holding stay
    // possible.
    QTest::newRow("remembered hidden") << 1 << false << QStringList{"cash"} << "cash" << true << true << "upi";
    // "more" counts as a choice of its own and is not replaced by a concrete method.
    QTest::newRow("more highlighted") << 1 << false << QStringList() << "more" << true << true << "more";
}

void TestCartPanel::footerEnablingAndEffectiveMethod()
{
    QFETCH(int, lines);
    QFETCH(bool, busy);
    QFETCH(QStringList, hidden);
    QFETCH(QString, remembered);
    QFETCH(bool, pay);
    QFETCH(bool, hold);
    QFETCH(QString, effective);
    Q_UNUSED(busy);
    PosController &c = rig->make();
    CartQuickPaySettings settings;
    CartFooterPaneState footer;
    footer.setController(&c);
    footer.setQuickPaySettings(&settings);
    footer.setHasQuickPay(true);
    footer.setHasPark(true);
    c.addToCart(line(item(1, "Tea", 5)));
    // Chosen while its pill is still visible and hidden only afterwards, which is how a remembered
    // method comes to point at a hidden one.
    footer.chooseQuickPay(remembered);
    QCOMPARE(c.selectedPaymentMethod(), remembered);
    for (const QString &key : hidden)
        settings.setVisible(key, false);
    // The cart is emptied last, so the choice above is made with a line in place and must outlive
    // the ticket.
    if (lines == 0)
        c.clearCart();
    QCOMPARE(footer.payEnabled(), pay);
    QCOMPARE(footer.holdEnabled(), hold);
    QCOMPARE(footer.effectiveMethod(), effective);
    // Counts pills that are highlighted and also carry the effective key, so a missing, unlit or
    // doubled pill gives a number other than 1.
    int highlighted = 0;
    for (const QVariant &pill : footer.quickPayPills())
        highlighted += pill.toMap().value("highlighted").toBool() && pill.toMap().value("key") == effective;
    QCOMPARE(highlighted, 1);
    // The pay key's method is the one Pay uses, on the next ticket too.
    QCOMPARE(c.selectedPaymentMethod(), effective);
    c.clearCart();
    QCOMPARE(c.selectedPaymentMethod(), effective);
}

void TestCartPanel::payPressRoutesByMethod()
{
    PosController &c = rig->make();
    CartQuickPaySettings settings;
    CartFooterPaneState footer;
    footer.setController(&c);
    footer.setQuickPaySettings(&settings);
    footer.setHasQuickPay(true);
    QSignalSpy pays(&footer, &CartFooterPaneState::payRequested);
    QSignalSpy quick(&footer, &CartFooterPaneState::quickPayRequested);
    footer.pressPay();
    QCOMPARE(quick.count() + pays.count(), 0); // empty cart
    c.addToCart(line(item(1, "Tea", 5)));
    footer.pressPay();
    // takeFirst() also empties the spy, so later presses are counted from zero.
    QCOMPARE(quick.takeFirst().first().toString(), QStringLiteral("cash"));
    // "more" names no method to pay with, so the press asks for the full payment step instead of a
    // quick payment.
    footer.chooseQuickPay("more");
    footer.pressPay();
    QCOMPARE(pays.count(), 1);
    footer.chooseQuickPay("card");
    // An own label on the main button turns the quick-pay row off. The press then takes the
    // general route even though card is selected, which brings the count to 2.
    footer.setPrimaryActionLabel(QStringLiteral("Send to kitchen"));
    footer.pressPay();
    QCOMPARE(pays.count(), 2);
    QVERIFY(!footer.showQuickPayRow());
    QCOMPARE(footer.payLabel(), QStringLiteral("Send to kitchen"));

    settings.setVisible("upi", false);
    QStringList keys;
    for (const QVariant &b : footer.handheldButtons())
        keys << b.toMap().value("label").toString();
    // With upi hidden, the phone's button row is left with card and print.
    QCOMPARE(keys, (QStringList{"CARD", "PRINT"}));
}

void TestCartPanel::summaryBarCounts()
{
    PosController &c = rig->make();
    PosCartSummaryBarState bar;
    bar.setControllerObject(&c);
    QVERIFY(!bar.shown());
    c.addToCart(line(item(1, "Tea", 5)));
    QCOMPARE(bar.countText(), QStringLiteral("1 item"));
    QCOMPARE(bar.totalText(), QStringLiteral("$5.00"));
    // The bar counts quantities, not lines: 1 + 2 gives 3 items, and 3 x 5.00 gives 15.00.
    c.addToCart(line(item(1, "Tea", 5), 2));
    QCOMPARE(bar.countText(), QStringLiteral("3 items"));
    QCOMPARE(bar.totalText(), QStringLiteral("$15.00"));
    QVERIFY(bar.shown());
}

void TestCartPanel::discountPreviewAndFilter_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("subtotal");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<double>("preview");
    QTest::addColumn<bool>("canApply");
    // 150 percent of 80 would be 120; the preview stops at the subtotal while the typed text stays
    // as it is.
    QTest::newRow("over 100 percent") << "percent" << "150" << 80.0 << "150" << 80.0 << true;
    QTest::newRow("amount above subtotal") << "amount" << "500" << 120.0 << "500" << 120.0 << true;
    // 0.4 percent of 1.00 is 0.004, which rounds to 0.00. Nothing would come off, so it cannot be
    // applied.
    QTest::newRow("rounds to nothing") << "percent" << "0.4" << 1.0 << "0.4" << 0.0 << false;
    // 12.5 percent of 99.99 is 12.49875, shown as 12.50.
    QTest::newRow("half away from zero") << "percent" << "12.5" << 99.99 << "12.5" << 12.5 << true;
    // What is not an amount is refused whole, never read as a smaller one.
    QTest::newRow("three decimals refused") << "amount" << "12.345" << 100.0 << "" << 0.0 << false;
    QTest::newRow("second point refused") << "amount" << "1.2.3" << 100.0 << "" << 0.0 << false;
    // The comma is accepted as a grouping sign: it stays in the text and is left out of the value.
    QTest::newRow("grouped amount") << "amount" << "1,250.50" << 5000.0 << "1,250.50" << 1250.5 << true;
    QTest::newRow("leading point") << "amount" << ".5" << 100.0 << ".5" << 0.5 << true;
    // A lone point is kept, since a fraction such as ".5" begins with it, but it is worth nothing
    // so far.
    QTest::newRow("lone point") << "amount" << "." << 100.0 << "." << 0.0 << false;
    QTest::newRow("letters refused") << "amount" << "abc" << 100.0 << "" << 0.0 << false;
    QTest::newRow("empty cart") << "percent" << "10" << 0.0 << "10" << 0.0 << false;
}

void TestCartPanel::discountPreviewAndFilter()
{
    QFETCH(QString, type);
    QFETCH(QString, typed);
    QFETCH(double, subtotal);
    QFETCH(QString, kept);
    QFETCH(double, preview);
    QFETCH(bool, canApply);
    DiscountDialogState state(QStringLiteral("USD"), std::nullopt, subtotal);
    state.setType(type);
    state.setValueText(typed);
    QCOMPARE(state.valueText(), kept);
    QCOMPARE(state.preview(), preview);
    QCOMPARE(state.canApply(), canApply);
    // applyResult() must be empty in the same cases in which the button is disabled, so the two
    // can never disagree for a row.
    QCOMPARE(state.applyResult().has_value(), canApply);
}

void TestCartPanel::discountEditModeAndResult()
{
    CartDiscount current;
    current.type = QStringLiteral("percent");
    current.value = 10;
    DiscountDialogState state(QStringLiteral("INR"), current, 99.99);
    QVERIFY(state.editMode());
    QCOMPARE(state.title(), QStringLiteral("Edit discount"));
    // The saved value 10 is shown with one decimal, and the quick 10 percent choice must still
    // recognize it.
    QCOMPARE(state.valueText(), QStringLiteral("10.0"));
    QVERIFY(state.quickPercentSelected(10));
    QCOMPARE(state.applyLabel(), QStringLiteral("Update"));
    // 10 percent of 99.99 is 9.999, rounded to 10.00, which leaves 89.99.
    QCOMPARE(state.remainingText(), QStringLiteral("₹89.99"));
    // Changing the type keeps the typed text and gives it a new meaning: 10 percent becomes 10.0
    // INR, so the quick percent choice is no longer marked.
    state.setType("amount");
    QCOMPARE(state.valueText(), QStringLiteral("10.0"));
    QCOMPARE(state.valueSuffix(), QStringLiteral("INR"));
    QVERIFY(!state.quickPercentSelected(10));
    state.setValueText("150.45");
    state.setReasonText(QString(300, QLatin1Char('r')));
    // The reason is cut at 255 characters, and the rest of the 300 is dropped without an error.
    QCOMPARE(state.reasonText().size(), 255);
    const std::optional<DiscountDialogResult> result = state.applyResult();
    QVERIFY(result && result->discount);
    QCOMPARE(result->discount->type, QStringLiteral("amount"));
    // The result carries the value as typed, although 150.45 is above the subtotal of 99.99; the
    // cap applies to the preview, not to what is stored.
    QCOMPARE(result->discount->value, 150.45);
    state.setReasonText("   ");
    // A blank reason is passed on as none, so no empty staff note ends up on the ticket.
    QCOMPARE(state.applyResult()->discount->reason, std::nullopt);
    QCOMPARE(DiscountDialogState::initialValueText(12.5), QStringLiteral("12.5"));
}

// The props column is pasted into the QML source, so each entry has to be valid QML property text.
void TestCartPanel::panelLoadsClean_data()
{
    QTest::addColumn<QByteArray>("props");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("dark");
    QTest::newRow("desktop light") << QByteArray("width: 400") << QSize(1280, 800) << false;
    QTest::newRow("compact dark") << QByteArray("width: 320; compact: true") << QSize(1280, 700) << true;
    QTest::newRow("split") << QByteArray("width: 360; split: true") << QSize(1920, 1080) << false;
    // The order-taking variant: no quick payment, no hold, and a main button with its own label
    // and color.
    QTest::newRow("waiter locked") << QByteArray("width: 400; lockServiceContext: true; hasQuickPay: false; "
                                                 "hasPark: false; primaryActionLabel: 'Send'; "
                                                 "primaryActionColor: '#047857'")
                                   << QSize(1280, 800) << true;
    QTest::newRow("handheld") << QByteArray("width: parent.width; compact: true") << QSize(390, 844) << false;
}

void TestCartPanel::panelLoadsClean()
{
    QFETCH(QByteArray, props);
    QFETCH(QSize, size);
    QFETCH(bool, dark);
    PosController &c = rig->make();
    CartQuickPaySettings settings;
    // Context properties go in before the load, because the bindings look these names up as soon
    // as the panel is created.
    engine->rootContext()->setContextProperty("PosController", &c);
    engine->rootContext()->setContextProperty("CartQuickPaySettings", &settings);
    // The long name, the item type, the quantity and the note make this line draw more of its
    // optional parts than the plain one after it.
    MenuItem chai = item(1, "Masala chai with a long name that wraps", 40);
    chai.itemType = QStringLiteral("veg");
    c.addToCart(line(chai, 3, QStringLiteral("less sugar")));
    c.addToCart(line(item(2, "Bun", 12)));
    c.setCustomer(4, "Meera");
    expectCleanLoad("import \"qrc:/screens/cart\"\nItem { PosCartPanel { height: parent.height; " + props + " } }",
                    size, dark);
    QVERIFY(find("cartLine_0"));
    // The phone form has no pay button and offers one button per method instead, so either of the
    // two proves that the footer loaded.
    QVERIFY(find("payButton") || find("quick_cash"));
    expectCleanLoad("import \"qrc:/screens/cart\"\nPosCartSummaryBar { }", QSize(390, 72), dark);
    QVERIFY(find("viewCart"));
}

void TestCartPanel::panelClickThrough()
{
    PosController &c = rig->make();
    CartQuickPaySettings settings;
    engine->rootContext()->setContextProperty("PosController", &c);
    engine->rootContext()->setContextProperty("CartQuickPaySettings", &settings);
    c.addToCart(line(item(1, "Tea", 5)));
    QQuickItem *root = load("import \"qrc:/screens/cart\"\nItem { PosCartPanel { objectName: \"panel\"; width: 420; "
                            "height: parent.height } }",
                            QSize(1280, 800));
    QVERIFY(root);
    QQuickItem *panel = find("panel");
    QVERIFY(panel);
    // The signals are looked up by their text signature, as the panel is held as a plain
    // QQuickItem and its C++ type, if it has one, is not known here.
    QSignalSpy quick(panel, SIGNAL(quickPay(QString)));
    QSignalSpy pays(panel, SIGNAL(pay()));
    QSignalSpy parks(panel, SIGNAL(park()));
    // Taps go to positions on the screen, so the layout has to be still before the first one.
    QVERIFY(atRest());
    // The quantity buttons can be found because the only line opened itself when it was added.
    tap(find("qtyPlus"));
    QCOMPARE(c.cart().first().quantity, 2);
    tap(find("pill_card"));
    tap(find("payButton"));
    QCOMPARE(quick.count(), 1);
    QCOMPARE(quick.first().first().toString(), QStringLiteral("card"));
    tap(find("pill_more"));
    tap(find("payButton"));
    QCOMPARE(pays.count(), 1);
    tap(find("holdButton"));
    QCOMPARE(parks.count(), 1);
    tap(find("orderType_takeaway"));
    QCOMPARE(c.orderType(), QStringLiteral("takeaway"));
    tap(find("customerChip"));
    QVERIFY(find("customerSearchField"));
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

void TestCartPanel::handheldTotalsDialog()
{
    PosController &c = rig->make();
    CartQuickPaySettings settings;
    engine->rootContext()->setContextProperty("PosController", &c);
    engine->rootContext()->setContextProperty("CartQuickPaySettings", &settings);
    c.addToCart(line(item(1, "Tea", 5), 2));
    // The panel is the root here and gets no width of its own; at the window's 390 px it takes the
    // phone form.
    QVERIFY(load("import \"qrc:/screens/cart\"\nPosCartPanel { }", QSize(390, 844)));
    QVERIFY(atRest());
    QVERIFY(!find("payButton"));
    QVERIFY(find("quick_card"));
    tap(find("totalsButton"));
    QTRY_VERIFY(find("totalsClose"));
    QVERIFY(atRest());
    tap(find("totalsClose"));
    QTRY_VERIFY(!find("totalsClose"));
    // Only warnings that name a qrc: source count, so messages from the platform or the driver do
    // not fail the test.
    const QStringList qmlWarnings = capturedWarnings.filter(QStringLiteral("qrc:"));
    QVERIFY2(qmlWarnings.isEmpty(), qPrintable(qmlWarnings.join('\n')));
}

void TestCartPanel::shortPanelFoldsTheTotals_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("folded");
    QTest::addColumn<int>("wholeLines");
    // Under the 57 px header and the 52 px update strip.
    QTest::newRow("1024 x 700 with the update strip") << QSize(1024, 700) << 591 << true << 3;
    QTest::newRow("579 px window") << QSize(1024, 579) << 579 << true << 1;
    QTest::newRow("1280 x 800") << QSize(1024, 736) << 736 << false << 3;
}

// A short panel folds its totals behind "Totals" and tightens its open sizes so
// an opened line shows whole, note field and all, without scrolling inside the
// ticket; at 1024 x 700 with the update strip the two lines above it show too.
void TestCartPanel::shortPanelFoldsTheTotals()
{
    QFETCH(QSize, window);
    QFETCH(int, height);
    QFETCH(bool, folded);
    QFETCH(int, wholeLines);
    PosController &c = rig->make();
    CartQuickPaySettings settings;
    engine->rootContext()->setContextProperty("PosController", &c);
    engine->rootContext()->setContextProperty("CartQuickPaySettings", &settings);
    c.addToCart(line(item(1, "Masala chai", 40), 2));
    c.addToCart(line(item(2, "Bun", 12)));
    // Added last, so this is the open line and the one whose note field is measured.
    c.addToCart(line(item(3, "Samosa", 18)));
    // 320 wide: the register's ticket beside the catalog at 1024 px.
    QVERIFY(load("import \"qrc:/screens/cart\"\nItem { PosCartPanel { width: 320; height: "
                     + QByteArray::number(height) + " } }",
                 window));
    QVERIFY(atRest());
    QQuickItem *lines = find("cartLines");
    QVERIFY(lines);
    // The fold is decided once the layout settles, which a slow (sanitizer)
    // build reaches late: every figure below is waited for, never read once.
    QTRY_COMPARE(find("totalsRows") != nullptr, !folded);
    QTRY_COMPARE(find("totalsButton") != nullptr, folded);
    QTRY_VERIFY2(lines->height() >= 200, qPrintable(QString::number(lines->height())));
    // Positions are mapped into the lines pane, so scrolling is accounted for: the field is whole
    // when its top is at 0 or below and its bottom within the pane's height. A field not created
    // yet counts as not shown.
    const auto noteShowsWhole = [&] {
        QQuickItem *note = find("lineNote");
        return note && note->mapToItem(lines, QPointF(0, 0)).y() >= 0
               && note->mapToItem(lines, QPointF(0, note->height())).y() <= lines->height();
    };
    QTRY_VERIFY(noteShowsWhole());
    // The opened line is the last; the ones above it that must show whole.
    const auto cutLines = [&] {
        QStringList cut;
        // Counts back from the last line: 3 whole lines check indexes 0 to 2, while 1 checks index
        // 2 alone.
        for (int i = 3 - wholeLines; i < 3; ++i) {
            QQuickItem *row = find(QStringLiteral("cartLine_%1").arg(i), lines);
            // A row that does not exist gets a top of -1 and is reported as cut, so a missing
            // delegate cannot pass.
            const qreal top = row ? row->mapToItem(lines, QPointF(0, 0)).y() : -1;
            if (!row || top < 0 || top + row->height() > lines->height())
                cut << QStringLiteral("line %1 at %2 + %3").arg(i).arg(top).arg(row ? row->height() : 0);
        }
        // Empty text means all is whole. Otherwise it names the pane's height and the cut lines,
        // and so serves as the failure message too.
        return cut.isEmpty() ? QString() : QStringLiteral("pane %1: ").arg(lines->height()) + cut.join(", ");
    };
    QTRY_VERIFY2(cutLines().isEmpty(), qPrintable(cutLines()));
    // What a short window tightens still takes a finger.
    for (const char *name : {"pill_cash", "lineNote", "qtyPlus", "orderType_dine_in"})
        QVERIFY2(find(name) && find(name)->height() >= 36, name);
    if (folded) {
        QVERIFY(find("totalsButton")->height() >= 36);
        tap(find("totalsButton"));
        QTRY_VERIFY(find("totalsClose"));
        QVERIFY(atRest());
        tap(find("totalsClose"));
        QTRY_VERIFY(!find("totalsClose"));
    }
    const QStringList qmlWarnings = capturedWarnings.filter(QStringLiteral("qrc:"));
    QVERIFY2(qmlWarnings.isEmpty(), qPrintable(qmlWarnings.join('\n')));
}

void TestCartPanel::totalsFoldOnlyInAShortWindow_data()
{
    QTest::addColumn<QSize>("window");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("updateStrip");
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("folded");
    // The ticket's width beside the catalog: 472 from 1100 px, 320 at 1024.
    QTest::newRow("1366 x 768, strip, held") << QSize(1366, 768) << 472 << true << true << false;
    QTest::newRow("1366 x 768, strip") << QSize(1366, 768) << 472 << true << false << false;
    QTest::newRow("1366 x 768, held") << QSize(1366, 768) << 472 << false << true << false;
    QTest::newRow("1280 x 800, strip, held") << QSize(1280, 800) << 472 << true << true << false;
    // 720 and 719 sit on the two sides of the limit, with all else equal, so a change from "under"
    // to "up to" would show here.
    QTest::newRow("1024 x 720, strip, held") << QSize(1024, 720) << 320 << true << true << false;
    QTest::newRow("1024 x 719, strip, held") << QSize(1024, 719) << 320 << true << true << true;
    QTest::newRow("1024 x 700, strip") << QSize(1024, 700) << 320 << true << false << true;
    QTest::newRow("1024 x 700, held") << QSize(1024, 700) << 320 << false << true << true;
}

// The totals fold behind "Totals" only in a window under 720 px: in a taller one
// a resumed ticket's held strip and the update strip leave its rows listed.
void TestCartPanel::totalsFoldOnlyInAShortWindow()
{
    QFETCH(QSize, window);
    QFETCH(int, width);
    QFETCH(bool, updateStrip);
    QFETCH(bool, held);
    QFETCH(bool, folded);
    // A service charge and a tax added on top of the prices give the totals three rows, the
    // tallest list this test needs to fit.
    PosController &c = signedIn(QJsonObject{
        {"service_charge", QJsonObject{{"enabled", true}, {"rate", 10}}},
        {"tax_settings", QJsonObject{{"prices_include_tax", false},
                                     {"taxes", QJsonArray{QJsonObject{{"name", "VAT"}, {"rate", 8}, {"included", false}}}}}}});
    CartQuickPaySettings settings;
    engine->rootContext()->setContextProperty("PosController", &c);
    engine->rootContext()->setContextProperty("CartQuickPaySettings", &settings);
    c.addToCart(line(item(1, "Classic Burger", 12.5)));
    c.addToCart(line(item(2, "Bruschetta", 6.5)));
    // Parking and resuming makes a real resumed ticket; offline, the order can be read from the
    // local store to get its id.
    if (held) {
        rig->goOffline();
        posWait(c.parkCurrentTicket());
        const QList<LocalHeldOrder> tickets = posWait(LocalHeldOrderStore::listForBranch(c.session()->branchId));
        QCOMPARE(tickets.size(), 1);
        posWait(c.resumeHeldOrder(tickets.first().localUuid, std::nullopt));
        QCOMPARE(c.cart().size(), 2);
    }
    // Under the 57 px header and the 52 px update strip.
    const int height = window.height() - 57 - (updateStrip ? 52 : 0);
    QVERIFY(load("import \"qrc:/screens/cart\"\nItem { PosCartPanel { width: " + QByteArray::number(width)
                     + "; height: " + QByteArray::number(height) + " } }",
                 window));
    QTRY_COMPARE(find("heldLabel") != nullptr, held);
    QTRY_COMPARE(find("totalsRows") != nullptr, !folded);
    QTRY_COMPARE(find("totalsButton") != nullptr, folded);
    if (!folded) {
        // Subtotal, service charge and tax, every row whole above the amount due.
        QQuickItem *rows = find("totalsRows");
        QQuickItem *due = find("dueBox");
        // Three rows at no less than 20 px each; a squeezed list would come out lower.
        QTRY_VERIFY(rows->height() >= 3 * 20);
        // The bottom edge of the rows in the coordinates of the amount box: zero or less means
        // they end above it and nothing overlaps.
        QVERIFY(rows->mapToItem(due, QPointF(0, rows->height())).y() <= 0);
        QVERIFY(find("cartLines")->height() > 0);
    }
    const QStringList qmlWarnings = capturedWarnings.filter(QStringLiteral("qrc:"));
    QVERIFY2(qmlWarnings.isEmpty(), qPrintable(qmlWarnings.join('\n')));
}

// The delete square follows a switch to dark at once, and the quantity signs
// read at 4.5:1 on their own squares in either theme.
void TestCartPanel::lineControlsFollowTheTheme()
{
    PosTheme::setBrightness(PosBrightness::light);
    QVERIFY(load("import \"qrc:/screens/cart\"\nRow { CartLineRemoveButton {} CartQtyStepper { width: 126 } }",
                 QSize(412, 200)));
    // Light comes first and dark second on the same loaded items, so the second round proves that
    // existing controls recolor without a reload.
    for (const bool dark : {false, true}) {
        PosTheme::setBrightness(dark ? PosBrightness::dark : PosBrightness::light);
        QTRY_COMPARE(find("removeSquare")->property("color").value<QColor>(), QColor(dark ? "#4C0519" : "#FFE4E6"));
        for (const char *sign : {"qtyMinusSign", "qtyPlusSign"}) {
            QQuickItem *icon = find(sign);
            const QColor ink = icon->property("color").value<QColor>();
            // The sign's parent is the square it is drawn on, so the contrast is taken against
            // that color and not the page behind it.
            const QColor back = icon->parentItem()->property("color").value<QColor>();
            QVERIFY2(posContrast(ink, back) >= 4.5, qPrintable(QStringLiteral("%1 %2 on %3").arg(sign, ink.name(), back.name())));
        }
    }
    // The brightness is shared by the whole process, so it is set back for the tests that follow.
    PosTheme::setBrightness(PosBrightness::light);
}

// On a phone the discount opens as a dialog, not as a dialog card framed in a
// bottom sheet.
void TestCartPanel::discountOpensAsADialogOnAPhone()
{
    QVERIFY(load("PosOverlayHost {}", QSize(412, 915)));
    PosOverlayPresenter *overlays = PosOverlayPresenter::instance();
    // The presenter is shared and may already hold rows, so the test compares with this count
    // instead of assuming zero.
    const int before = overlays->rowCount();
    DiscountDialog::show(QStringLiteral("USD"), std::nullopt, 40, [](std::optional<DiscountDialogResult>) {});
    QTRY_COMPARE(overlays->rowCount(), before + 1);
    QTRY_VERIFY(find("discountValue"));
    // The newest overlay is the last row of the model; its form and the id needed to dismiss it
    // are both read from there.
    const QModelIndex last = overlays->index(overlays->rowCount() - 1);
    QCOMPARE(overlays->data(last, PosOverlayPresenter::FormRole).toString(), QStringLiteral("dialog"));
    overlays->dismiss(overlays->data(last, PosOverlayPresenter::SurfaceIdRole).toInt());
    QTRY_COMPARE(overlays->rowCount(), before);
}

// The main button is really disabled (not only faded) while nothing would
// come off, and turns on with the first value that takes something off.
void TestCartPanel::discountMainButtonFollowsCanApply()
{
    CartDiscount current;
    current.type = QStringLiteral("percent");
    // 0.4 percent of 1.00 rounds to nothing, so the dialog opens in edit mode with a discount that
    // takes nothing off.
    current.value = 0.4;
    DiscountDialogState state(QStringLiteral("USD"), current, 1.0);
    engine->rootContext()->setContextProperty("discountState", &state);
    QVERIFY(load("import \"qrc:/screens/cart\"\nDiscountDialog { state: discountState }", QSize(1280, 800)));
    QQuickItem *apply = nullptr;
    // The assignment is repeated on each retry until the item exists, so the pointer is set once
    // the check passes; the extra parentheses mark it as intended.
    QTRY_VERIFY((apply = find("discountApply")));
    QCOMPARE(apply->property("text").toString(), QStringLiteral("Update"));
    QCOMPARE(apply->property("icon").toString(), QStringLiteral("check"));
    QVERIFY(!apply->isEnabled());
    QCOMPARE(find("discountRemove")->property("kind").toString(), QStringLiteral("text"));
    // 50 percent of 1.00 is 0.50, the first value here that takes something off.
    state.setValueText(QStringLiteral("50"));
    QTRY_VERIFY(apply->isEnabled());
    QCOMPARE(find("previewDiscount")->property("text").toString(), QStringLiteral("\u2212 $0.50"));
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

// The reason hint wraps rather than being cut at the dialog's width, and the
// printer failure a checkout toasts fits the toast's three lines.
void TestCartPanel::reasonHintAndPrinterToastReadWhole()
{
    DiscountDialogState state(QStringLiteral("USD"), std::nullopt, 40);
    engine->rootContext()->setContextProperty("discountState", &state);
    // The dialog and the overlay host share one window, because the toast below can be drawn only
    // where a host is loaded.
    QVERIFY(load("import \"qrc:/screens/cart\"\nItem { DiscountDialog { anchors.fill: parent; state: discountState } "
                 "PosOverlayHost { anchors.fill: parent } }",
                 QSize(412, 915)));
    QQuickItem *hint = nullptr;
    QTRY_VERIFY((hint = find("discountReasonHint")));
    QTRY_VERIFY(hint->isVisible());
    QCOMPARE(hint->property("text").toString(), QStringLiteral("Optional \u2014 staff note for the ticket"));
    // A Text item reports itself as truncated when its content is cut, so false means the hint is
    // readable to its end.
    QTRY_VERIFY(!hint->property("truncated").toBool());

    PosToastHost::instance()->show(
        thermalPrinterConnectNetworkToast(QStringLiteral("Front counter printer"), QStringLiteral("192.168.100.200:9100")),
        600000, true); // stays while it is measured; dismissed below
    QQuickItem *message = nullptr;
    QTRY_VERIFY((message = find(QStringLiteral("toastMessage"))));
    // The line count stays at 0 until the text is laid out. Read before that, "not truncated"
    // would be true without meaning anything.
    QTRY_VERIFY(message->property("lineCount").toInt() > 0);
    QVERIFY2(!message->property("truncated").toBool(), qPrintable(message->property("text").toString()));
    QVERIFY(message->property("text").toString().endsWith(QStringLiteral("network.")));
    // The host is shared and the toast was set for ten minutes, so it would still be up in the
    // tests that follow.
    PosToastHost::instance()->dismiss(PosToastHost::instance()->serial());
    // The state object is a local of this test, so the context lets go of it before it is
    // destroyed.
    engine->rootContext()->setContextProperty("discountState", nullptr);
}

// Supplies main() with an application object and runs the tests. The include after it is needed
// because a Q_OBJECT class declared in a .cpp file gets its meta-object code only through the
// generated .moc.
QTEST_MAIN(TestCartPanel)
#include "tst_cart_panel.moc"
