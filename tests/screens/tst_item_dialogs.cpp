/*
 * Checks the modifier sheet, the table picker and the quick-pay layout dialog, both as plain state
 * objects and as QML on screen. The state tests call a state object directly and read back its
 * values, the toast text or the controller's cart. The screen tests hand the same state objects to
 * the QML engine as context properties, load a dialog and tap or drag items found by object name.
 * The QML side is started once, while the rig with its fake server and controller is rebuilt
 * before each test. A test therefore creates its controller first and then the state that points
 * to it.
 */
#include <QtTest>

#include <QQmlContext>
#include <QSignalSpy>

#include "l10n/pos_translation_store.h"
#include "providers/cart_quick_pay_settings.h"
#include "providers/pos_controller_fixture.h"
#include "screens/cart/cart_quick_pay_layout_dialog_state.h"
#include "screens/cart/discount_dialog_state.h"
#include "screens/cart/modifier_sheet_state.h"
#include "screens/cart/pos_table_grid_rules.h"
#include "screens/cart/table_picker_sheet.h"
#include "screens/cart/table_picker_sheet_state.h"
#include "screens/cart/ticket_qml_types.h"
#include "support/qml_screen_harness.h"
#include "widgets/pos_overlay_presenter.h"
#include "widgets/pos_toast_host.h"

using namespace ctl_fixture;

namespace {

// Replies are set and requests are counted under this one path, so the request count in the
// refresh test covers the same endpoint that the replies answer.
const QByteArray tablesPath = "/api/v1/pos/tables";

// Many expected values below are worked out from this item, so changing a price, an id or a group
// order here changes them too. The base price of 180 does not show in the totals, because the
// chosen variant's price replaces it. Variant and option ids must not overlap, since the cards of
// both are looked up as "card_" plus the id.
MenuItem pizza()
{
    MenuItem m;
    m.id = 118;
    m.name = QStringLiteral("Pizza");
    m.price = 180;
    MenuVariant small;
    small.id = 1;
    small.name = QStringLiteral("Small");
    small.price = 200;
    MenuVariant large;
    large.id = 2;
    large.name = QStringLiteral("Large");
    large.price = 260;
    m.variants = {small, large};
    // The values after the name are required, minimum and maximum. Toppings has four options for a
    // maximum of three, so a fourth choice can be refused. Crust is required although its minimum
    // is 0, and Extras is given no maximum.
    m.modifiers = {group(10, "Toppings", false, 0, 3,
                         {option(101, "A", 30), option(102, "B", -10), option(103, "C"), option(104, "D", 5)}),
                   group(20, "Crust", true, 0, 1, {option(201, "Thin"), option(202, "Thick", 15)}),
                   group(30, "Extras", false, 0, std::nullopt, {option(301, "X", 2), option(302, "Y")})};
    return m;
}

// Server replies carry the payload inside "data". TablePickerSheetState::apply() takes the bare
// payload, so tests that call it directly do not use this wrapper.
QJsonObject tables(const QJsonObject &payload)
{
    return QJsonObject{{"data", payload}};
}

} // namespace

// QObject has to stay the first base class, as moc requires with multiple inheritance. A slot
// ending in _data supplies the rows for the slot of the same name without that ending.
class TestItemDialogs : public QObject, public QmlScreenHarness
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase() once before everything else, but init() before each test
    // function and again before each data row, so rows do not share a rig.
    void initTestCase();
    void cleanupTestCase() { stopQml(); }
    void init();

    void modifierLimits();
    void modifierOrderAndMerge();
    void modifierValidation_data();
    void modifierValidation();
    void modifierPricesAndSections();
    void modifierSheetFollowsTheRegister();

    void tableGridLayout_data();
    void tableGridLayout();
    void tableTile_data();
    void tableTile();
    void pickerGroupsAndCaptions_data();
    void pickerGroupsAndCaptions();
    void pickerStartsFromTheCacheAndRefreshes();

    void quickPayLayoutRows();
    void quickPayRowFollowsTheDrag();

    void dialogsLoadClean_data();
    void dialogsLoadClean();
    void modifierKeyboardInsetLiftsTheSheet();
    void switchedOffOptionIsShownNotTaken();

private:
    // Held by pointer so that init() can destroy the old rig and build a fresh one.
    std::unique_ptr<Rig> rig;
    // A bare QObject is enough to attach as a toast layer. As a member it stays alive for all
    // tests.
    QObject toastLayer;
};

// The ticket types are registered here because the dialogs are first loaded from the test
// functions, which run later.
void TestItemDialogs::initTestCase()
{
    QVERIFY(startQml(this));
    registerTicketQmlTypes();
    // Toasts show only while a layer listens.
    PosToastHost::instance()->attachLayer(&toastLayer);
}

