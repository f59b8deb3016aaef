#include "pos_controller_fixture.h"

#include <QScopeGuard>
#include <QSignalSpy>

#include "l10n/pos_translation_store.h"
#include "services/sound/pos_cart_sound.h"
#include "services/sound/pos_os_sound_player.h"
#include "support/json_fixture.h"

using namespace ctl_fixture;

namespace {

// The 9 and T1 are the branch id and terminal code in menuBootstrap. Changing either there moves
// the requests to another path, and the replies set for this one no longer apply.
const QByteArray mirrorPath = "/api/v1/displays/sync/9/T1";
// Stops before branch and terminal, so that mirrorRequests also counts traffic for a terminal
// other than T1, such as the T9 of syncTerminalToken.
const QByteArray mirrorPrefix = "/api/v1/displays/sync/";
// Has to stay in milliseconds: the tests pass debounce.count() to QTest::qWait, which takes
// milliseconds, so a factor of 4 waits 200 ms. Written as seconds, the count would shrink and the
// waits would end before a quiet period is over.
constexpr auto debounce = 50ms;

// Two pizzas sharing a code in two spellings, a variant item, a modifier item,
// an item listed under two categories and one found by its translated name.
QJsonObject menuBootstrap()
{
    // The order of categories and items is part of the test data. Codes collide on purpose:
    // "abc123" on 101 with "ABC-123" on 102, "V-555" on variant 1031 with "v555" on 201, and "---"
    // on variant 1032 with 301. The barcode rows expect the earlier entry to win, and the id lists
    // of the catalog tests follow the same order. The popular list names 201 twice and 999, which
    // no category holds.
    return jsonObject(R"({
 "restaurant": {"id": 3, "name": "Spice Route", "default_currency": "INR",
   "tax_settings": {"prices_include_tax": false, "tax_rate": 5,
                    "taxes": [{"name": "GST", "rate": 5, "included": false}]},
   "service_charge": {"enabled": true, "rate": 10, "label": "Service", "taxable": false},
   "order_type_charges": {"dine_in": [{"label": "Cover", "amount": 2, "taxable": true}]},
   "ordering": {"pos_order_types": ["dine_in", "takeaway"]}},
 "branch": {"id": 9, "name": "Branch 9"},
 "permissions": ["access_pos"],
 "pos_terminals": [{"id": 1, "code": "T1", "name": "Front", "sync_token": "tok-1"}],
 "show_popular_items": true,
 "popular_items": [{"id": 201, "name": "Lemonade"}, {"id": 999, "name": "Gone"}, {"id": 201, "name": "Lemonade"}],
 "categories": [
  {"id": 1, "name": "Pizzas", "menu_items": [
    {"id": 101, "name": "Margherita Pizza", "price": 10, "barcode": "abc123"},
    {"id": 102, "name": "Pepperoni Pizza", "price": 12, "sku": "ABC-123"},
    {"id": 103, "name": "Veggie Pizza", "price": 11, "variants": [
       {"id": 1031, "name": "Small", "price": 9, "barcode": "V-555"},
       {"id": 1032, "name": "Large", "price": 14, "barcode": "---"}]}]},
  {"id": 2, "name": "Drinks", "menu_items": [
    {"id": 201, "name": "Lemonade", "price": 3, "barcode": "0042", "sku": "v555"},
    {"id": 202, "name": "Coffee", "price": 4, "modifiers": [{"id": 20, "name": "Milk", "options": [
       {"id": 1, "name": "Oat", "price_adjustment": 0.5},
       {"id": 2, "name": "Soy", "price_adjustment": 0.75}]}]},
    {"id": 101, "name": "Margherita Pizza", "price": 10, "barcode": "abc123"}]},
  {"id": 3, "name": "Desserts", "translations": {"es": {"name": "Postres"}}, "menu_items": [
    {"id": 301, "name": "Tiramisu", "price": 6, "sku": "---", "translations": {"it": {"name": "Dolce della casa"}, "fr": {"name": "Crème Brûlée"}}}]}
 ]})");
}

PosControllerTimings cartTimings()
{
    PosControllerTimings timings; // the pollers keep their real, long periods
    // Without a short quiet period here, the fixed waits in the mirror tests would no longer
    // outlast it and their "nothing was sent" checks would prove nothing.
    timings.displaySyncDebounce = debounce;
    timings.resumeLimit = 2s;
    return timings;
}

int mirrorRequests(const Rig &rig, const QByteArray &method = {})
{
    // With the default empty method all requests under the prefix count, which is how tests show
    // that neither a POST nor a DELETE went out. A given method narrows the count to that one.
    int count = 0;
    for (const RecordedRequest &request : rig.server.requests()) {
        if (request.path.startsWith(mirrorPrefix) && (method.isEmpty() || request.method == method))
            ++count;
    }
    return count;
}

void forgetDisplayTraffic(Rig &rig)
{
    // The server record and both display records are reset together, since tests compare them side
    // by side; clearing just one would mix start-up traffic into the next count.
    rig.server.clear();
    rig.displays.carts.clear();
    rig.displays.idleHomeCount = 0;
}

// The register, ready on the menu bootstrap, after the mirror of the empty
// cart that entering ready sends.
void startRegister(Rig &rig, const QJsonObject &bootstrap = menuBootstrap())
{
    // The stored server address and session and the replies must all be in place before
    // initialize() runs, because it uses them to get from start-up to the ready phase. A failed
    // check in here returns only from this helper, not from the test that called it, which is why
    // callers look at QTest::currentTestFailed() right afterwards.
    rig.storeServer(rig.server.url());
    rig.storeSession(rig.session(42, true));
    rig.answerMe(profileJson({"access_pos"}, true));
    rig.answerBootstrap(bootstrap);
    rig.server.setReply("POST", mirrorPath, FakeReply::json(200, QJsonObject{}));
    rig.server.setReply("DELETE", mirrorPath, FakeReply::json(200, QJsonObject{}));
    PosController &ctl = rig.make(cartTimings());
    posWait(ctl.initialize());
    QCOMPARE(ctl.phase(), PosAppPhase::ready);
    // The DELETE leaves after the quiet period, so it has to be waited for. If the records were
    // cleared before it arrived, it would turn up later and be counted against the test's own
    // changes.
    QTRY_COMPARE(mirrorRequests(rig, "DELETE"), 1);
    forgetDisplayTraffic(rig);
}

QList<qint64> idsOf(const QList<MenuItem> &items)
{
    // Keeps order and repeats, so comparisons also cover the sequence of the tiles and an item
    // that is listed under two categories.
    QList<qint64> ids;
    for (const MenuItem &item : items)
        ids.append(item.id);
    return ids;
}

MenuItem menuItem(const PosController &ctl, qint64 id)
{
    // Takes the first listing, which for 101 is the one under Pizzas. An unknown id is a mistake
    // in the test itself, so qFatal ends the whole run instead of handing back an empty item.
    for (const MenuItem &item : ctl.flatItems()) {
        if (item.id == id)
            return item;
    }
    qFatal("no menu item %lld", static_cast<long long>(id));
}

