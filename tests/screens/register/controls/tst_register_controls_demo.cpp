// The header's counts, the guest-store switch and Refresh menu against the
// demo restaurant's server, signed in as its manager and as its cashier.
#include <QtTest>

#include "demo_server/demo_branch.h"
#include "register_controls_fixture.h"
#include "screens/mode_picker_state.h"
#include "screens/register/header/pos_register_app_bar_state.h"
#include "screens/register/more/pos_more_menu_sections.h"

using namespace controls_fixture;

namespace {

// Passes on the address the branch has at the moment of the call, so each caller in this file has
// a successful listen(0) behind it before signing in.
void signInAt(const DemoBranch &demo, Rig &rig, const QString &email)
{
    signInAtDemo(demo.url(), rig, email);
}

// A 2×2 PNG.
QByteArray pngPhoto()
{
    return QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAFklEQVR4nGP8z8DAwMDAxMDAwMDAAAANHQEDasKb6QAAAABJRU5ErkJggg==");
}

// The register signed in as the manager, who also edits the menu through
// the back office's API.
struct ManagerAtRegister
{
    // Members are destroyed in reverse order, so the server, declared first, outlives the rig and
    // the API client that talk to it.
    DemoBranch demo;
    ActionsRig a;
    // Null until start() succeeds. It points at the object make() hands out by reference, so
    // nothing is deleted through it here.
    PosRegisterActions *actions = nullptr;
    // Separate from the register's own client: an edit sent through it changes the server without
    // passing through the controller, which has to reload to see it. The session goes along with
    // each call.
    PosApi backOffice;

    // Reports a failed listen as a bool because QVERIFY expands to a bare return and cannot be
    // used in a function that returns a value. Callers wrap the result in QVERIFY and touch the
    // other members only afterwards.
    [[nodiscard]] bool start()
    {
        if (!demo.listen(0))
            return false;
        signInAt(demo, a.rig, QStringLiteral("manager@kovra-demo.test"));
        actions = &a.make();
        return true;
    }
    PosController &c() { return a.c(); }
    PosApi &api() { return backOffice; }
    // Returns a copy, and dereferences the controller's session, so it may be called only while
    // someone is signed in.
    PosSession session() { return *a.c().session(); }
};

// The result points into the bootstrap's category list, or is null when no name matches exactly. A
// refresh can replace that list, so look the category up after refreshing and don't keep the
// pointer across one.
const MenuCategory *categoryNamed(const PosController &c, const QString &name)
{
    for (const MenuCategory &category : c.bootstrap()->categories) {
        if (category.name == name)
            return &category;
    }
    return nullptr;
}

// Returns a copy of the first exact match, so an item fetched before a refresh can still be
// compared with the menu loaded after it. Empty when the name is not on the menu.
std::optional<MenuItem> itemNamed(const PosController &c, const QString &name)
{
    for (const MenuItem &item : c.flatItems()) {
        if (item.name == name)
            return item;
    }
    return std::nullopt;
}

// The total the register shows for the item alone, and the total the server
// prices for the same sale.
std::pair<double, double> registerAndServerTotal(PosController &c, PosApi &api, const MenuItem &item)
{
    // Lines already in the cart would be counted in the total, so the item has to be alone in it.
    c.clearCart();
    CartLine line;
    line.item = item;
    c.addToCart(line);
    // Read before the cart is cleared again; the sale below is built from the item's id, not from
    // the cart.
    const double shown = c.cartTotal();
    c.clearCart();
    PosOrderInput sale;
    // Only the id and the quantity are sent, no price, so the server has to work out the total by
    // itself and the two figures are independent.
    sale.items = QJsonArray{QJsonObject{{"menu_item_id", item.id}, {"quantity", 1}}};
    sale.orderType = QStringLiteral("dine_in");
    sale.registerPayment = QJsonObject{{"method", "cash"}, {"cash_tendered", 100}};
    const PlacedPosOrder placed = posWait(api.createOrder(*c.session(), sale));
    // An answer without a total becomes -1, which cannot equal the positive total the caller
    // expects, so it fails the comparison instead of slipping through.
    return {shown, placed.total.value_or(-1)};
}

} // namespace