// The screens are reset while the previous rig still exists. The translation store is a singleton
// shared by all tests, and a failed check returns from a test before it can switch the language
// back, so the store is reset here as well.
void TestItemDialogs::init()
{
    resetScreens();
    PosTranslationStore::instance().resetForTest();
    // make_unique builds the new rig before the assignment destroys the old one. Without this
    // reset two rigs would exist side by side for a moment.
    rig.reset();
    rig = std::make_unique<Rig>();
}

// Covers what a tap does at a group's limit: a group with a larger maximum refuses the extra
// choice and shows a toast, while a group with a maximum of 1 swaps the old choice for the new
// one.
void TestItemDialogs::modifierLimits()
{
    PosController &c = rig->make();
    ModifierSheetState sheet(pizza(), &c);
    // Maximum 3: a fourth is refused; after a removal a new choice goes last.
    for (qint64 id : {101, 102, 103})
        sheet.toggleOption(10, id);
    // A, B and C are already chosen, so D is refused and the size stays at 3.
    sheet.toggleOption(10, 104);
    QCOMPARE(sheet.selectedFor(10).size(), 3);
    QCOMPARE(PosToastHost::instance()->message(), QStringLiteral("Choose up to 3 for Toppings"));
    // This second tap on B takes it out, which makes room for D. The list becomes A, C, D.
    sheet.toggleOption(10, 102);
    sheet.toggleOption(10, 104);
    QStringList names;
    for (const ModifierOption &o : sheet.selectedFor(10))
        names << o.name;
    QCOMPARE(names, (QStringList{"A", "C", "D"}));
    // Single choice replaces, and a second tap clears.
    sheet.toggleOption(20, 201);
    sheet.toggleOption(20, 202);
    QCOMPARE(sheet.selectedFor(20).size(), 1);
    QCOMPARE(sheet.selectedFor(20).first().name, QStringLiteral("Thick"));
    sheet.toggleOption(20, 202);
    QVERIFY(sheet.selectedFor(20).isEmpty());
    // Crust is empty again after the second tap, so the required group blocks the line. The toast
    // names that group and the cart stays empty.
    QVERIFY(!sheet.addToCart());
    QCOMPARE(PosToastHost::instance()->message(), QStringLiteral("Please choose Crust"));
    QCOMPARE(c.cartLineCount(), 0);
    // A maximum of 0 accepts nothing.
    MenuItem zero = pizza();
    // Required together with a maximum of 0 can't be satisfied, so the tap is refused and
    // addToCart() fails as well.
    zero.modifiers = {group(40, "Sauce", true, 0, 0, {option(401, "Red")})};
    ModifierSheetState none(zero, &c);
    none.toggleOption(40, 401);
    QCOMPARE(PosToastHost::instance()->message(), QStringLiteral("Choose up to 0 for Sauce"));
    QVERIFY(!none.addToCart());
    // An unknown group id gives an empty list.
    QVERIFY(none.selectedFor(99).isEmpty());
}

// Builds the same pizza twice with the toppings tapped in opposite order and the note padded only
// the first time. Both must land on one cart line, so neither tap order nor surrounding blanks may
// count as a difference.
void TestItemDialogs::modifierOrderAndMerge()
{
    PosController &c = rig->make();
    for (int round = 0; round < 2; ++round) {
        ModifierSheetState sheet(pizza(), &c);
        // Large is picked in both rounds, because the variant is part of what makes two lines
        // equal.
        sheet.selectVariant(2);
        if (round == 0) {
            sheet.toggleOption(10, 103); // C
            sheet.toggleOption(10, 101); // A
        } else {
            sheet.toggleOption(10, 101);
            sheet.toggleOption(10, 103);
        }
        sheet.toggleOption(30, 301); // X in a later group
        sheet.toggleOption(20, 201);
        sheet.setNotes(round == 0 ? QStringLiteral(" extra hot ") : QStringLiteral("extra hot"));
        if (round == 0) {
            QStringList order;
            // Groups come in the item's order, so Thin stands before X although X was tapped
            // first. Inside a group the tap order holds, which puts C before A.
            for (const ModifierOption &o : sheet.buildLine().modifiers)
                order << o.name;
            QCOMPARE(order, (QStringList{"C", "A", "Thin", "X"}));
        }
        // The spy is new in each round, so it has to count exactly one signal for each successful
        // add.
        QSignalSpy done(&sheet, &ModifierSheetState::added);
        QVERIFY(sheet.addToCart());
        QCOMPARE(done.count(), 1);
    }
    // The same configuration twice is one line with both quantities.
    QCOMPARE(c.cartLineCount(), 1);
    QCOMPARE(c.cart().first().quantity, 2);
    QCOMPARE(c.cart().first().notes, std::optional<QString>(QStringLiteral("extra hot")));
    // Blank notes give a line without notes.
    ModifierSheetState blank(pizza(), &c);
    // Only the required crust is chosen here. With the preselected small variant and no toppings
    // this differs from the line above, so it becomes a line of its own and is read as the last
    // one.
    blank.toggleOption(20, 201);
    blank.setNotes("   ");
    QVERIFY(blank.addToCart());
    QCOMPARE(c.cart().last().notes, std::nullopt);
}