// A line of that item with the options of its first modifier group by id.
CartLine lineOf(const PosController &ctl, qint64 itemId, const QList<qint64> &optionIds = {},
                const QVariant &notes = {}, qint64 quantity = 1)
{
    CartLine line;
    line.item = menuItem(ctl, itemId);
    line.quantity = quantity;
    // Options are added in the order of optionIds and as often as they are named: {1, 1, 2} gives
    // Oat, Oat, Soy. The merge tests depend on this. An item without modifier groups must be given
    // no ids, since first() needs a group; with an empty list the loop body never runs.
    for (qint64 optionId : optionIds) {
        for (const ModifierOption &option : line.item.modifiers.first().options) {
            if (option.id == optionId)
                line.modifiers.append(option);
        }
    }
    // A null variant leaves the notes unset, while a blank text is stored as it is. The
    // controller's handling of "no notes" against " " can only be tested because the two stay
    // apart here.
    if (!notes.isNull())
        line.notes = notes.toString();
    return line;
}

// Counts the clicks that reach the system player.
struct CountingOsPlayer final : PosOsSoundPlayer
{
    int played = 0;
    QCoro::Task<bool> playSync(QString) override
    {
        // Reports success without making a sound, so a test can count clicks on a machine with no
        // audio.
        ++played;
        co_return true;
    }
};

QSet<QString> keysOf(const QJsonObject &object)
{
    // A set, because the order of keys has no meaning in JSON. Comparing whole sets fails on an
    // extra key as well as on a missing one, so the shape of the map sent to the displays cannot
    // grow unnoticed.
    const QStringList keys = object.keys();
    return QSet<QString>(keys.cbegin(), keys.cend());
}

QSet<QString> keySet(std::initializer_list<const char *> names)
{
    QSet<QString> keys;
    for (const char *name : names)
        keys.insert(QString::fromLatin1(name));
    return keys;
}

} // namespace

// Qt Test runs the private slots as test functions. A slot whose name ends in _data fills the
// table for the slot of the same name without the ending, which then runs once per row with a
// fresh Rig.
class TestPosControllerCart : public QObject
{
    Q_OBJECT

private slots:
    // --- catalog ---
    void catalogView_data();
    void catalogView();
    void selectionAndSearchNotifyOnlyOnChange();
    void popularStrip_data();
    void popularStrip();
    void newBootstrapRebuildsEveryCache();
    void withoutBootstrap();
    void barcode_data();
    void barcode();

    // --- cart ---
    void addMergesOrAppends_data();
    void addMergesOrAppends();
    void linesAreFoundByIdentity();
    void onlyAddingClicks();
    void lookupMaps();
    void totalsAndDisplayMap();
    void amountDue_data();
    void amountDue();
    void ticketContext();
    void customersAndTables();

    // --- customer-display sync ---
    void burstGivesOneMirrorPerQuietPeriod();
    void nothingLeavesWhileLocked();
    void syncTerminalToken_data();
    void syncTerminalToken();
    void mirrorRequestsStayInOrder();
};

// --- catalog ---

void TestPosControllerCart::catalogView_data()
{
    // Column names and types must match the QFETCH lines in catalogView exactly, or the row cannot
    // be read.
    QTest::addColumn<QString>("query");
    QTest::addColumn<qint64>("category"); // -1: none
    QTest::addColumn<QList<qint64>>("ids");
    QTest::addColumn<QString>("title");

    // Seven entries from six items: 101 appears under Pizzas and again under Drinks, and the full
    // view does not fold the two.
    const QList<qint64> all{101, 102, 103, 201, 202, 101, 301};
    QTest::newRow("all items, the shared one twice") << "" << qint64(-1) << all << "All items";
    QTest::newRow("a category") << "" << qint64(2) << QList<qint64>{201, 202, 101} << "Drinks";
    QTest::newRow("unknown category shows the first") << "" << qint64(77) << QList<qint64>{101, 102, 103} << "Pizzas";
    // The expected ids come from the whole menu although Drinks is selected, with 101 found twice.
    // The title still names the selected category, so a search leaves the selection alone.
    QTest::newRow("search trims, ignores case and category")
        << "  PIZ " << qint64(2) << QList<qint64>{101, 102, 103, 101} << "Drinks";
    QTest::newRow("a category with names in other languages") << "" << qint64(3) << QList<qint64>{301} << "Desserts";
    QTest::newRow("search by translated name") << "dolce" << qint64(-1) << QList<qint64>{301} << "All items";
    // Only 102 is found: its SKU "ABC-123" contains "abc-1", while the barcode "abc123" of 101
    // does not. Search keeps the hyphen, unlike the matching of scanned codes, which treats those
    // two spellings as equal.
    QTest::newRow("search by SKU") << "abc-1" << qint64(-1) << QList<qint64>{102} << "All items";
    QTest::newRow("search by barcode") << "0042" << qint64(-1) << QList<qint64>{201} << "All items";
    // Accents fold on both sides, so an ordinary keyboard finds accented names.
    QTest::newRow("unaccented query, accented name") << "creme" << qint64(-1) << QList<qint64>{301} << "All items";
    QTest::newRow("unaccented word start") << "BRUL" << qint64(-1) << QList<qint64>{301} << "All items";
    QTest::newRow("accented query") << "brûlée" << qint64(-1) << QList<qint64>{301} << "All items";
    QTest::newRow("search finds nothing") << "zzz" << qint64(-1) << QList<qint64>{} << "All items";
}

void TestPosControllerCart::catalogView()
{
    QFETCH(QString, query);
    QFETCH(qint64, category);
    QFETCH(QList<qint64>, ids);
    QFETCH(QString, title);

    Rig rig;
    startRegister(rig);
    // A failed check inside startRegister does not stop this function. Going on would use a
    // controller that may not have been made or may never have reached the ready phase.
    if (QTest::currentTestFailed())
        return;
    PosController &ctl = *rig.controller;
    ctl.selectCategoryById(category);
    ctl.setSearchQuery(query);

    QCOMPARE(idsOf(ctl.itemsToDisplay()), ids);
    QCOMPARE(ctl.activeCategoryTitle(), title);
    if (category == 3) {
        // The grid's heading keeps the name as the menu stores it.
        PosTranslationStore::instance().setActiveLocale(QStringLiteral("es"));
        const QString spanish = ctl.activeCategoryTitle();
        // The locale is put back before the comparison, because a failing QCOMPARE returns at once
        // and would leave the shared store in Spanish for the tests that follow.
        PosTranslationStore::instance().setActiveLocale(QStringLiteral("en"));
        QCOMPARE(spanish, QStringLiteral("Desserts"));
    }
    // An id that is not on the menu, like 77, still counts as a chosen category here: the view
    // falls back to the first category, and so does the subtitle. Only -1 gives the text for the
    // full menu.
    QCOMPARE(ctl.activeCategorySubtitle(),
             category < 0 ? QStringLiteral("Browse the full menu") : QStringLiteral("Items in this category"));
    QCOMPARE(ctl.menuItemsEmpty(), ids.isEmpty());
    // Asked again, the cached view is the same.
    QCOMPARE(idsOf(ctl.itemsToDisplay()), ids);
}