// Each test starts its own branch and signs in its own rig, so no cart, session or toast list
// carries over from one test to the next.
class TestRegisterControlsDemo : public QObject
{
    Q_OBJECT

private slots:
    void managerSwitchesTheStoreAndSeesDeliveryCounts()
    {
        DemoBranch demo;
        QVERIFY(demo.listen(0));
        ActionsRig a;
        signInAt(demo, a.rig, QStringLiteral("manager@kovra-demo.test"));
        PosRegisterActions &actions = a.make();
        // Every question the actions ask is answered with yes; the questions are recorded in
        // confirms, where their titles are checked below.
        a.r->confirmAnswer = true;

        PosRegisterAppBarState bar;
        bar.setController(&a.c());
        // This refresh also brings the open counts per marketplace, so it has to finish before
        // they are read.
        posWait(a.c().refreshHeldOrderCount());
        QCOMPARE(a.c().marketplaceOpenCounts().value("zomato"), 3);
        QCOMPARE(a.c().marketplaceOpenCounts().value("swiggy"), 4);
        // The demo restaurant takes no delivery at the register: no Delivery control, the
        // marketplaces stay in the settings page.
        QStringList keys;
        for (const QVariant &c : bar.controls())
            keys << c.toMap().value("key").toString();
        QVERIFY(!keys.contains("delivery"));
        // Guards the check above it: an empty list of controls would lack "delivery" too.
        QVERIFY(keys.contains("orders"));
        const QList<PosMoreMenuSection> sections = buildPosMoreMenuSections(PosMoreMenuInputs::from(&a.c()));
        QCOMPARE(sections.first().items.size(), 3); // store switch, Zomato, Swiggy
        QCOMPARE(sections.first().items.at(1).id, QStringLiteral("zomato_orders"));
        QSignalSpy partner(&actions, &PosRegisterActions::partnerOrdersRequested);
        posWait(actions.handleMoreAction("swiggy_orders"));
        QCOMPARE(partner.size(), 1);

        QVERIFY(a.c().bootstrap()->guestOrdering.acceptOnlineOrders);
        // The same key both closes and opens the store; the current state decides which. The store
        // starts open, so the first use asks about closing.
        posWait(actions.handleMoreAction("store_toggle"));
        QCOMPARE(a.r->confirms.last().title, QStringLiteral("Close store to guests?"));
        QVERIFY(!a.c().bootstrap()->guestOrdering.acceptOnlineOrders);
        // Loads the state from the server again, which shows that the switch was stored there and
        // not just changed in the register's copy.
        posWait(a.c().refreshBootstrap());
        QVERIFY(!a.c().bootstrap()->guestOrdering.acceptOnlineOrders);

        posWait(actions.handleMoreAction("store_toggle"));
        QCOMPARE(a.r->confirms.last().title, QStringLiteral("Open store to guests?"));
        QVERIFY(a.c().bootstrap()->guestOrdering.acceptOnlineOrders);
        // The error toasts pile up over the whole test, so this one check covers all the actions
        // above.
        QVERIFY(a.toasts.errors().isEmpty());
    }