// "chosen" is how many options the test taps, starting with option 1. "ok" tells whether the group
// then counts as satisfied.
void TestItemDialogs::modifierValidation_data()
{
    QTest::addColumn<bool>("required");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<bool>("ok");
    // Being required raises the effective minimum from 0 to 1, so an empty choice fails here but
    // passes in the optional row with the same minimum.
    QTest::newRow("required with min 0 needs one") << true << 0 << 0 << false;
    QTest::newRow("required with one") << true << 0 << 1 << true;
    QTest::newRow("optional min 2 with one") << false << 2 << 1 << false;
    QTest::newRow("optional min 2 with two") << false << 2 << 2 << true;
    QTest::newRow("optional min 0") << false << 0 << 0 << true;
}

// The group has a maximum of 5 but only three options, so the upper limit can't interfere and only
// the lower limit is under test.
void TestItemDialogs::modifierValidation()
{
    QFETCH(bool, required);
    QFETCH(int, min);
    QFETCH(int, chosen);
    QFETCH(bool, ok);
    MenuItem item = pizza();
    item.variants.clear();
    item.modifiers = {group(50, "Sides", required, min, 5, {option(1, "a"), option(2, "b"), option(3, "c")})};
    // Choosing and validating work without a controller. The test does not call addToCart() on
    // this sheet.
    ModifierSheetState sheet(item, nullptr);
    for (int i = 1; i <= chosen; ++i)
        sheet.toggleOption(50, i);
    QCOMPARE(!sheet.firstUnsatisfiedGroup().has_value(), ok);
    // The first group of an item without variants is section 1.
    QCOMPARE(sheet.sections().first().toMap().value("number").toInt(), 1);
}

void TestItemDialogs::modifierPricesAndSections()
{
    PosController &c = rig->make();
    ModifierSheetState sheet(pizza(), &c);
    // The first variant is selected from the start, so a price exists before any tap.
    QCOMPARE(sheet.selectedVariant()->id, 1);
    sheet.toggleOption(10, 101); // +30
    sheet.toggleOption(10, 102); // -10
    // Small at 200 plus 30 minus 10 gives 220.
    QCOMPARE(sheet.unitPrice(), 220.0);
    sheet.increment();
    sheet.increment();
    // Two increments raise the quantity from 1 to 3, and 3 times 220 is 660.
    QCOMPARE(sheet.totalText(), QStringLiteral("$660.00"));
    QCOMPARE(sheet.unitTimesQuantityText(), QStringLiteral("$220.00 × 3"));
    QCOMPARE(sheet.unitPriceText(), QStringLiteral("$220.00"));
    // Three steps down from 3 would reach 0, but the quantity stops at 1. At 1 the "unit ×
    // quantity" text is empty.
    sheet.decrement();
    sheet.decrement();
    sheet.decrement();
    QCOMPARE(sheet.quantity(), 1);
    QVERIFY(sheet.unitTimesQuantityText().isEmpty());

    const QVariantList sections = sheet.sections();
    // The variants form the first section and the three modifier groups follow, which makes four.
    // Notes and quantity continue that numbering as 5 and 6.
    QCOMPARE(sections.size(), 4);
    const QVariantMap variants = sections.at(0).toMap();
    QCOMPARE(variants.value("title").toString(), QStringLiteral("Choose Variant"));
    QCOMPARE(variants.value("pill").toString(), QStringLiteral("Required"));
    QVERIFY(variants.value("counter").toString().isEmpty());
    const QVariantMap toppings = sections.at(1).toMap();
    // Two toppings are chosen out of a maximum of three.
    QCOMPARE(toppings.value("counter").toString(), QStringLiteral("2/3"));
    const QVariantList cards = toppings.value("cards").toList();
    // Option prices carry their sign, and an option that costs nothing, such as C, shows no price
    // text.
    QCOMPARE(cards.at(0).toMap().value("price").toString(), QStringLiteral("+$30.00"));
    QCOMPARE(cards.at(1).toMap().value("price").toString(), QStringLiteral("-$10.00"));
    QVERIFY(cards.at(2).toMap().value("price").toString().isEmpty());
    const QVariantMap crust = sections.at(2).toMap();
    QVERIFY(crust.value("single").toBool());
    QVERIFY(crust.value("counter").toString().isEmpty()); // max 1: no counter
    QCOMPARE(sheet.notesNumber(), 5);
    QCOMPARE(sheet.quantityNumber(), 6);
    // The counter reads 120 for a note of 150 characters, so the length is capped at 120.
    sheet.setNotes(QString(150, QLatin1Char('n')));
    QCOMPARE(sheet.notesCounter(), QStringLiteral("120/120"));
}

