// The waiter's register workspace: panel widths, the view-cart pill and the
// ticket sheet, and Enter in the search field against the catalog.
#include <QtTest>

#include <QCoroTimer>

#include "register_controls_fixture.h"
#include "screens/register/catalog/pos_catalog_state.h"
#include "screens/register/workspace/pos_register_workspace_state.h"

using namespace controls_fixture;

namespace {

// The three items cover the routes a scanned code can take in enterInTheSearchField: 21 has a
// variant with its own barcode and no modifiers, 22 carries the barcode itself, and 23 has both a
// variant barcode and modifiers. Item 21 is also off schedule. The tests assert these ids and
// barcodes literally, so change both together.
QJsonObject workspaceMenu()
{
    const QJsonArray items{
        QJsonObject{{"id", 21},
                    {"name", "Espresso"},
                    {"price", 3},
                    {"schedule", QJsonObject{{"mode", "scheduled"}, {"is_live_now", false}}},
                    {"variants", QJsonArray{QJsonObject{{"id", 5}, {"name", "Double"}, {"price", 3.2},
                                                        {"barcode", "5000000050020"}}}}},
        QJsonObject{{"id", 22},
                    {"name", "Burger"},
                    {"price", 9},
                    {"barcode", "5012345678900"},
                    {"modifiers", QJsonArray{QJsonObject{{"id", 3}, {"name", "Extras"},
                                                         {"options", QJsonArray{QJsonObject{{"id", 31}, {"name", "Cheese"}}}}}}}},
        QJsonObject{{"id", 23},
                    {"name", "Wrap"},
                    {"price", 6},
                    {"variants", QJsonArray{QJsonObject{{"id", 9}, {"name", "Large"}, {"price", 8}, {"barcode", "777"}}}},
                    {"modifiers", QJsonArray{QJsonObject{{"id", 4}, {"name", "Sauce"},
                                                         {"options", QJsonArray{QJsonObject{{"id", 41}, {"name", "Chili"}}}}}}}},
    };
    return QJsonObject{{"categories", QJsonArray{QJsonObject{{"id", 1}, {"name", "Menu"}, {"menu_items", items}}}}};
}

} // namespace

// Each slot builds its own workspace state, and its own rig where a cart is needed, so no test
// depends on what another left behind.
class TestRegisterWorkspace : public QObject
{
    Q_OBJECT

private slots:
    void panelWidths_data()
    {
        QTest::addColumn<double>("row");
        QTest::addColumn<bool>("shortWindow");
        QTest::addColumn<double>("width");
        QTest::addColumn<bool>("compact");
        // The panel takes 40 % of the row until a cap: 1200 would give 480 but 472 is expected,
        // while 1000 gives exactly 400.
        QTest::newRow("1200") << 1200.0 << false << 472.0 << false;
        QTest::newRow("1000") << 1000.0 << false << 400.0 << false;
        QTest::newRow("800") << 800.0 << false << 320.0 << true;
        QTest::newRow("700 short") << 700.0 << true << 280.0 << true;
        QTest::newRow("900 short") << 900.0 << true << 360.0 << true;
    }

    void panelWidths()
    {
        QFETCH(double, row);
        QFETCH(bool, shortWindow);
        QFETCH(double, width);
        QFETCH(bool, compact);
        // The compact flag is derived from the computed width rather than the table's, so the two
        // functions are checked as a chain.
        const double w = PosRegisterWorkspaceState::panelWidthFor(row, shortWindow);
        QCOMPARE(w, width);
        QCOMPARE(PosRegisterWorkspaceState::compactPanelFor(w, shortWindow), compact);
    }

    void formFollowsTheWindow()
    {
        PosRegisterWorkspaceState ws;
        ws.setWindowWidth(1000);
        ws.setWindowHeight(800);
        QVERIFY(ws.desktop());
        ws.setRowWidth(1000);
        QCOMPARE(ws.panelWidth(), 400.0);
        // The same object changes form when the window shrinks; nothing is rebuilt between the two
        // sizes.
        ws.setWindowWidth(390);
        ws.setWindowHeight(844);
        QVERIFY(!ws.desktop());
    }