void TestPosControllerCart::selectionAndSearchNotifyOnlyOnChange()
{
    Rig rig;
    startRegister(rig);
    if (QTest::currentTestFailed())
        return;
    PosController &ctl = *rig.controller;
    QSignalSpy changed(&ctl, &PosController::changed);

    ctl.selectCategory(2);
    QCOMPARE(changed.count(), 1);
    // Neither call alters anything: 2 is already selected with no search to clear, and the query
    // is already empty. Listeners of changed() must not be woken for that.
    ctl.selectCategory(2);
    ctl.setSearchQuery(QString());
    QCOMPARE(changed.count(), 1);

    ctl.setSearchQuery(QStringLiteral("piz"));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(ctl.selectedCategoryId(), std::optional<qint64>(2));
    QCOMPARE(ctl.itemsToDisplay().size(), 4);

    // Choosing the same category again clears the search.
    ctl.selectCategory(2);
    // The selection stays 2, so the one notification comes from the cleared query. The four
    // results of "piz" give way to the three drinks entries.
    QCOMPARE(changed.count(), 3);
    QCOMPARE(ctl.searchQuery(), QString());
    QCOMPARE(idsOf(ctl.itemsToDisplay()), (QList<qint64>{201, 202, 101}));

    // Typed text is kept as typed, blanks and all.
    ctl.setSearchQuery(QStringLiteral(" co "));
    QCOMPARE(ctl.searchQuery(), QStringLiteral(" co "));
    ctl.setSearchQuery(QString());
    QCOMPARE(idsOf(ctl.itemsToDisplay()), (QList<qint64>{201, 202, 101}));
}

void TestPosControllerCart::popularStrip_data()
{
    QTest::addColumn<QJsonArray>("popular");
    QTest::addColumn<bool>("show");
    QTest::addColumn<QList<qint64>>("ids");
    // The strip with no category, the first category, another one, and during a search.
    QTest::addColumn<QList<bool>>("strip");

    // Only ids are given, so the names and prices of the strip have to come from the menu itself;
    // an entry that is not on the menu has nothing to show and is left out.
    const QJsonArray listed{QJsonObject{{"id", 201}}, QJsonObject{{"id", 999}}, QJsonObject{{"id", 201}}};
    QTest::newRow("listed, missing ones skipped, repeats kept")
        << listed << true << QList<qint64>{201, 201} << QList<bool>{true, true, false, false};
    // With 999 as the sole entry nothing is left after the lookup, and the strip falls back to the
    // menu's own items in order. This menu has just seven entries and all of them appear, 101
    // twice.
    QTest::newRow("none on the menu: the first items")
        << QJsonArray{QJsonObject{{"id", 999}}} << true << QList<qint64>{101, 102, 103, 201, 202, 101, 301}
        << QList<bool>{true, true, false, false};
    QTest::newRow("switched off") << listed << false << QList<qint64>{} << QList<bool>{false, false, false, false};
}

void TestPosControllerCart::popularStrip()
{
    QFETCH(QJsonArray, popular);
    QFETCH(bool, show);
    QFETCH(QList<qint64>, ids);
    QFETCH(QList<bool>, strip);

    QJsonObject bootstrap = menuBootstrap();
    bootstrap.insert("popular_items", popular);
    bootstrap.insert("show_popular_items", show);
    Rig rig;
    startRegister(rig, bootstrap);
    if (QTest::currentTestFailed())
        return;
    PosController &ctl = *rig.controller;

    // popularItems() does not depend on selection or search; these decide only whether the strip
    // is shown. That is why the ids are checked once and the visibility four times.
    QCOMPARE(idsOf(ctl.popularItems()), ids);
    QList<bool> shown;
    shown.append(ctl.showPopularStrip());
    ctl.selectCategory(1);
    shown.append(ctl.showPopularStrip());
    ctl.selectCategory(2);
    shown.append(ctl.showPopularStrip());
    // The category is cleared before searching, so that a hidden strip can only be due to the
    // query and not to the category 2 chosen just before.
    ctl.selectCategory(std::nullopt);
    ctl.setSearchQuery(QStringLiteral("a"));
    shown.append(ctl.showPopularStrip());
    QCOMPARE(shown, strip);
}

void TestPosControllerCart::newBootstrapRebuildsEveryCache()
{
    Rig rig;
    startRegister(rig);
    if (QTest::currentTestFailed())
        return;
    PosController &ctl = *rig.controller;
    // These reads fill the cached view, popular list and barcode index from the first menu.
    // Without them nothing old would be held, and the checks after the refresh would pass even if
    // a cache were never dropped.
    ctl.setSearchQuery(QStringLiteral("piz"));
    QCOMPARE(idsOf(ctl.itemsToDisplay()), (QList<qint64>{101, 102, 103, 101}));
    QCOMPARE(idsOf(ctl.popularItems()), (QList<qint64>{201, 201}));
    QCOMPARE(ctl.matchBarcode(QStringLiteral("0042"))->item.id, 201);

    QJsonObject next = menuBootstrap();
    QJsonArray categories = next.value("categories").toArray();
    categories.removeAt(1); // the drinks go, and with them the second Margherita
    next.insert("categories", categories);
    next.insert("popular_items", QJsonArray{QJsonObject{{"id", 301}}});
    rig.answerBootstrap(next);
    posWait(ctl.refreshBootstrap());

    // Same query and category: only the bootstrap changed.
    QCOMPARE(idsOf(ctl.itemsToDisplay()), (QList<qint64>{101, 102, 103}));
    QCOMPARE(idsOf(ctl.flatItems()), (QList<qint64>{101, 102, 103, 301}));
    QCOMPARE(idsOf(ctl.popularItems()), (QList<qint64>{301}));
    QVERIFY(!ctl.matchBarcode(QStringLiteral("0042")));
    // This code was ambiguous before, held by variant 1031 as "V-555" and by the lemonade as
    // "v555". With the drinks gone the variant must still be found, now by its reduced spelling
    // alone.
    QCOMPARE(ctl.matchBarcode(QStringLiteral("v555"))->variant->id, 1031);
}