// A reload with another currency and a language switch show while the sheet
// is open, not at the next tap.
void TestItemDialogs::modifierSheetFollowsTheRegister()
{
    QJsonObject boot = bootstrapJson({"access_pos"});
    // toObject() returns a copy, so the changed restaurant has to be inserted into boot again
    // before boot is sent. The same holds for the switch to EUR further down.
    QJsonObject restaurant = boot.value("restaurant").toObject();
    restaurant.insert("default_currency", "USD");
    boot.insert("restaurant", restaurant);
    // Server, session and both answers have to be in place before initialize() runs, as it signs
    // in from them.
    rig->storeServer(rig->server.url());
    rig->storeSession(rig->session(42, true));
    rig->answerMe(profileJson({"access_pos"}, true));
    rig->answerBootstrap(boot);
    PosController &c = rig->make();
    posWait(c.initialize());
    MenuItem item = pizza();
    item.translations = parseMenuTranslations(QJsonObject{{"de", QJsonObject{{"name", "Pizza DE"}}}});
    ModifierSheetState sheet(item, &c);
    QCOMPARE(sheet.unitPriceText(), QStringLiteral("$200.00"));
    // Created after the sheet is set up, so only changes from here on are counted.
    QSignalSpy changes(&sheet, &ModifierSheetState::changed);

    restaurant.insert("default_currency", "EUR");
    boot.insert("restaurant", restaurant);
    // Replaces the earlier answer, so the next refresh brings the new currency while the sheet
    // stays open.
    rig->answerBootstrap(boot);
    posWait(c.refreshBootstrap());
    QVERIFY(!changes.isEmpty());
    QVERIFY2(sheet.unitPriceText().contains(QStringLiteral("€")), qPrintable(sheet.unitPriceText()));

    changes.clear();
    PosTranslationStore::instance().setActiveLocale(QStringLiteral("de"));
    // A language switch must notify exactly once. The name then comes from the "de" translation
    // given to the item above.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(sheet.name(), QStringLiteral("Pizza DE"));
    // Switched back before the spy is cleared, so that this notification does not count in the
    // next check.
    PosTranslationStore::instance().setActiveLocale(QStringLiteral("en"));

    // Other changes of the register leave the cards alone (a tap in progress keeps its card).
    changes.clear();
    c.setOrderType(QStringLiteral("takeaway"));
    QCOMPARE(changes.size(), 0);
}

// In each row the column count is the smallest that keeps a card within the width cap checked in
// the test. At 900, five columns would give (900 - 40) / 5 = 172, above the cap of 168, so six are
// needed. The rows 599 and 600 sit on either side of the point where the gap changes from 10 to 9.
void TestItemDialogs::tableGridLayout_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("gap");
    QTest::addColumn<int>("columns");
    QTest::newRow("599") << 599.0 << 10.0 << 4;
    QTest::newRow("600") << 600.0 << 9.0 << 4;
    QTest::newRow("900") << 900.0 << 10.0 << 6;
    QTest::newRow("narrow") << 300.0 << 10.0 << 2;
}

void TestItemDialogs::tableGridLayout()
{
    QFETCH(double, width);
    QFETCH(double, gap);
    QFETCH(int, columns);
    const PosTableGridRules::Layout l = PosTableGridRules::layoutFor(width);
    QCOMPARE(l.gap, gap);
    QCOMPARE(l.columns, columns);
    QVERIFY(l.cardWidth <= (width >= 900 ? 168 : 176));
    // Cards and gaps together must fill the width exactly. At 600 that is 4 cards of 143.25 plus 3
    // gaps of 9.
    QCOMPARE(l.cardWidth * l.columns + l.gap * (l.columns - 1), width);
}

// Table 12 is the selected one in every row, as the test passes that id itself. The rows show
// which of several competing states decides the mark and the footer.
void TestItemDialogs::tableTile_data()
{
    QTest::addColumn<QVariantMap>("table");
    QTest::addColumn<QVariantList>("billIds");
    QTest::addColumn<QVariantList>("highlighted");
    QTest::addColumn<bool>("warn");
    QTest::addColumn<QVariantMap>("info");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("footer");
    QTest::addColumn<QString>("meta");
    // The id is text here while the selected and highlighted ids are numbers, so these rows also
    // need the two forms to match.
    const QVariantMap occupied{{"id", "12"}, {"status", "occupied"}};
    // A table without a status counts as available, and one without a name is shown as "Table".
    QTest::newRow("no name, text id selected") << QVariantMap{{"id", "12"}} << QVariantList() << QVariantList() << false
                                               << QVariantMap() << "Table" << "available" << "check" << "Available" << "";
    // A table listed in billIds shows as billing even though its own status says occupied.
    QTest::newRow("bill requested") << QVariantMap{{"id", 12}, {"name", "T12"}, {"status", "occupied"}}
                                    << QVariantList{12} << QVariantList() << false << QVariantMap() << "T12" << "billing"
                                    << "check" << "Billing" << "";
    // With the warning on, an occupied table asks for an order, and its pending mark takes the
    // place of the check for the selected table.
    QTest::newRow("waiter: occupied without order") << occupied << QVariantList() << QVariantList() << true << QVariantMap()
                                                    << "Table" << "occupied" << "pending" << "Start order" << "";
    QTest::newRow("picker: plain occupied") << occupied << QVariantList() << QVariantList() << false << QVariantMap()
                                            << "Table" << "occupied" << "check" << "Occupied" << "";
    // Being highlighted outranks both the warning and the selection: the mark is the receipt and
    // the footer stays "Occupied".
    QTest::newRow("highlighted and selected") << occupied << QVariantList() << QVariantList{12} << true << QVariantMap()
                                              << "Table" << "occupied" << "receipt" << "Occupied" << "";
    // The warning is on here too, but it does not affect an available table. Table 3 is not the
    // selected one.
    QTest::newRow("seats only") << QVariantMap{{"id", 3}} << QVariantList() << QVariantList() << true
                                << QVariantMap{{"capacity", 4}} << "Table" << "available" << "" << "Available" << "4 seats";
}

