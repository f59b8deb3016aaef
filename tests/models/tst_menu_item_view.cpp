/*
 * Checks that a store lays out the items of several categories as one run of rows, and that views
 * show a range or a picked list of those rows. The tests build categories from bare ids, share one
 * store between views, and read the views back as ids.
 */
#include <QtTest>

#include <memory>

#include "models/menu_item_view.h"

namespace {

// Items carry nothing but an id, which is enough to tell rows apart.
MenuCategory category(qint64 id, QList<qint64> itemIds)
{
    MenuCategory made;
    made.id = id;
    for (const qint64 itemId : itemIds) {
        MenuItem item;
        item.id = itemId;
        made.items.append(item);
    }
    return made;
}

QList<qint64> idsOf(const MenuItemView &view)
{
    QList<qint64> ids;
    for (const MenuItem &item : view)
        ids << item.id;
    return ids;
}

} // namespace

class TestMenuItemView : public QObject
{
    Q_OBJECT
private slots:
    // Empty categories at the start, between and at the end take no rows.
    void storeRowsSkipEmptyCategories()
    {
        const auto store = std::make_shared<const MenuItemStore>(
            QList<MenuCategory>{category(1, {}), category(2, {11, 12}), category(3, {}), category(4, {41}),
                                category(5, {})});
        QCOMPARE(store->size(), 3);
        QCOMPARE(store->at(0).id, 11);
        QCOMPARE(store->at(1).id, 12);
        QCOMPARE(store->at(2).id, 41);
        // Rows 0 and 1 come from the earlier category, so the start is 2. The second check gives
        // 3, the store's size, so a start can lie one past the last row.
        QCOMPARE(store->categoryStart(3), 2);
        QCOMPARE(store->categoryStart(5), 3);

        const MenuItemView all(store, 0, store->size());
        QCOMPARE(idsOf(all), (QList<qint64>{11, 12, 41}));
        // The arguments are a first row and a count, not an end: from row 1, two rows.
        QCOMPARE(idsOf(MenuItemView(store, 1, 2)), (QList<qint64>{12, 41}));
        // Picked rows keep their order and may repeat.
        const MenuItemView picked(store, QList<int>{2, 0, 2});
        QCOMPARE(idsOf(picked), (QList<qint64>{41, 11, 41}));
        // A position in the view is mapped back to its store row: position 1 was picked from row
        // 0.
        QCOMPARE(picked.storeRow(1), 0);
        QCOMPARE(QList<MenuItem>(picked).size(), 3);
        QCOMPARE(QList<MenuItem>(picked).at(2).id, 41);
        // A list of its own is one view too.
        QCOMPARE(idsOf(MenuItemView(QList<MenuItem>{store->at(1)})), (QList<qint64>{12}));
    }

    void sameView()
    {
        const auto store = std::make_shared<const MenuItemStore>(QList<MenuCategory>{category(1, {1, 2, 3})});
        const auto other = std::make_shared<const MenuItemStore>(QList<MenuCategory>{category(1, {1, 2, 3})});
        const MenuItemView range(store, 0, 2);
        QVERIFY(range.isSameView(MenuItemView(store, 0, 2)));
        QVERIFY(!range.isSameView(MenuItemView(store, 1, 2)));
        // Views are compared by store and rows, not by the items they show.
        QVERIFY(!range.isSameView(MenuItemView(other, 0, 2))); // equal items, another menu
        // A range and a picked list are different views even when they cover the same rows.
        QVERIFY(!range.isSameView(MenuItemView(store, QList<int>{0, 1})));
        QVERIFY(MenuItemView(store, QList<int>{2, 0}).isSameView(MenuItemView(store, QList<int>{2, 0})));
        QVERIFY(!MenuItemView(store, QList<int>{2, 0}).isSameView(MenuItemView(store, QList<int>{0, 2})));
        // Nothing shown is nothing shown, however it was made.
        QVERIFY(MenuItemView().isSameView(MenuItemView(store, QList<int>{})));
        // With a count of 0 the starting row no longer matters.
        QVERIFY(MenuItemView(store, 1, 0).isSameView(MenuItemView(QList<MenuItem>{})));
    }
};

QTEST_GUILESS_MAIN(TestMenuItemView)
#include "tst_menu_item_view.moc"