void TestPosControllerCart::withoutBootstrap()
{
    Rig rig;
    // The controller is made but never initialized, so it has no menu, no restaurant and no ready
    // phase. Its getters have to give usable defaults instead of relying on loaded data.
    PosController &ctl = rig.make(cartTimings());

    QVERIFY(ctl.flatItems().isEmpty());
    QVERIFY(ctl.popularItems().isEmpty());
    QVERIFY(ctl.itemsToDisplay().isEmpty());
    QCOMPARE(ctl.activeCategoryTitle(), QStringLiteral("All items"));
    QVERIFY(ctl.menuItemsEmpty());
    QVERIFY(!ctl.matchBarcode(QStringLiteral("0042")));

    // Totals without restaurant settings: no charges, no tax, never below 0.
    CartLine line;
    line.item.id = 5;
    line.item.name = QStringLiteral("Soup");
    line.item.price = 10;
    ctl.addToCart(line);
    // A fixed discount of 12 on a subtotal of 10 is cut to 10, which brings the total to exactly 0
    // and not to -2. The display map further down must carry the cut amount as well.
    ctl.setDiscount(CartDiscount{QStringLiteral("amount"), 12, std::nullopt});
    QCOMPARE(ctl.cartSubtotal(), 10.0);
    QCOMPARE(ctl.discountAmount(), 10.0);
    const OrderTotalsPreview preview = ctl.cartTotalsPreview();
    QCOMPARE(preview.computation.total, 0.0);
    QCOMPARE(preview.computation.tax, 0.0);
    QVERIFY(preview.computation.lines.isEmpty() && preview.extraCharges.isEmpty());
    const QJsonObject map = ctl.customerDisplayCart();
    QCOMPARE(map.value("currency").toString(), QStringLiteral("USD"));
    // isNull() is true for a JSON null but not for an absent key, so this also shows that the key
    // is sent when there is no service charge.
    QVERIFY(map.value("service_charge").isNull());
    QCOMPARE(map.value("discount").toObject().value("amount").toDouble(), 10.0);

    // Any order type goes without a restaurant; the displays stay untouched
    // outside the ready phase.
    ctl.setOrderType(QStringLiteral("curbside"));
    QCOMPARE(ctl.orderType(), QStringLiteral("curbside"));
    QVERIFY(rig.displays.carts.isEmpty());
    QCOMPARE(rig.displays.idleHomeCount, 0);
}

void TestPosControllerCart::barcode_data()
{
    QTest::addColumn<QString>("scan");
    QTest::addColumn<qint64>("itemId");    // -1: no match
    QTest::addColumn<qint64>("variantId"); // -1: the item's own code

    // The scan equals the SKU of 102 letter for letter, yet 101 wins: its barcode "abc123" is
    // equal once case and hyphen are set aside, and it comes earlier. Menu order decides first,
    // and an exact match is not preferred over a reduced one.
    QTest::newRow("reduced match wins over a later SKU") << "ABC-123\r\n" << qint64(101) << qint64(-1);
    QTest::newRow("control characters inside are dropped") << "AB\x01" "C-123" << qint64(101) << qint64(-1);
    QTest::newRow("variant code") << "v-555" << qint64(103) << qint64(1031);
    QTest::newRow("earlier variant beats a later exact SKU") << "V555" << qint64(103) << qint64(1031);
    // Reducing "---" leaves no letters or digits, so such codes are compared as they stand. If the
    // empty remainders were compared, "-" in the next row would match it too.
    QTest::newRow("symbols match exactly, first in menu order") << "---" << qint64(103) << qint64(1032);
    QTest::newRow("symbols never match reduced") << "-" << qint64(-1) << qint64(-1);
    // Codes are text, not numbers: "42" and the stored "0042" differ, even though blanks around a
    // code are ignored in the row below.
    QTest::newRow("leading zeros count") << "42" << qint64(-1) << qint64(-1);
    QTest::newRow("item barcode") << " 0042 " << qint64(201) << qint64(-1);
    QTest::newRow("control characters only") << "\x02\x03\r\n" << qint64(-1) << qint64(-1);
    QTest::newRow("empty") << "" << qint64(-1) << qint64(-1);
}

void TestPosControllerCart::barcode()
{
    QFETCH(QString, scan);
    QFETCH(qint64, itemId);
    QFETCH(qint64, variantId);

    Rig rig;
    startRegister(rig);
    if (QTest::currentTestFailed())
        return;
    const std::optional<MenuBarcodeMatch> match = rig.controller->matchBarcode(scan);
    // The -1 stands for an empty result. A match without a variant also gives -1 for the variant,
    // so the two checks together tell no match from a match on the item's own code.
    QCOMPARE(match ? match->item.id : -1, itemId);
    QCOMPARE(match && match->variant ? match->variant->id : -1, variantId);
}

// --- cart ---

void TestPosControllerCart::addMergesOrAppends_data()
{
    QTest::addColumn<qint64>("itemId");
    QTest::addColumn<QList<qint64>>("firstOptions");
    QTest::addColumn<QVariant>("firstNotes");
    QTest::addColumn<QList<qint64>>("secondOptions");
    QTest::addColumn<QVariant>("secondNotes");
    QTest::addColumn<bool>("merged");

    using Ids = QList<qint64>;
    const QVariant none;
    QTest::newRow("plain item twice") << qint64(201) << Ids{} << none << Ids{} << none << true;
    QTest::newRow("options in another order") << qint64(202) << Ids{1, 2} << none << Ids{2, 1} << none << true;
    // Options are compared as sets: {1, 1, 2} and {1, 2, 2} both hold Oat and Soy. The next row,
    // {1, 1} against {1, 2}, has equal counts but different options and stays apart.
    QTest::newRow("repeats not counted") << qint64(202) << Ids{1, 1, 2} << none << Ids{1, 2, 2} << none << true;
    QTest::newRow("other options") << qint64(202) << Ids{1, 1} << none << Ids{1, 2} << none << false;
    QTest::newRow("no notes and empty notes") << qint64(201) << Ids{} << none << Ids{} << QVariant(QString()) << true;
    QTest::newRow("a blank is a note") << qint64(201) << Ids{} << none << Ids{} << QVariant(QStringLiteral(" "))
                                       << false;
}

void TestPosControllerCart::addMergesOrAppends()
{
    QFETCH(qint64, itemId);
    QFETCH(QList<qint64>, firstOptions);
    QFETCH(QVariant, firstNotes);
    QFETCH(QList<qint64>, secondOptions);
    QFETCH(QVariant, secondNotes);
    QFETCH(bool, merged);

    Rig rig;
    startRegister(rig);
    if (QTest::currentTestFailed())
        return;
    PosController &ctl = *rig.controller;
    ctl.addToCart(lineOf(ctl, 101)); // something before, so positions tell
    ctl.addToCart(lineOf(ctl, itemId, firstOptions, firstNotes));
    // Read between the two adds, so the step of one below belongs to the second add alone, whether
    // it merged or appended.
    const int revealRevision = ctl.cartRevealRevision();
    ctl.addToCart(lineOf(ctl, itemId, secondOptions, secondNotes, 2));

    QCOMPARE(ctl.cartRevealRevision(), revealRevision + 1);
    if (merged) {
        QCOMPARE(ctl.cart().size(), 2);
        // One from the first add and two from the second. The extra line before it keeps index 0,
        // so a reveal index of 1 points at the merged line and not just at the start of the cart.
        QCOMPARE(ctl.cart().at(1).quantity, 3);
        QCOMPARE(ctl.cartRevealIndex(), std::optional<int>(1));
        // The existing line's options and notes stay.
        QCOMPARE(ctl.cart().at(1).modifiers.size(), firstOptions.size());
        QCOMPARE(ctl.cart().at(1).notes.has_value(), !firstNotes.isNull());
    } else {
        QCOMPARE(ctl.cart().size(), 3);
        QCOMPARE(ctl.cartRevealIndex(), std::optional<int>(2));
    }
    // Pieces are counted, not lines: 1 + 1 + 2 = 4 in both cases, however many lines they are
    // spread over.
    QCOMPARE(ctl.cartItemCount(), 4);
}