void TestItemDialogs::tableTile()
{
    QFETCH(QVariantMap, table);
    QFETCH(QVariantList, billIds);
    QFETCH(QVariantList, highlighted);
    QFETCH(bool, warn);
    QFETCH(QVariantMap, info);
    QFETCH(QString, name);
    QFETCH(QString, status);
    QFETCH(QString, mark);
    QFETCH(QString, footer);
    QFETCH(QString, meta);
    // An empty info map is passed as an invalid QVariant, so those rows test a table with no info
    // at all instead of one with an empty map.
    const QVariantMap tile = PosTableGridRules::tile(table, QVariant(12), billIds, highlighted, warn,
                                                     info.isEmpty() ? QVariant() : QVariant(info), QVariant(), false);
    QCOMPARE(tile.value("name").toString(), name);
    QCOMPARE(tile.value("status").toString(), status);
    QCOMPARE(tile.value("mark").toString(), mark);
    QCOMPARE(tile.value("footer").toString(), footer);
    QCOMPARE(tile.value("meta").toString(), meta);
}

void TestItemDialogs::pickerGroupsAndCaptions_data()
{
    QTest::addColumn<QJsonObject>("payload");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<int>("withoutArea");
    QTest::addColumn<bool>("other");
    const QJsonArray loose{QJsonObject{{"id", 1}, {"name", "A1"}}, QJsonObject{{"id", 2}, {"table_area_id", ""}},
                           QJsonObject{{"id", 3}, {"table_area_id", 5}}};
    // Tables 1 and 2 are expected as loose although "tables_without_area" is an empty list, so
    // they have to be found through "tables". Table 3 belongs to area 5 and is not among them.
    // Captions are in capitals, an area without a name is called "AREA", and an area without
    // tables is dropped.
    QTest::newRow("areas and loose tables")
        << QJsonObject{{"tables", loose},
                       {"table_areas", QJsonArray{QJsonObject{{"name", "Patio"}, {"tables", QJsonArray{loose.at(2)}}},
                                                  QJsonObject{{"tables", QJsonArray{QJsonObject{{"id", 9}}}}},
                                                  QJsonObject{{"name", "Empty"}, {"tables", QJsonArray()}}}},
                       {"tables_without_area", QJsonArray()}}
        << QStringList{"PATIO", "AREA"} << 2 << true;
    // Hall has no tables and is dropped, which leaves no area at all. The two loose tables are
    // still listed, but without the caption that sets them apart from areas.
    QTest::newRow("no area has tables")
        << QJsonObject{{"tables", loose}, {"table_areas", QJsonArray{QJsonObject{{"name", "Hall"}}}}}
        << QStringList() << 2 << false;
}

void TestItemDialogs::pickerGroupsAndCaptions()
{
    QFETCH(QJsonObject, payload);
    QFETCH(QStringList, captions);
    QFETCH(int, withoutArea);
    QFETCH(bool, other);
    // Without a controller the picker is filled only by the apply() call below.
    TablePickerSheetState picker(nullptr);
    picker.apply(payload);
    QStringList shown;
    for (const QVariant &area : picker.areas())
        shown << area.toMap().value("caption").toString();
    QCOMPARE(shown, captions);
    QCOMPARE(picker.tablesWithoutAreaList().size(), withoutArea);
    QCOMPARE(picker.showOtherCaption(), other);
    // A text id picks that table; no table picks neither.
    picker.pickTable(QVariantMap{{"id", "12"}});
    // The text "12" becomes the number 12, and a missing name stays unset.
    QCOMPARE(picker.pick()->id, std::optional<qint64>(12));
    QCOMPARE(picker.pick()->name, std::nullopt);
    picker.pickNone();
    // "No table" is a pick as well: pick() is still dereferenced here, and only its id and name
    // are unset.
    QVERIFY(!picker.pick()->id && !picker.pick()->name);
}