    // The back office's editor writes the branch's one menu: after Refresh
    // menu the register shows the new category first (the saved order) with
    // its item and photo, the new price, the switched-off item, and sells the
    // new item at the price the server charges.
    void menuEditsReachTheRegisterAfterRefresh()
    {
        ManagerAtRegister m;
        QVERIFY(m.start());
        PosController &c = m.c();
        PosApi &api = m.api();
        const PosSession manager = m.session();
        // A copy from before the edits; its size and order are the yardstick for the menu after
        // the refresh.
        const QList<MenuCategory> before = c.bootstrap()->categories;
        QVERIFY(!before.isEmpty());

        const QJsonObject category =
            posWait(api.createAdminMenuCategory(manager, PosJsonBody().add(QStringLiteral("name"), QStringLiteral("Smoothies"))));
        const qint64 categoryId = category.value("id").toInteger();
        PosJsonBody item;
        item.add(QStringLiteral("menu_category_id"), categoryId)
            .add(QStringLiteral("name"), QStringLiteral("Mango Lassi"))
            .add(QStringLiteral("price"), 4.25)
            .add(QStringLiteral("description"), QStringLiteral("Yoghurt, mango"));
        // The photo goes along as an in-memory file beside the fields, so the test needs no image
        // on disk.
        posWait(api.createAdminMenuItem(manager, item, PosMemoryFile{pngPhoto(), QStringLiteral("lassi.png"),
                                                                     QStringLiteral("image/png")}));
        const MenuItem burger = *itemNamed(c, QStringLiteral("Classic Burger"));
        // The option groups are not part of this update; the later comparison of modifier counts
        // shows that leaving them out does not clear them.
        posWait(api.updateAdminMenuItem(manager, burger.id,
                                        PosJsonBody().add(QStringLiteral("name"), QStringLiteral("Bistro Burger"))
                                            .add(QStringLiteral("price"), 13.75)));
        const MenuItem salmon = *itemNamed(c, QStringLiteral("Grilled Salmon"));
        // The call answers with the new availability, so false means that the salmon was on sale
        // and is now switched off.
        QVERIFY(!posWait(api.toggleAdminMenuItemAvailable(manager, salmon.id)));
        // The new id goes first and the old ones follow in their old order: with categories 1 and
        // 2 and a new 9, the list sent is 9, 1, 2.
        QList<qint64> order{categoryId};
        for (const MenuCategory &existing : before)
            order.append(existing.id);
        posWait(api.reorderAdminMenuCategories(manager, order));
        // (Its own revision check may pick the edits up meanwhile; Refresh menu loads them at once.)
        posWait(m.actions->handleMoreAction(QStringLiteral("refresh")));
        QVERIFY(m.a.toasts.errors().isEmpty());
        QCOMPARE(c.bootstrap()->categories.size(), before.size() + 1);
        QCOMPARE(c.bootstrap()->categories.first().id, categoryId);
        c.selectCategoryById(categoryId);
        // Also makes the dereference of begin() on the next line valid.
        QCOMPARE(c.itemsToDisplay().size(), 1);
        const MenuItem lassi = *c.itemsToDisplay().begin();
        QCOMPARE(lassi.name, QStringLiteral("Mango Lassi"));
        QCOMPARE(lassi.price, 4.25);
        QCOMPARE(lassi.description, std::optional<QString>(QStringLiteral("Yoghurt, mango")));
        QVERIFY2(lassi.imageUrl.value_or(QString()).startsWith(u"/media/demo-uploads/"),
                 qPrintable(lassi.imageUrl.value_or(QString())));
        const std::optional<MenuItem> renamed = itemNamed(c, QStringLiteral("Bistro Burger"));
        QVERIFY(renamed);
        QCOMPARE(renamed->price, 13.75);
        QCOMPARE(renamed->modifiers.size(), burger.modifiers.size()); // its option groups stay
        // The old name has to be gone, otherwise the update would have added a second item instead
        // of renaming the first.
        QVERIFY(!itemNamed(c, QStringLiteral("Classic Burger")));
        // A switched-off item stays in the register's list and only loses its availability, so the
        // lookup still finds it.
        QVERIFY(!itemNamed(c, QStringLiteral("Grilled Salmon"))->isAvailable);

        const auto [shown, charged] = registerAndServerTotal(c, api, lassi);
        QCOMPARE(charged, shown);
        // The total has to exceed the bare price, so the equality above covers what is added on
        // top of 4.25 as well.
        QVERIFY(shown > 4.25);
    }