void TestPosControllerCart::linesAreFoundByIdentity()
{
    Rig rig;
    startRegister(rig);
    if (QTest::currentTestFailed())
        return;
    PosController &ctl = *rig.controller;
    QSignalSpy changed(&ctl, &PosController::changed);

    ctl.addToCart(lineOf(ctl, 201, {}, QStringLiteral("ice")));
    ctl.addToCart(lineOf(ctl, 201));
    // Clearing the first line's notes makes the two lines equal in content;
    // each is still its own line.
    ctl.updateCartLineNotes(ctl.cart().at(0), QStringLiteral("   "));
    // Notes made of blanks alone are stored as no notes when edited. Adding a line treats them
    // differently: there a blank is kept as a note and prevents a merge.
    QVERIFY(!ctl.cart().at(0).notes);
    ctl.updateCartQty(ctl.cart().at(1), 5);
    QCOMPARE(ctl.cart().at(0).quantity, 1);
    QCOMPARE(ctl.cart().at(1).quantity, 5);

    // A line read before it was replaced is not found any more, but quantity
    // and removal still count as a change.
    const CartLine stale = ctl.cart().at(1);
    // The increment puts a new line with quantity 6 in the old one's place. The copy still
    // describes the line as it was at 5, so later calls with it find nothing.
    ctl.incrementSimpleCartLine(stale);
    QCOMPARE(ctl.cart().at(1).quantity, 6);
    QCOMPARE(ctl.cartRevealIndex(), std::optional<int>(1));
    int revision = ctl.cartRevision();
    int notifications = int(changed.count());
    ctl.updateCartQty(stale, 9);
    ctl.removeFromCart(stale);
    ctl.updateCartQty(ctl.cart().at(1).copyWith(7), 7); // a changed copy is another line
    QCOMPARE(ctl.cart().at(1).quantity, 6);
    QCOMPARE(ctl.cart().size(), 2);
    // Three calls and three steps, although no line was altered. Code that watches the revision
    // must not conclude from a step that the content differs.
    QCOMPARE(ctl.cartRevision(), revision + 3);
    QCOMPARE(changed.count(), notifications + 3);

    // Notes: not found, or unchanged, is no change at all.
    revision = ctl.cartRevision();
    notifications = int(changed.count());
    ctl.updateCartLineNotes(stale, QStringLiteral("lemon"));
    // The first line already has no notes since they were cleared above, so setting empty ones
    // leaves everything as it was, including the revision.
    ctl.updateCartLineNotes(ctl.cart().at(0), QString());
    QCOMPARE(ctl.cartRevision(), revision);
    QCOMPARE(changed.count(), notifications);
    ctl.updateCartLineNotes(ctl.cart().at(0), QStringLiteral(" no ice "));
    QCOMPARE(ctl.cart().at(0).notes, std::optional<QString>(QStringLiteral(" no ice ")));
    QCOMPARE(ctl.cartRevision(), revision + 1);

    // Down to nothing: decrement and quantity 0 remove.
    ctl.decrementSimpleCartLine(ctl.cart().at(0));
    QCOMPARE(ctl.cart().size(), 1);
    // The one line left has quantity 6, so it is the 0 that removes it, not a count down to
    // nothing.
    ctl.updateCartQtyAt(0, 0);
    QVERIFY(ctl.cart().isEmpty());
    ctl.removeCartLineAt(0); // out of range: nothing
    QVERIFY(ctl.cart().isEmpty());
}

void TestPosControllerCart::onlyAddingClicks()
{
    Rig rig;
    startRegister(rig);
    if (QTest::currentTestFailed())
        return;
    PosController &ctl = *rig.controller;
    PosCartSound &sound = PosCartSound::instance();
    auto player = std::make_shared<CountingOsPlayer>();
    // The clock lambda holds a reference to this local, so it must not outlive the test. The scope
    // guard is declared later and therefore runs before this variable goes away.
    qint64 clock = 0;
    sound.resetForTesting();
    sound.setCacheFolderForTesting(rig.dir.filePath(QStringLiteral("sounds")));
    sound.setOsPlayerForTesting(player);
    // Far apart, so the click's own throttle never hides one.
    sound.setClockForTesting([&clock] { return clock += 1000; });
    // A guard rather than plain calls at the end, since a failing check returns early. The shared
    // sound object would then keep the counting player and the test clock for the tests that
    // follow.
    const auto restore = qScopeGuard([&sound] {
        sound.setOsPlayerForTesting(nullptr);
        sound.setClockForTesting({});
        sound.setCacheFolderForTesting({});
        sound.resetForTesting();
    });

    // The same plain item twice on an empty cart: one line, revealed at 0 both times.
    const int revealRevision = ctl.cartRevealRevision();
    ctl.addToCart(lineOf(ctl, 201));
    QCOMPARE(ctl.cartRevealIndex(), std::optional<int>(0));
    ctl.addToCart(lineOf(ctl, 201));
    QCOMPARE(ctl.cart().size(), 1);
    QCOMPARE(ctl.cart().at(0).quantity, 2);
    QCOMPARE(ctl.cartRevealIndex(), std::optional<int>(0));
    QCOMPARE(ctl.cartRevealRevision(), revealRevision + 2);
    // Checked with a retry because the player may be called after addToCart has returned. Two
    // clicks for one merged line show that a merge clicks just like a new line.
    QTRY_COMPARE(player->played, 2);

    ctl.incrementSimpleCartLine(ctl.cart().at(0));
    QTRY_COMPARE(player->played, 3);

    // Taking away, setting a quantity and removing are silent.
    ctl.decrementSimpleCartLine(ctl.cart().at(0));
    // The quantity goes from 3 to 2 by the decrement and to 1 here, so the next decrement takes
    // the line away. None of these steps may click.
    ctl.updateCartQty(ctl.cart().at(0), 1);
    ctl.decrementSimpleCartLine(ctl.cart().at(0));
    QVERIFY(ctl.cart().isEmpty());
    ctl.addToCart(lineOf(ctl, 101));
    QTRY_COMPARE(player->played, 4);
    ctl.removeFromCart(ctl.cart().at(0));
    QTest::qWait(50); // no sound may play: only time passes
    // Still 4 after the removal. A wait is needed first, because a click that was wrongly started
    // could otherwise arrive after the check.
    QCOMPARE(player->played, 4);
}