// Follows the picker from the controller's cached tables, through a failing and a late refresh, to
// the real sheet in an overlay that writes the pick to the ticket.
void TestItemDialogs::pickerStartsFromTheCacheAndRefreshes()
{
    rig->startSignedIn();
    PosController &c = *rig->controller;
    rig->server.setReply("GET", tablesPath, FakeReply::json(200, tables({{"tables", QJsonArray{QJsonObject{{"id", 4}, {"name", "Bar"}}}}})));
    // Fills the controller's cache and is the first of the two requests counted below.
    posWait(c.fetchTables());
    // Cached tables show at once; a failing refresh keeps them.
    rig->server.setReply("GET", tablesPath, FakeReply::json(500, QJsonObject{{"message", "down"}}));
    TablePickerSheetState cached(&c);
    // The sheet is not loading although refresh() has not been called, because the cache already
    // gave it the table "Bar".
    QVERIFY(!cached.loading());
    QCOMPARE(cached.tablesWithoutAreaList().size(), 1);
    cached.refresh();
    QTRY_COMPARE(rig->server.requestsTo("GET", tablesPath).size(), 2);
    QTest::qWait(30); // the answer lands meanwhile and must keep the list: only time passes
    QCOMPARE(cached.tablesWithoutAreaList().size(), 1);

    // A closed sheet ignores its late answer.
    rig->server.setReply("GET", tablesPath, FakeReply::json(200, tables({{"tables", QJsonArray()}})).delayed(100));
    // Held by pointer so that it can be destroyed while its answer, delayed by 100 ms, is still on
    // the way. The 200 ms wait lets that answer arrive afterwards.
    auto gone = std::make_unique<TablePickerSheetState>(&c);
    gone->refresh();
    gone.reset();
    QTest::qWait(200); // the late answer must find nothing to change: only time passes

    // The opener turns a takeaway ticket into dine-in; a pick writes the table.
    c.setOrderType(QStringLiteral("takeaway"));
    rig->server.setReply("GET", tablesPath, FakeReply::json(200, tables({{"tables", QJsonArray{QJsonObject{{"id", "7"}, {"name", "Seven"}}}}})));
    // The picker opens as an overlay, so a host has to be loaded before showPosTablePicker() is
    // called.
    QQuickItem *host = load("import QtQuick\nPosOverlayHost { }", QSize(1280, 800));
    QVERIFY(host);
    bool closed = false;
    showPosTablePicker(&c, [&closed] { closed = true; });
    QCOMPARE(c.orderType(), QStringLiteral("dine_in"));
    // The sheet fetches its tables when it opens, so the tile appears only after the answer. Its
    // id arrives as the text "7" and ends up on the ticket as the number 7.
    QTRY_VERIFY(find("tableTile_7"));
    tap(find("tableTile_7"));
    QTRY_VERIFY(closed);
    QCOMPARE(c.tableId(), std::optional<qint64>(7));
    QCOMPARE(c.tableName(), std::optional<QString>(QStringLiteral("Seven")));
    // No table clears it.
    QTRY_COMPARE(PosOverlayPresenter::instance()->count(), 0);
    // Cleared again because the first sheet set it. Otherwise the wait for the second sheet to
    // close would pass at once.
    closed = false;
    showPosTablePicker(&c, [&closed] { closed = true; });
    QTRY_VERIFY(find("noTable"));
    tap(find("noTable"));
    QTRY_VERIFY(closed);
    QCOMPARE(c.tableId(), std::nullopt);
    // Clearing the table leaves the ticket as dine-in and does not bring takeaway back.
    QCOMPARE(c.orderType(), QStringLiteral("dine_in"));
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

void TestItemDialogs::quickPayLayoutRows()
{
    CartQuickPaySettings settings;
    CartQuickPayLayoutDialogState dialog(&settings);
    QCOMPARE(dialog.rows().size(), 4);
    // Changed through the settings and not the dialog, so the rows read next must reflect the
    // settings as they are now.
    settings.setVisible("upi", false);
    settings.setVisible("card", false);
    const QVariantMap cash = dialog.rows().first().toMap();
    QCOMPARE(cash.value("key").toString(), QStringLiteral("cash"));
    // With upi and card hidden, cash can't be switched off, although "more" has not been hidden.
    // The attempt through the dialog further down is refused too, and cash stays visible.
    QVERIFY(!cash.value("switchEnabled").toBool());
    QVERIFY(dialog.rows().at(1).toMap().value("switchEnabled").toBool()); // hidden: can be shown again
    dialog.setVisible("cash", false);
    QVERIFY(settings.isVisible("cash"));
    // Dragging the first below the last, and the last to the top.
    dialog.reset();
    // The second number is the row's final index, so cash ends as the last of the four.
    dialog.moveRow(0, 3);
    QCOMPARE(settings.orderedKeys(), (QStringList{"upi", "card", "more", "cash"}));
    // Restores the default order. Without it, moving the last row to the top would start from upi,
    // card, more, cash and put cash first.
    dialog.reset();
    dialog.moveRow(3, 0);
    QCOMPARE(settings.orderedKeys(), (QStringList{"more", "cash", "upi", "card"}));
    // The result is one more than the target index. While the dragged row still takes up its old
    // place, the position below the last of four rows is 4.
    QCOMPARE(CartQuickPayLayoutDialogState::dropPosition(0, 3), 4);
    QCOMPARE(CartQuickPayLayoutDialogState::descriptionFor("more"), QStringLiteral("Wallet, voucher, pay later"));
}

// The row dragged by its handle follows the pointer, the row it passes makes
// room, and the drop takes the order shown.
void TestItemDialogs::quickPayRowFollowsTheDrag()
{
    CartQuickPaySettings settings;
    CartQuickPayLayoutDialogState layout(&settings);
    // The context property does not take ownership, so the state has to outlive the loaded
    // dialog's use of it.
    engine->rootContext()->setContextProperty("layoutState", &layout);
    QVERIFY(load("import \"qrc:/screens/cart\"\nCartQuickPayLayoutDialog { state: layoutState }", QSize(1280, 800)));
    QQuickItem *cash = find("layoutRow_cash");
    QQuickItem *upi = find("layoutRow_upi");
    QQuickItem *card = find("layoutRow_card");
    QVERIFY(cash && upi && card);
    // Searched inside the cash row, so the press lands on that row's own handle.
    QQuickItem *handle = find("handle_cash", cash);
    QVERIFY(handle);
    const qreal cashY = cash->y();
    const qreal cardY = card->y();
    // The distance between two row tops, so it includes any spacing between the rows.
    const qreal step = upi->y() - cashY;
    const QPoint start = handle->mapToScene(QPointF(handle->width() / 2, handle->height() / 2)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    // A third of the way into the row after next: over upi, short of card.
    const int moved = int(step * 1.3);
    // Many small moves imitate a real drag. The loop stops short of the target, and the move after
    // it sets the exact end point. With a step of 60 the target is 78: past upi at 60, short of
    // card at 120.
    for (int dy = 8; dy < moved; dy += 8)
        QTest::mouseMove(window, start + QPoint(0, dy));
    QTest::mouseMove(window, start + QPoint(0, moved));
    // The row must sit exactly at the pointer's offset, so no distance may be lost at the start of
    // the drag. upi takes over the old place of cash, while card, which was not passed, stays
    // where it was.
    QTRY_COMPARE(cash->y(), cashY + moved);
    QTRY_COMPARE(upi->y(), cashY);
    QCOMPARE(card->y(), cardY);
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(0, moved));
    QCOMPARE(settings.orderedKeys(), (QStringList{"upi", "cash", "card", "more"}));
    QVERIFY(atRest());
    QVERIFY2(capturedWarnings.isEmpty(), qPrintable(capturedWarnings.join('\n')));
}

// The two rows between them cover a wide and a narrow window as well as both themes.
void TestItemDialogs::dialogsLoadClean_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("dark");
    QTest::newRow("wide light") << QSize(1280, 800) << false;
    QTest::newRow("phone dark") << QSize(390, 844) << true;
}