    // A published import lands in the same menu: found names are updated,
    // new ones created; the register shows them after Refresh menu and the
    // export reads what the editor and the import wrote.
    void publishedImportAndExportUseTheBranchMenu()
    {
        ManagerAtRegister m;
        QVERIFY(m.start());
        PosController &c = m.c();
        PosApi &api = m.api();
        const PosSession manager = m.session();
        // Created with a capital letter, while the file says "smoothies": the import has to find
        // this category whatever the case.
        posWait(api.createAdminMenuCategory(manager, PosJsonBody().add(QStringLiteral("name"), QStringLiteral("Smoothies"))));
        const PosSession admin = posWait(api.createMenuImportSession(manager));

        // Rows are counted from 1 after the heading line, so Tiramisu is row 4 and the nameless
        // one row 5 in the result. Empty variant columns set the item's own price; the Espresso
        // row instead adds a size, Triple at 3.9.
        const QByteArray csv = "category_name,item_name,price,variant_name,variant_price\n"
                               "smoothies,Berry Blast,5.5,,\n"
                               "Mains,Classic Burger,14,,\n"
                               "Hot Drinks,Espresso,2.5,Triple,3.9\n"
                               "Desserts,Tiramisu,6.5,,\n"
                               "Desserts,,3,,\n";
        const QJsonObject upload = posWait(api.menuImportUpload(
            admin, PosMemoryFile{csv, QStringLiteral("menu.csv"), QStringLiteral("text/csv")}, false));
        // Going through QVariant accepts the id both as a JSON number and as a string of digits.
        const qint64 importId = upload.value("import_id").toVariant().toLongLong();
        QString status;
        // Asks at most five times and stops at the first "draft". If that never comes, status
        // keeps the last answer and the comparison after the loop prints it.
        for (int check = 0; check < 5 && status != u"draft"; ++check)
            status = posWait(api.menuImportGet(admin, importId)).value("status").toString();
        QCOMPARE(status, QStringLiteral("draft"));
        // Publishes the draft, so it must not be sent before the loop has seen that status.
        posWait(api.menuImportAction(admin, importId, QStringLiteral("confirm")));
        const QJsonObject done = posWait(api.menuImportGet(admin, importId));
        QCOMPARE(done.value("status").toString(), QStringLiteral("completed"));
        // New item and new size created, the burger's price updated, the
        // unchanged tiramisu skipped, the row without a name refused; the
        // answer names what it created and updated, and why it skipped or refused a row.
        QCOMPARE(done.value("result").toObject(),
                 (QJsonObject{{"created", 2},
                              {"updated", 1},
                              {"skipped", 1},
                              {"failed", 1},
                              {"created_names", QJsonArray{"Berry Blast", "Espresso (Triple)"}},
                              {"updated_names", QJsonArray{"Classic Burger"}},
                              {"skipped_rows", QJsonArray{QJsonObject{{"row", 4}, {"name", "Tiramisu"},
                                                                      {"reason", "already on the menu as in the file"}}}},
                              {"failed_rows", QJsonArray{QJsonObject{
                                                  {"row", 5}, {"name", ""},
                                                  {"reason", "a row needs a category and an item name"}}}}}));

        posWait(m.actions->handleMoreAction(QStringLiteral("refresh")));
        const MenuCategory *smoothies = categoryNamed(c, QStringLiteral("Smoothies"));
        QVERIFY(smoothies);
        // Exactly one item, in the category made by hand, shows that the row was matched to it and
        // not put into a second category.
        QCOMPARE(smoothies->items.size(), 1);
        QCOMPARE(smoothies->items.first().name, QStringLiteral("Berry Blast"));
        QCOMPARE(smoothies->items.first().price, 5.5);
        QCOMPARE(itemNamed(c, QStringLiteral("Classic Burger"))->price, 14.0);
        const MenuItem espresso = *itemNamed(c, QStringLiteral("Espresso"));
        // The imported size is added behind the two already there, so the count is 2 + 1 and
        // Triple is last.
        QCOMPARE(espresso.variants.size(), 3);
        QCOMPARE(espresso.variants.last().name, QStringLiteral("Triple"));
        QCOMPARE(espresso.variants.last().price, 3.9);

        // Added through the editor after the import, so the export has to hold an item from each
        // source.
        posWait(api.createAdminMenuItem(manager, PosJsonBody()
                                                     .add(QStringLiteral("menu_category_id"), smoothies->id)
                                                     .add(QStringLiteral("name"), QStringLiteral("Mango Lassi"))
                                                     .add(QStringLiteral("price"), 4.25)));
        const QJsonObject exported = posWait(api.fetchMenuExportData(admin));
        QStringList names;
        for (const QJsonValue &category : exported.value("categories").toArray()) {
            if (category.toObject().value("name").toString() == u"Smoothies") {
                for (const QJsonValue &item : category.toObject().value("items").toArray())
                    names << item.toObject().value("name").toString();
            }
        }
        QCOMPARE(names, (QStringList{"Berry Blast", "Mango Lassi"}));
        QVERIFY(!exported.value("modifiers").toArray().isEmpty());
    }

    void cashierWithoutTheRightGetsTheServersRefusal()
    {
        DemoBranch demo;
        QVERIFY(demo.listen(0));
        ActionsRig a;
        signInAt(demo, a.rig, QStringLiteral("cashier@kovra-demo.test"));
        PosRegisterActions &actions = a.make();
        // Answers yes to any question, so an unchanged store can only come from the refusal and
        // not from a declined dialog.
        a.r->confirmAnswer = true;
        // The menu does not offer the switch to a cashier; asked directly, the server refuses.
        QVERIFY(!a.c().canOpenStaffAction("store_toggle"));
        // Calls the action itself instead of going through a menu key.
        posWait(actions.togglePosGuestStore());
        QCOMPARE(a.toasts.errors().size(), 1);
        QVERIFY2(a.toasts.errors().first().contains("permission"), qPrintable(a.toasts.errors().first()));
        // The refused switch must not leave the register showing a closed store.
        QVERIFY(a.c().bootstrap()->guestOrdering.acceptOnlineOrders);
    }
};

// Supplies main(). The include after it brings in the generated meta-object code, which is needed
// because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(TestRegisterControlsDemo)
#include "tst_register_controls_demo.moc"