void TestPosControllerCart::lookupMaps()
{
    Rig rig;
    startRegister(rig);
    if (QTest::currentTestFailed())
        return;
    PosController &ctl = *rig.controller;
    ctl.addToCart(lineOf(ctl, 201, {}, QStringLiteral("ice")));
    ctl.addToCart(lineOf(ctl, 201, {}, {}, 2));
    ctl.addToCart(lineOf(ctl, 202, {1}));
    ctl.addToCart(lineOf(ctl, 202));
    ctl.addToCart(lineOf(ctl, 101));
    ctl.addToCart(lineOf(ctl, 101, {}, QString(), 1)); // empty notes: merges, still simple

    // The lemonade count adds the line with notes and the one without: 1 + 2 = 3. The simple line
    // checked below holds just the 2 without notes, so the two maps differ for the same item.
    QCOMPARE(ctl.cartQtyByMenuItemId(), (QHash<qint64, qint64>{{201, 3}, {202, 2}, {101, 2}}));
    // Items 201 and 101. The coffee is missing even for the line added with no options, because an
    // item that offers options never counts as simple.
    QCOMPARE(ctl.simpleCartLineByMenuItemId().keys().size(), 2);
    QCOMPARE(ctl.simpleCartLineFor(menuItem(ctl, 201))->quantity, 2);
    QVERIFY(!ctl.simpleCartLineFor(menuItem(ctl, 202))); // has options
    QCOMPARE(ctl.cartQtyForMenuItem(999), 0);

    // The maps follow the next change.
    ctl.incrementSimpleCartLine(*ctl.simpleCartLineFor(menuItem(ctl, 201)));
    // The simple line grows from 2 to 3 and the total from 3 to 4. Both maps were read before the
    // increment, so this shows that they are not kept from the earlier state.
    QCOMPARE(ctl.cartQtyByMenuItemId().value(201), 4);
    QCOMPARE(ctl.simpleCartLineFor(menuItem(ctl, 201))->quantity, 3);
}

void TestPosControllerCart::totalsAndDisplayMap()
{
    Rig rig;
    startRegister(rig);
    if (QTest::currentTestFailed())
        return;
    PosController &ctl = *rig.controller;
    ctl.addToCart(lineOf(ctl, 101, {}, {}, 2));
    // The key is there with a JSON null when no discount is set; an absent key would fail this
    // check.
    QVERIFY(ctl.customerDisplayCart().value("discount").isNull());
    ctl.setDiscount(CartDiscount{QStringLiteral("percent"), 10, std::nullopt});

    // 20 - 2 discount = 18; cover 2 (taxed), service 10% of 18, GST 5% of 20.
    QCOMPARE(ctl.cartSubtotal(), 20.0);
    QCOMPARE(ctl.discountAmount(), 2.0);
    OrderTotalsPreview preview = ctl.cartTotalsPreview();
    QCOMPARE(preview.extraCharges.size(), 1);
    QCOMPARE(preview.serviceCharge, 1.8);
    QCOMPARE(preview.computation.tax, 1.0);
    // 18 after the discount + 2 cover + 1.8 service + 1 tax = 22.8. Service is not taxed, so the
    // 5% applies to 18 + 2 only. Nothing has been paid yet, so the amount due is the same.
    QCOMPARE(ctl.cartTotal(), 22.8);
    QCOMPARE(ctl.cartAmountDue(), 22.8);

    ctl.addToCart(lineOf(ctl, 202, {1}));
    CartLine small = lineOf(ctl, 103);
    small.variant = small.item.variants.first();
    ctl.addToCart(small);

    const QJsonObject map = ctl.customerDisplayCart();
    QCOMPARE(keysOf(map), keySet({"items", "subtotal", "discount", "service_charge", "extra_charges", "tax",
                                  "tax_breakdown", "total", "currency"}));
    const QJsonArray items = map.value("items").toArray();
    QCOMPARE(items.size(), 3);
    for (const QJsonValue &item : items)
        QCOMPARE(keysOf(item.toObject()), keySet({"name", "quantity", "price", "modifiers"}));
    QCOMPARE(items.at(0).toObject().value("quantity"), QJsonValue(2));
    // The unit price includes the chosen option: 4 for the coffee + 0.5 for oat. The option is
    // listed again below with its own adjustment.
    QCOMPARE(items.at(1).toObject().value("price").toDouble(), 4.5);
    QCOMPARE(items.at(1).toObject().value("modifiers").toArray(),
             (QJsonArray{QJsonObject{{"name", "Oat"}, {"price_adjustment", 0.5}}}));
    QCOMPARE(items.at(2).toObject().value("name").toString(), QStringLiteral("Veggie Pizza (Small)"));
    // A variant's price takes the place of the item's price: 9 for the small one, not 11 and not
    // the sum of both.
    QCOMPARE(items.at(2).toObject().value("price").toDouble(), 9.0);

    const QJsonObject discount = map.value("discount").toObject();
    QCOMPARE(keysOf(discount), keySet({"amount", "type", "value", "reason"}));
    QVERIFY(discount.value("reason").isNull());
    QCOMPARE(discount.value("type").toString(), QStringLiteral("percent"));
    const QJsonObject service = map.value("service_charge").toObject();
    // The amount is taken from the map itself, so this comparison settles the label, the tax flag
    // and the exact set of keys.
    QCOMPARE(service, (QJsonObject{{"amount", service.value("amount")}, {"label", "Service"}, {"taxable", false}}));
    QCOMPARE(map.value("extra_charges").toArray(),
             (QJsonArray{QJsonObject{{"label", "Cover"}, {"amount", 2}, {"taxable", true}}}));
    const QJsonObject tax = map.value("tax_breakdown").toArray().first().toObject();
    QCOMPARE(keysOf(tax), keySet({"name", "rate", "amount", "included"}));
    QCOMPARE(map.value("currency").toString(), QStringLiteral("INR"));
    preview = ctl.cartTotalsPreview();
    QCOMPARE(map.value("total").toDouble(), preview.computation.total);
    QCOMPARE(map.value("tax").toDouble(), preview.computation.tax);

    // The displays get it branded; the server mirror gets it as it is.
    QCOMPARE(rig.displays.carts.last().value("restaurant_name").toString(), QStringLiteral("Spice Route"));
    // The discount and the later adds fall within the same quiet period, so a single POST carries
    // the final cart. Nothing changes after the map was read, which is why the body can be
    // compared with it as a whole.
    QTRY_COMPARE(mirrorRequests(rig, "POST"), 1);
    QCOMPARE(rig.server.requestsTo("POST", mirrorPath).first().jsonBody(), map);

    // Takeaway has no cover charge.
    ctl.removeFromCart(ctl.cart().at(2));
    ctl.removeFromCart(ctl.cart().at(1));
    ctl.setOrderType(QStringLiteral("takeaway"));
    // 18 after the discount + 1.8 service + 0.9 tax = 20.7. The 10% discount still applies to the
    // 20 of the remaining line, and the tax falls because the taxed cover charge is gone.
    QCOMPARE(ctl.cartTotal(), 20.7);
}