// Loads each dialog with data that fills it. The state objects are built first and stay alive for
// the whole test, because the engine only refers to them.
void TestItemDialogs::dialogsLoadClean()
{
    QFETCH(QSize, size);
    QFETCH(bool, dark);
    PosController &c = rig->make();
    ModifierSheetState modifier(pizza(), &c);
    CartDiscount d;
    d.type = QStringLiteral("percent");
    d.value = 10;
    DiscountDialogState discount(QStringLiteral("INR"), d, 99.99);
    CartQuickPaySettings settings;
    CartQuickPayLayoutDialogState layout(&settings);
    TablePickerSheetState picker(nullptr);
    picker.apply(QJsonObject{{"tables", QJsonArray{QJsonObject{{"id", 1}, {"name", "One"}, {"status", "occupied"}},
                                                   QJsonObject{{"id", 2}, {"status", "billing"}}}}});
    // Each QML snippet below binds its "state" to one of these names, so all of them are set
    // before the first load.
    engine->rootContext()->setContextProperty("modifierState", &modifier);
    engine->rootContext()->setContextProperty("discountState", &discount);
    engine->rootContext()->setContextProperty("layoutState", &layout);
    engine->rootContext()->setContextProperty("pickerState", &picker);
    expectCleanLoad("import \"qrc:/screens/cart\"\nModifierSheet { state: modifierState }", size, dark);
    QVERIFY(find("addToTicket"));
    // The quantity section carries its "Optional" pill like the note's.
    QQuickItem *quantity = find("quantitySection");
    QVERIFY(quantity);
    QList<QQuickItem *> below = quantity->childItems();
    QString pill;
    // Walks the child items level by level, using the list as a queue. The pill's text is read
    // from its first child, and value(0) gives null for a pill without children, which leaves the
    // text empty.
    while (!below.isEmpty()) {
        QQuickItem *item = below.takeFirst();
        if (item->objectName() == u"sectionPill" && item->isVisible())
            pill = item->childItems().value(0) ? item->childItems().value(0)->property("text").toString() : QString();
        below << item->childItems();
    }
    QCOMPARE(pill, QStringLiteral("Optional"));
    expectCleanLoad("import \"qrc:/screens/cart\"\nDiscountDialog { state: discountState }", size, dark);
    QVERIFY(find("discountRemove"));
    expectCleanLoad("import \"qrc:/screens/cart\"\nCartQuickPayLayoutDialog { state: layoutState }", size, dark);
    QVERIFY(find("layoutRow_cash"));
    expectCleanLoad("import \"qrc:/screens/cart\"\nTablePickerSheet { state: pickerState }", size, dark);
    QVERIFY(find("tableTile_1"));
    expectCleanLoad("import \"qrc:/screens/cart\"\nPosTableStatusLegend { width: 300 }", size, dark);
}