    void pillAndSheet()
    {
        Rig rig;
        signIn(rig, {"access_pos"}, workspaceMenu());
        PosRegisterWorkspaceState ws;
        ws.setController(rig.controller.get());
        ws.setWindowWidth(390);
        ws.setWindowHeight(844);
        QVERIFY(!ws.showCartPill()); // empty cart
        rig.controller->addToCart(menuLine(*rig.controller, 22));
        QVERIFY(ws.showCartPill());

        // Starts true so that the later check fails unless the opener really ran and saw the pill
        // hidden.
        bool pillDuringSheet = true;
        int sheets = 0;
        // The sheet counts as open for as long as this task runs. The 20 ms sleep suspends it,
        // which leaves time for a second call while the first is pending.
        ws.setSheetOpener([&]() -> QCoro::Task<void> {
            ++sheets;
            pillDuringSheet = ws.showCartPill();
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        });
        // A QCoro task starts at once and runs to its first suspension, so the sheet is already
        // open when the next line checks it, before any event loop turn.
        QCoro::Task<void> first = ws.openCartAsync();
        QVERIFY(ws.sheetOpen());
        posWait(ws.openCartAsync()); // already open: nothing
        // The first task has to finish before the opener is replaced further down, because a
        // coroutine lambda reaches its captures through the closure object, which must outlive it.
        posWait(std::move(first));
        QCOMPARE(sheets, 1);
        QVERIFY(!pillDuringSheet);
        QVERIFY(!ws.sheetOpen());
        QVERIFY(ws.showCartPill());

        // The sheet's main button: the sheet goes, then the host's action.
        QStringList order;
        // Both signals write to one list, so a single comparison proves their order as well as
        // that each fired once.
        connect(&ws, &PosRegisterWorkspaceState::closeSheetRequested, &ws, [&] { order << "close"; });
        connect(&ws, &PosRegisterWorkspaceState::primaryActionRequested, &ws, [&] { order << "action"; });
        // The main button is pressed from inside the opener, that is, while the sheet is still
        // open.
        ws.setSheetOpener([&]() -> QCoro::Task<void> {
            ws.sheetPrimaryAction();
            co_return;
        });
        posWait(ws.openCartAsync());
        QCOMPARE(order, (QStringList{"close", "action"}));
    }

    void enterInTheSearchField()
    {
        Rig rig;
        signIn(rig, {"access_pos"}, workspaceMenu());
        PosController &c = *rig.controller;
        PosRegisterWorkspaceState ws;
        ws.setController(&c);
        QList<qint64> tapped;
        // The handler only records the id and never touches the cart. A growing list therefore
        // means the host was asked, a growing cart that the register added the line itself.
        ws.setItemTapHandler([&tapped](MenuItem item) -> QCoro::Task<void> {
            tapped << item.id;
            co_return;
        });
        QSignalSpy cleared(&ws, &PosRegisterWorkspaceState::searchCleared);

        // No match: nothing, the text stays the filter.
        c.setSearchQuery("nothing-here");
        // False means the text was not used up, so the query stays and searchCleared is not
        // emitted.
        QVERIFY(!posWait(ws.submitSearchAsync("nothing-here")));
        QCOMPARE(c.searchQuery(), QStringLiteral("nothing-here"));
        QCOMPARE(cleared.size(), 0);
        QVERIFY(c.cart().isEmpty());

        // A variant of an item without modifiers: straight onto the ticket, off-schedule or not.
        c.setSearchQuery("5000000050020");
        QVERIFY(posWait(ws.submitSearchAsync("5000000050020")));
        QCOMPARE(cleared.size(), 1);
        QCOMPARE(c.searchQuery(), QString());
        QCOMPARE(c.cart().size(), 1);
        // Checks that the scanned variant itself reached the line, not just item 21.
        QCOMPARE(c.cart().first().variant->id, qint64(5));
        QVERIFY(tapped.isEmpty());

        // The item itself, or a variant of an item with modifiers: the host's item tap.
        QVERIFY(posWait(ws.submitSearchAsync("5012345678900")));
        QVERIFY(posWait(ws.submitSearchAsync("777")));
        // The variant code 777 reports its parent item, 23, and the cart still holds the one line
        // from before.
        QCOMPARE(tapped, (QList<qint64>{22, 23}));
        QCOMPARE(c.cart().size(), 1);

        // Order references are only text here.
        QVERIFY(!posWait(ws.submitSearchAsync("ORD-1001")));

        ws.tapItem(21);
        // Nothing awaits this tap, so the result is polled. Item 21 has no modifiers, yet it goes
        // to the handler too: only the scan of its variant skips the host.
        QTRY_COMPARE(tapped.size(), 3);
        QCOMPARE(tapped.last(), qint64(21));

        // A card tap in the catalog goes to the host's tap, never the register's rules.
        PosCatalogState catalog;
        catalog.setControllerObject(&c);
        catalog.setWorkspaceMode(true);
        // Once attached, the catalog's tap lands in the same recording handler. The last id was
        // 21, so seeing 22 proves a new call.
        ws.attachCatalog(&catalog);
        posWait(catalog.onItemTap(menuLine(c, 22).item));
        QCOMPARE(tapped.last(), qint64(22));
        QCOMPARE(c.cart().size(), 1);
    }
};

QTEST_MAIN(TestRegisterWorkspace)
#include "tst_register_workspace.moc"