void TestPosControllerCart::amountDue_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("paid");
    QTest::addColumn<double>("due");

    // The remainder is 0.0005 and counts as paid. The result must be exactly zero, since the
    // comparison of doubles is relative and leaves no tolerance next to 0.
    QTest::newRow("under a tenth of a cent") << 10.0 << 9.9995 << 0.0;
    // 10 - 4.004 = 5.996, which becomes 6.00. An overpayment, as two rows below, gives 0 and never
    // a negative amount.
    QTest::newRow("rounded to cents") << 10.0 << 4.004 << 6.0;
    QTest::newRow("float noise") << 0.3 << 0.1 << 0.2;
    QTest::newRow("overpaid") << 10.0 << 12.0 << 0.0;
    QTest::newRow("nothing paid") << 22.8 << 0.0 << 22.8;
}

void TestPosControllerCart::amountDue()
{
    QFETCH(double, total);
    QFETCH(double, paid);
    QFETCH(double, due);
    QCOMPARE(PosController::amountDueFor(total, paid), due);
}

void TestPosControllerCart::ticketContext()
{
    Rig rig;
    startRegister(rig);
    if (QTest::currentTestFailed())
        return;
    PosController &ctl = *rig.controller;
    QSignalSpy changed(&ctl, &PosController::changed);

    ctl.setOrderType(QStringLiteral("delivery")); // not one of this restaurant's types
    QCOMPARE(ctl.orderType(), QStringLiteral("dine_in"));
    // A refused order type is not a change, so it must not notify or reach the displays; it is
    // also left out of the count of display updates below.
    QCOMPARE(changed.count(), 0);

    ctl.setTableId(5, QStringLiteral(" Patio "));
    // The same table with a blank name keeps the known name. Names are trimmed, so " Patio " is
    // stored as "Patio".
    ctl.setTableId(5, QStringLiteral(" "));
    QCOMPARE(ctl.tableName(), std::optional<QString>(QStringLiteral("Patio")));
    ctl.setTableId(std::nullopt);
    QVERIFY(!ctl.tableName());
    ctl.setTableId(6, QStringLiteral("Bar"));
    ctl.setOrderType(QStringLiteral("takeaway"));
    // Switching to takeaway drops the table, id and name alike. The next setters then start from a
    // ticket without one.
    QVERIFY(!ctl.tableId() && !ctl.tableName());

    ctl.setCustomer(7, QStringLiteral("  Ravi "));
    QCOMPARE(ctl.customerName(), std::optional<QString>(QStringLiteral("Ravi")));
    ctl.setCustomer(std::nullopt, QStringLiteral("   "));
    QVERIFY(!ctl.customerId() && !ctl.customerName());
    // Each of the seven changes above went to the displays (the idle home, the cart being empty).
    QCOMPARE(rig.displays.idleHomeCount, 7);

    // Clearing keeps the order type and drops the rest of the ticket.
    ctl.setCustomer(7, QStringLiteral("Ravi"));
    ctl.setSelectedPaymentMethod(QStringLiteral("card"));
    ctl.addToCart(lineOf(ctl, 201));
    ctl.clearCart();
    QVERIFY(ctl.cart().isEmpty() && !ctl.customerId() && !ctl.cartRevealIndex());
    // The payment method returns to its default, while the order type chosen earlier survives, so
    // the next ticket at the counter starts as takeaway again.
    QCOMPARE(ctl.selectedPaymentMethod(), QStringLiteral("cash"));
    QCOMPARE(ctl.orderType(), QStringLiteral("takeaway"));
}

void TestPosControllerCart::customersAndTables()
{
    {
        // A separate scope with its own rig that is never signed in. The errors must come from the
        // controller itself, which the request count of 0 confirms.
        Rig rig;
        PosController &ctl = rig.make(cartTimings());
        QCOMPARE(posWait(errorOf(ctl.createCustomer(QStringLiteral("Ravi")))), QStringLiteral("Not signed in"));
        QCOMPARE(posWait(errorOf(ctl.searchCustomers(QStringLiteral("ra")))), QStringLiteral("Not signed in"));
        QCOMPARE(posWait(errorOf(ctl.fetchTables())), QStringLiteral("Not signed in"));
        QCOMPARE(rig.server.requestCount(), 0);
    }

    Rig rig;
    startRegister(rig);
    if (QTest::currentTestFailed())
        return;
    PosController &ctl = *rig.controller;
    const int revision = ctl.cartRevision();

    const QJsonObject customer{{"id", 7}, {"name", "Ravi"}};
    rig.server.setReply("POST", "/api/v1/pos/customers",
                        FakeReply::json(201, wrapped(QJsonObject{{"customer", customer}})));
    QCOMPARE(posWait(ctl.createCustomer(QStringLiteral("Ravi"))).value("id").toInt(), 7);
    rig.server.setReply("GET", "/api/v1/pos/customers/search",
                        FakeReply::json(200, wrapped(QJsonObject{{"customers", QJsonArray{QJsonObject{{"id", 7}}}}})));
    QCOMPARE(posWait(ctl.searchCustomers(QStringLiteral("ra"))).size(), 1);
    // Creating and searching only return data. The cart, its customer and its revision stay as
    // they were, so a lookup cannot alter an open ticket.
    QVERIFY(!ctl.customerId()); // the cart panel sets the customer itself
    QCOMPARE(ctl.cartRevision(), revision);

    const QJsonObject tables{{"tables", QJsonArray{QJsonObject{{"id", 5}}}}};
    rig.server.setReply("GET", "/api/v1/pos/tables", FakeReply::json(200, wrapped(tables)));
    QCOMPARE(posWait(ctl.fetchTables()), tables);
    QCOMPARE(ctl.tablesPayload(), std::optional<QJsonObject>(tables));
    rig.server.setReply("GET", "/api/v1/pos/tables", FakeReply::json(500, QJsonObject{{"message", "Down"}}));
    QVERIFY(!posWait(errorOf(ctl.fetchTables())).isEmpty());
    // A failed fetch reports its error but leaves the last good table list in place, so the
    // register can go on showing it while the server is down.
    QCOMPARE(ctl.tablesPayload(), std::optional<QJsonObject>(tables));
}

// --- customer-display sync ---