// Simulates an on-screen keyboard through the "keyboardInset" property and checks that the panel
// moves up and still takes taps.
void TestItemDialogs::modifierKeyboardInsetLiftsTheSheet()
{
    PosController &c = rig->make();
    ModifierSheetState modifier(pizza(), &c);
    engine->rootContext()->setContextProperty("modifierState", &modifier);
    QQuickItem *sheet = load("import \"qrc:/screens/cart\"\nModifierSheet { state: modifierState }", QSize(1024, 700));
    QVERIFY(sheet);
    QQuickItem *panel = find("modifierPanel");
    QVERIFY(panel);
    QCOMPARE(sheet->property("bottomPad").toReal(), 0.0);
    // The panel's lower edge without a keyboard, kept for the comparison after it has moved.
    const qreal before = panel->y() + panel->height();
    sheet->setProperty("keyboardInset", 300);
    QTRY_COMPARE(sheet->property("bottomPad").toReal(), 300.0);
    // The window is 700 high and the keyboard takes 300, so the panel must end at 400 or above.
    // The extra 1 allows for rounding.
    QVERIFY(panel->y() + panel->height() <= 700 - 300 + 1);
    QVERIFY(panel->y() + panel->height() < before);
    // Card 2 is the large variant, tapped while the sheet is still lifted.
    tap(find("card_2"));
    QCOMPARE(modifier.selectedVariant()->id, 2);
    sheet->setProperty("keyboardInset", 0);
    // The window and the sheet are both made taller, and the layout has to settle before the next
    // taps, because a tap goes to where the item is at that moment.
    window->resize(1024, 1600);
    sheet->setSize(QSizeF(1024, 1600));
    QVERIFY(atRest());
    tap(find("modifierPlus"));
    QCOMPARE(modifier.quantity(), 2);
    tap(find("card_1"));
    QCOMPARE(modifier.selectedVariant()->id, 1);
    tap(find("addToTicket"));
    QCOMPARE(c.cartLineCount(), 0); // the required crust is missing
}

// An option switched off in the back office is marked as such and never
// reaches a line, by a tap or otherwise.
void TestItemDialogs::switchedOffOptionIsShownNotTaken()
{
    PosController &c = rig->make();
    MenuItem item = pizza();
    // Switched off before the sheet is built, as the sheet is given the item in its constructor.
    item.modifiers[0].options[0].isAvailable = false; // topping A, +30
    ModifierSheetState modifier(item, &c);
    // Section 0 holds the variants, so Toppings is section 1.
    const QVariantList cards = modifier.sections().at(1).toMap().value("cards").toList();
    QCOMPARE(cards.at(0).toMap().value("unavailable"), QVariant(true));
    QCOMPARE(cards.at(1).toMap().value("unavailable"), QVariant(false));

    engine->rootContext()->setContextProperty("modifierState", &modifier);
    QVERIFY(load("import \"qrc:/screens/cart\"\nModifierSheet { state: modifierState }", QSize(1024, 1600)));
    QVERIFY(atRest());
    tap(find("card_101"));
    // The tap above goes through the card and this call goes straight to the state. Both routes
    // have to leave the group empty.
    modifier.toggleOption(10, 101);
    QVERIFY(modifier.selectedFor(10).isEmpty());
    tap(find("card_102"));
    QVERIFY(atRest());
    tap(find("card_201"));
    QVERIFY(modifier.addToCart());
    QCOMPARE(c.cartLineCount(), 1);
    // The two are topping B and the thin crust. Small at 200 minus 10 plus 0 gives 190.
    QCOMPARE(c.cart().first().modifiers.size(), 2);
    QCOMPARE(c.cart().first().unitPrice(), 190.0);

    // Nor does a line built elsewhere with it get in.
    CartLine line = modifier.buildLine();
    // Adds the unavailable option by hand, past the sheet's own check, so here the controller has
    // to refuse the line. A line accepted as it is would raise the line count, and one merged
    // without the option would raise the quantity to 2.
    line.modifiers.append(item.modifiers[0].options[0]);
    c.addToCart(line);
    QCOMPARE(c.cartLineCount(), 1);
    QCOMPARE(c.cart().first().quantity, 1);
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
QTEST_MAIN(TestItemDialogs)
#include "tst_item_dialogs.moc"