void TestPosControllerCart::burstGivesOneMirrorPerQuietPeriod()
{
    Rig rig;
    startRegister(rig);
    if (QTest::currentTestFailed())
        return;
    PosController &ctl = *rig.controller;

    ctl.addToCart(lineOf(ctl, 201));
    ctl.addToCart(lineOf(ctl, 202, {1}));
    ctl.updateCartQty(ctl.cart().at(0), 3);
    QCOMPARE(rig.displays.carts.size(), 3); // at once, each change
    QCOMPARE(mirrorRequests(rig), 0);

    QTRY_COMPARE(mirrorRequests(rig, "POST"), 1);
    QTest::qWait(int(debounce.count()) * 4); // nothing more may be sent: only time passes
    QCOMPARE(mirrorRequests(rig), 1);
    // Three immediate updates and one more when the quiet period ends. An equal count after the
    // long wait shows that this extra update does not start another round.
    QCOMPARE(rig.displays.carts.size(), 4); // and once more with the server push
    const RecordedRequest post = rig.server.requestsTo("POST", mirrorPath).first();
    QCOMPARE(post.header("X-Terminal-Token"), QByteArray("tok-1"));
    // The body holds quantity 3, the state after the last change, and not the 1 that the line had
    // when the first add started the waiting.
    QCOMPARE(post.jsonBody().value("items").toArray().first().toObject().value("quantity"), QJsonValue(3));
    QVERIFY(!post.jsonBody().contains("restaurant_name"));

    // Emptying: the idle home at once, one DELETE later.
    ctl.clearCart();
    // Checked before waiting: the displays go to their idle home within clearCart, while the
    // server hears of it only after the quiet period.
    QCOMPARE(rig.displays.idleHomeCount, 1);
    QTRY_COMPARE(mirrorRequests(rig, "DELETE"), 1);
    QTest::qWait(int(debounce.count()) * 4); // nothing more may be sent: only time passes
    QCOMPARE(mirrorRequests(rig), 2);
    QCOMPARE(rig.server.requestsTo("DELETE", mirrorPath).first().header("X-Terminal-Token"), QByteArray("tok-1"));
}

void TestPosControllerCart::nothingLeavesWhileLocked()
{
    Rig rig;
    startRegister(rig);
    if (QTest::currentTestFailed())
        return;
    PosController &ctl = *rig.controller;

    // A change just before locking reaches the displays, not the server.
    ctl.addToCart(lineOf(ctl, 201));
    // Called while the POST of the add is still waiting for its quiet period. Locking has to stop
    // that pending request, not just the changes made afterwards.
    ctl.lockSession();
    QCOMPARE(ctl.phase(), PosAppPhase::locked);
    ctl.addToCart(lineOf(ctl, 202));
    ctl.clearCart();
    QTest::qWait(int(debounce.count()) * 4); // nothing may be sent: only time passes
    // The one cart is from before the lock. The add and the clear made while locked show neither a
    // cart nor the idle home.
    QCOMPARE(rig.displays.carts.size(), 1);
    QCOMPARE(rig.displays.idleHomeCount, 0);
    QCOMPARE(mirrorRequests(rig), 0);
}

void TestPosControllerCart::syncTerminalToken_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("token"); // empty: none
    QTest::addColumn<QByteArray>("sentToken"); // empty: the server is not called

    // The selected terminal has the code T1 but no token of its own; the token comes from the
    // entry with the same code in the bootstrap's terminal list.
    QTest::newRow("listed code lends its token") << "T1" << "" << QByteArray("tok-1");
    QTest::newRow("own token") << "T9" << "own" << QByteArray("own");
    // T9 is not in that list, so there is no token to borrow. The displays still get the cart, but
    // no request goes to the server.
    QTest::newRow("no token anywhere") << "T9" << "" << QByteArray();
}

void TestPosControllerCart::syncTerminalToken()
{
    QFETCH(QString, code);
    QFETCH(QString, token);
    QFETCH(QByteArray, sentToken);

    Rig rig;
    startRegister(rig);
    if (QTest::currentTestFailed())
        return;
    PosController &ctl = *rig.controller;
    PosTerminalInfo terminal;
    terminal.code = code;
    if (!token.isEmpty())
        terminal.syncToken = token;
    posWait(ctl.selectTerminal(terminal));
    // Selecting a terminal can itself send mirror requests. They have to be over before the
    // records are cleared, or they would be counted as the result of the add below.
    QTest::qWait(int(debounce.count()) * 4); // the terminal's own mirror traffic ends meanwhile
    forgetDisplayTraffic(rig);

    ctl.addToCart(lineOf(ctl, 201));
    QCOMPARE(rig.displays.carts.size(), 1);
    if (sentToken.isEmpty()) {
        QTest::qWait(int(debounce.count()) * 4); // nothing may be sent: only time passes
        QCOMPARE(mirrorRequests(rig), 0);
        return;
    }
    QTRY_COMPARE(mirrorRequests(rig, "POST"), 1);
    // The count above takes in any terminal, so the path is checked here. With no POST under this
    // code, value(0) gives an empty request, and the test fails on the token instead of reading
    // past the end of the list.
    const RecordedRequest post = rig.server.requestsTo("POST", mirrorPrefix + "9/" + code.toLatin1()).value(0);
    QCOMPARE(post.header("X-Terminal-Token"), sentToken);
}

void TestPosControllerCart::mirrorRequestsStayInOrder()
{
    Rig rig;
    startRegister(rig);
    if (QTest::currentTestFailed())
        return;
    PosController &ctl = *rig.controller;
    // Applies to the next POST only and holds back its answer for 1200 ms, far longer than the 250
    // ms waited below, so the DELETE falls due while the POST is still open.
    rig.server.enqueueReply("POST", mirrorPath, FakeReply::json(200, QJsonObject{}).delayed(1200));

    ctl.addToCart(lineOf(ctl, 201));
    QTRY_COMPARE(mirrorRequests(rig, "POST"), 1);
    ctl.clearCart();
    QCOMPARE(rig.displays.idleHomeCount, 1);
    // The DELETE is due long before the POST is answered, and waits for it.
    QTest::qWait(int(debounce.count()) * 5); // the DELETE must wait: only time passes
    QCOMPARE(mirrorRequests(rig, "DELETE"), 0);
    // Passes once the delayed answer is in. Sent in parallel, the two could reach the server in
    // the wrong order and leave a cleared cart on the mirror.
    QTRY_COMPARE(mirrorRequests(rig, "DELETE"), 1);

    // Signing out clears the mirror once more, after everything before it.
    posWait(ctl.logout());
    // Compared without a retry: the DELETE must already have been sent when logout() completes,
    // since no later step would send it.
    QCOMPARE(mirrorRequests(rig, "DELETE"), 2);
}

// Provides a main function with an event loop but no GUI, which the timers and network calls need.
// The moc include after it is required because a class with Q_OBJECT is defined in a source file
// and not in a header.
QTEST_GUILESS_MAIN(TestPosControllerCart)
#include "tst_pos_controller_cart.moc"
