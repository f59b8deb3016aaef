// The register's More menu: the sections over the staff member's rights,
// the dispatcher reaching every opener, the offline sync toasts, the guest
// store switch, report printing and the customer display status.
#include <QtTest>

#include "register_controls_fixture.h"
#include "screens/register/more/pos_mobile_settings_page_state.h"
#include "screens/register/more/pos_more_menu_sections.h"
#include "utils/pos_errors.h"
#include "support/held_port.h"

using namespace controls_fixture;

namespace {

// The store toggle sends its PATCH to this path. The fake server's replies and its request counts
// are both looked up by it, so the same constant has to serve both.
const QByteArray guestOrderingPath = "/api/v1/pos/admin/guest-ordering";

// Keeps the order of the items, so comparing the result with an expected list checks the order of
// the menu as well as its contents.
QStringList ids(const PosMoreMenuSection &section)
{
    QStringList list;
    for (const PosMoreMenuItem &item : section.items)
        list << item.id;
    return list;
}

// Returns the first item with this id, or null when no section lists it; the tests use null as
// proof that an entry is hidden. The pointer leads into the caller's list and holds only while
// that list lives unchanged, so keep the list in a named variable and do not pass a temporary.
const PosMoreMenuItem *find(const QList<PosMoreMenuSection> &sections, const QString &id)
{
    for (const PosMoreMenuSection &s : sections)
        for (const PosMoreMenuItem &item : s.items)
            if (item.id == id)
                return &item;
    return nullptr;
}

} // namespace

// The slots work at three levels. Some call the section builder on an inputs struct, some read the
// settings page that reuses those sections, and the rest press keys on PosRegisterActions, where
// a.r records what was opened or asked and a.toasts what was said. Qt Test runs a slot once for
// each row of the slot with the same name plus "_data". Slots build their own rig, so a recorder
// starts fresh for each row.
class TestRegisterMoreMenu : public QObject
{
    Q_OBJECT

private slots:
    // A null controller stands for nobody signed in. The sections are still there, only without
    // items, so code that picks a section by its index does not depend on the user's rights.
    void signedOutGivesEightEmptySections()
    {
        const QList<PosMoreMenuSection> sections = buildPosMoreMenuSections(PosMoreMenuInputs::from(nullptr));
        QCOMPARE(sections.size(), 8);
        QStringList titles;
        for (const PosMoreMenuSection &s : sections) {
            QVERIFY(s.items.isEmpty());
            // The sign-out section has no title, so a dash takes its place in the list; otherwise
            // a missing title could not be told from an empty one.
            titles << s.title.value_or(QStringLiteral("-"));
        }
        QCOMPARE(titles, (QStringList{"Store", "Register", "Display", "Security", "Device", "Support", "Account", "-"}));
    }

    // Each row gives the rights, the bootstrap fields, whether the user has a PIN and the number
    // of branches, then the ids expected in each of the eight sections. A value must be streamed
    // in column order and with the column's exact type, or Qt Test aborts the run.
    void sectionsFollowTheRights_data()
    {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QJsonObject>("boot");
        QTest::addColumn<bool>("hasPin");
        QTest::addColumn<int>("branches");
        QTest::addColumn<QList<QStringList>>("expected");

        const QJsonObject none;
        // The baseline for the other rows: what a cashier with no more than access_pos sees. The
        // Store section is empty but still listed, which is why the expected value starts with an
        // empty list.
        QTest::newRow("cashier, no settings, no platforms")
            << QStringList{"access_pos"} << none << false << 1
            << QList<QStringList>{{},
                                  {"status", "refresh"},
                                  {"appearance", "item_images"},
                                  {"pin"},
                                  {"fullscreen", "quick_pay_layout", "sounds"},
                                  {"help", "shortcuts"},
                                  {"updates", "about"},
                                  {"logout"}};
        // Compared with the baseline, view_orders brings one "<provider>_orders" entry per
        // platform, in the order of the bootstrap array, and also "manage" in the second section.
        // There is no store_toggle, as this user lacks manage_settings.
        QTest::newRow("platforms only: orders right, no settings right")
            << QStringList{"access_pos", "view_orders"}
            << QJsonObject{{"marketplace_platforms",
                            QJsonArray{QJsonObject{{"provider", "zomato"}, {"label", "Z"}},
                                       QJsonObject{{"provider", "ubereats"}, {"label", "Uber Eats"}}}}}
            << false << 1
            << QList<QStringList>{{"zomato_orders", "ubereats_orders"},
                                  {"status", "manage", "refresh"},
                                  {"appearance", "item_images"},
                                  {"pin"},
                                  {"fullscreen", "quick_pay_layout", "sounds"},
                                  {"help", "shortcuts"},
                                  {"updates", "about"},
                                  {"logout"}};
        // Turns on many conditions at once, so this row mainly fixes the order of the entries
        // within a section. With two terminals and two branches there is something to switch
        // between, hence "terminal" and "location"; the PIN brings "lock" and "auto_lock", which
        // the rows without a PIN lack.
        QTest::newRow("manager with PIN, terminals, languages, locations, all modes")
            << QStringList{"access_pos", "access_pos_captain", "access_kitchen", "manage_settings", "view_reports",
                           "view_menu", "manage_shifts"}
            << QJsonObject{{"pos_terminals", QJsonArray{QJsonObject{{"code", "T1"}, {"name", "One"}},
                                                        QJsonObject{{"code", "T2"}, {"name", "Two"}}}},
                           {"languages", QJsonObject{{"show_switcher", true}}}}
            << true << 2
            << QList<QStringList>{{"store_toggle"},
                                  {"status", "reports", "kitchen_display", "menu", "manage", "refresh"},
                                  {"appearance", "item_images", "language"},
                                  {"lock", "auto_lock", "pin", "terminal", "location", "waiter_mode", "change_mode"},
                                  {"fullscreen", "printer", "quick_pay_layout", "sounds", "customer_display",
                                   "dqr_images", "token_display", "cart_display", "qr_pairing"},
                                  {"help", "shortcuts"},
                                  {"updates", "about"},
                                  {"logout"}};
        // Expects exactly the baseline lists: a single terminal leaves nothing to choose, so
        // "terminal" must not appear. With two terminals, as in the manager row, it does.
        QTest::newRow("one terminal: no change of register")
            << QStringList{"access_pos"}
            << QJsonObject{{"pos_terminals", QJsonArray{QJsonObject{{"code", "T1"}, {"name", "One"}}}}} << false << 1
            << QList<QStringList>{{},
                                  {"status", "refresh"},
                                  {"appearance", "item_images"},
                                  {"pin"},
                                  {"fullscreen", "quick_pay_layout", "sounds"},
                                  {"help", "shortcuts"},
                                  {"updates", "about"},
                                  {"logout"}};
    }

    void sectionsFollowTheRights()
    {
        QFETCH(QStringList, permissions);
        QFETCH(QJsonObject, boot);
        QFETCH(bool, hasPin);
        QFETCH(int, branches);
        QFETCH(QList<QStringList>, expected);
        Rig rig;
        signIn(rig, permissions, boot, hasPin, branches);
        // The inputs are a plain struct filled from the controller, so a test can change single
        // fields before building. Full screen is set by hand to give every row the same value,
        // whatever from() found.
        PosMoreMenuInputs in = PosMoreMenuInputs::from(rig.controller.get());
        in.fullscreen = false;
        const QList<PosMoreMenuSection> sections = buildPosMoreMenuSections(in);
        QCOMPARE(sections.size(), 8);
        // Comparing the nested lists in one go fails on a wrong entry, a wrong order or an entry
        // that landed in the wrong section.
        QList<QStringList> got;
        for (const PosMoreMenuSection &s : sections)
            got << ids(s);
        QCOMPARE(got, expected);
    }

    void entriesCarryTheirLabelsAndStates()
    {
        Rig rig;
        // The user may manage settings but has no view_orders. So the store entry must appear,
        // while the two platforms in the bootstrap must stay out of the menu.
        signIn(rig, {"access_pos", "manage_settings"},
               QJsonObject{{"guest_ordering", QJsonObject{{"open", false}, {"offline_reason", "paused"},
                                                          {"accept_online_orders", false}}},
                           {"marketplace_platforms", QJsonArray{QJsonObject{{"provider", "swiggy"}},
                                                                QJsonObject{{"provider", "magicpin"}}}}});
        PosMoreMenuInputs in = PosMoreMenuInputs::from(rig.controller.get());
        // Overwrites fields of the snapshot, so no sales have to be queued and no device paired.
        // For example, 3 pending sales must come out as the badge "3" on "sync". Neither "sync"
        // nor "unpair" is in any row of sectionsFollowTheRights; here the pending count and the
        // device binding bring them in.
        in.pendingOfflineSales = 3;
        in.checkingForUpdates = true;
        in.fullscreen = true;
        in.hasDeviceBinding = true;
        in.versionLabel = QStringLiteral("1.4.2 (57)");
        const QList<PosMoreMenuSection> sections = buildPosMoreMenuSections(in);

        const PosMoreMenuItem *store = find(sections, "store_toggle");
        QVERIFY(store);
        // The label names what a press would do, while badge and subtitle tell the present state.
        // A paused store therefore reads "Open to guests" with "Paused" beside it.
        QCOMPARE(store->label, QStringLiteral("Open to guests"));
        QCOMPARE(store->badge.value_or(""), QStringLiteral("Paused"));
        QCOMPARE(store->subtitle.value_or(""), QStringLiteral("Paused"));
        QVERIFY(store->enabled);
        // Platforms without a right to view orders are not listed.
        QVERIFY(!find(sections, "swiggy_orders"));
        QCOMPARE(find(sections, "updates")->label, QStringLiteral("Checking for updates…"));
        // During a running check the entry stays in the list under another label but is disabled,
        // so it cannot be pressed a second time.
        QVERIFY(!find(sections, "updates")->enabled);
        QCOMPARE(find(sections, "sync")->badge.value_or(""), QStringLiteral("3"));
        QCOMPARE(find(sections, "fullscreen")->label, QStringLiteral("Exit fullscreen"));
        QCOMPARE(find(sections, "about")->subtitle.value_or(""), QStringLiteral("Version 1.4.2 (57)"));
        QVERIFY(find(sections, "unpair"));
        QCOMPARE(find(sections, "pin")->label, QStringLiteral("Set POS PIN"));
        QVERIFY(find(sections, "logout")->destructive);
        // Index 4 counts from "Store" at 0. The settings page puts its quick actions in front,
        // which moves each titled section one place further there.
        QCOMPARE(sections[4].title.value_or(""), QStringLiteral("Device"));

        // Reuses the same inputs with the guest flag turned on. The state text still comes from
        // the paused bootstrap, so the new label and icon can only follow from the flag, not from
        // the text. The first list is a separate value and is not changed by this second build.
        in.storeAcceptsGuestOrders = true;
        in.storeStateText = posStoreStateText(rig.controller->bootstrap());
        in.marketplacePlatforms = {MarketplacePlatformInfo{"swiggy", ""}, MarketplacePlatformInfo{"magicpin", ""}};
        const QList<PosMoreMenuSection> open = buildPosMoreMenuSections(in);
        QCOMPARE(find(open, "store_toggle")->label, QStringLiteral("Close to guests"));
        QCOMPARE(find(open, "store_toggle")->icon, QStringLiteral("pause"));
    }

    void storeStateText_data()
    {
        // A string literal streamed into a row is stored as a QString, which is why it fits the
        // QString column here and in the other data slots.
        QTest::addColumn<QJsonObject>("guest");
        QTest::addColumn<QString>("expected");
        QTest::newRow("open") << QJsonObject{{"open", true}} << "Open";
        // This row leaves out accept_online_orders and still expects "Closed", so a missing field
        // must not count as a store that was switched off.
        QTest::newRow("closed by hours") << QJsonObject{{"open", false}, {"offline_reason", "outside_hours"}} << "Closed";
        QTest::newRow("paused") << QJsonObject{{"open", false}, {"offline_reason", "paused"}} << "Paused";
        // No offline_reason is given here. The switched-off flag alone has to lead to "Paused",
        // the same text as for an explicit pause.
        QTest::newRow("not taking online orders")
            << QJsonObject{{"open", false}, {"accept_online_orders", false}} << "Paused";
    }

    void storeStateText()
    {
        QFETCH(QJsonObject, guest);
        QFETCH(QString, expected);
        PosBootstrap boot;
        boot.guestOrdering = PosGuestOrdering::fromJson(guest);
        QCOMPARE(posStoreStateText(boot), expected);
        // Without a bootstrap guests count as able to order.
        QCOMPARE(posStoreStateText(std::nullopt), QStringLiteral("Open"));
    }

    void settingsPageGivesOneSectionPerCategory()
    {
        Rig rig;
        // These rights fill the quick actions but do not include manage_settings, which leaves the
        // Store section empty.
        signIn(rig, {"access_pos", "view_orders", "manage_shifts"});
        // Declared after the rig, so it is destroyed first and never outlives the controller it
        // was given.
        PosMobileSettingsPageState page;
        page.setController(rig.controller.get());
        const QList<PosMoreMenuSection> sections = page.pageSections();
        // Quick actions and the seven titled sections; the sign-out group is the overview's own row.
        QCOMPARE(sections.size(), 8);
        // The quick actions sit in a section of their own at index 0. The ids with a leading
        // underscore do not occur in the menu sections tested above.
        QCOMPARE(ids(sections.first()), (QStringList{"_notifications", "_delivery", "open_shift"}));
        QCOMPARE(sections.first().items.last().label, QStringLiteral("Optional — open when ready"));
        // "Store" has no entry for this cashier and stays in its place, empty.
        QVERIFY(sections[1].items.isEmpty());
        QCOMPARE(sections[2].title.value_or(""), QStringLiteral("Register"));
        QVERIFY(!find(sections, "logout"));
        // Both lists have eight sections but not the same ones: pageSections() is the quick
        // actions plus the seven titled sections, 1 + 7, while sections() is checked here only for
        // its size.
        QCOMPARE(page.sections().size(), 8);
    }

    // A branch that takes no deliveries at the register offers no delivery
    // list; with no bootstrap loaded delivery counts as allowed, as in the header.
    void quickActionsFollowTheBranchDelivery_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QStringList>("quick");
        QTest::newRow("branch without delivery at the register") << true << QStringList{"_notifications", "open_shift"};
        QTest::newRow("no bootstrap loaded") << false << QStringList{"_notifications", "_delivery", "open_shift"};
    }

    void quickActionsFollowTheBranchDelivery()
    {
        QFETCH(bool, loaded);
        QFETCH(QStringList, quick);
        Rig rig;
        const QStringList rights{"access_pos", "view_orders", "manage_shifts"};
        // Starts from the fixture's own restaurant object so that its other fields stay as they
        // are; only "ordering" is replaced. Delivery is enabled in it, but the register's order
        // types hold just dine_in, and that alone must make allowsPosDelivery() false.
        QJsonObject restaurant = menuBootstrap(rights).value("restaurant").toObject();
        restaurant.insert("ordering", QJsonObject{{"enable_delivery", true}, {"pos_order_types", QJsonArray{"dine_in"}}});
        if (loaded) {
            signIn(rig, rights, QJsonObject{{"restaurant", restaurant}});
            QVERIFY(!rig.controller->bootstrap()->allowsPosDelivery());
        } else {
            // Signed in, but the branch's bootstrap never came.
            rig.storeServer(rig.server.url());
            // This path does by hand what a sign-in needs, and the stored session, the work mode
            // and the replies must all be in place before initialize() runs. The profile request
            // succeeds and the bootstrap request gets a 500. The two checks after it make sure the
            // row really tests a signed-in user without a bootstrap.
            rig.storeSession(rig.session(42));
            PosWorkModeStorage::write(9, PosWorkMode::register_);
            rig.answerMe(profileJson(rights));
            rig.server.setReply("GET", bootstrapPath, FakeReply::json(500, QJsonObject{{"message", "down"}}));
            posWait(rig.make(saleTimings()).initialize());
            QVERIFY(rig.controller->isSignedIn());
            QVERIFY(!rig.controller->bootstrap());
        }
        PosMobileSettingsPageState page;
        page.setController(rig.controller.get());
        QCOMPARE(ids(page.pageSections().first()), quick);
    }

    void everyKeyReachesItsOpener_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("opener");
        // Pairs a menu key with the name the recorder notes when its opener is called. The two
        // often differ: "menu" opens "admin_menu_sheet" and "manage" opens "admin_shell". A new
        // key that opens something belongs here, and also in shownOnly below if it must do nothing
        // after dispose().
        const QList<std::pair<const char *, const char *>> rows = {
            {"printer", "printer_setup"},         {"quick_pay_layout", "quick_pay_layout"},
            {"sounds", "sound_settings"},         {"customer_display", "customer_display_status"},
            {"token_display", "token_display_page"}, {"cart_display", "cart_display_page"},
            {"qr_pairing", "qr_pairing_page"},    {"updates", "update_check"},
            {"shortcuts", "shortcuts"},           {"language", "language_picker"},
            {"appearance", "appearance_picker"},  {"item_images", "catalog_layout_picker"},
            {"help", "help_page"},                {"dqr_images", "dqr_images_page"},
            {"about", "about_sheet"},             {"auto_lock", "auto_lock_picker"},
            {"open_shift", "open_shift"},         {"close_shift", "close_shift"},
            {"status", "system_status"},          {"menu", "admin_menu_sheet"},
            {"manage", "admin_shell"},
        };
        for (const auto &[key, opener] : rows)
            QTest::newRow(key) << QString::fromLatin1(key) << QString::fromLatin1(opener);
    }

    void everyKeyReachesItsOpener()
    {
        QFETCH(QString, key);
        QFETCH(QString, opener);
        ActionsRig a;
        // The rights are broad and the user has a PIN so that no key in the table is refused. With
        // fewer rights some of them open nothing, as keysForTheHostAndTheController shows for
        // "menu".
        signIn(a.rig, {"access_pos", "manage_settings", "view_printers", "access_kitchen", "view_menu",
                       "manage_shifts"}, QJsonObject{{"pos_terminals", QJsonArray()}}, true);
        PosRegisterActions &actions = a.make();
        posWait(actions.handleMoreAction(key));
        // Compares the whole list, so a key that reaches its opener twice, or a second opener as
        // well, also fails.
        QCOMPARE(a.r->names(), QStringList{opener});
        // The cart display page needs to know its branch and terminal. With the empty terminal
        // list of this sign-in only the presence of terminalCode is checked, not its value.
        if (key == u"cart_display") {
            QCOMPARE(a.r->opened.first().args.value("branchId").toLongLong(), qint64(9));
            QVERIFY(a.r->opened.first().args.contains("terminalCode"));
        }
        if (key == u"customer_display") {
            const QVariantMap props = a.r->opened.first().args;
            QCOMPARE(props.value("statusText").toString(), QStringLiteral("Not connected"));
            QCOMPARE(props.value("message").toString(),
                     QStringLiteral("No DQR-222 or DQ11 customer display is connected."));
        }
        // After the screen is gone the shown-only keys open nothing.
        a.r->opened.clear();
        // The second press comes after dispose(), with the record cleared, so only that press is
        // counted.
        actions.dispose();
        posWait(actions.handleMoreAction(key));
        const QSet<QString> shownOnly{"quick_pay_layout", "sounds", "customer_display", "token_display",
                                      "cart_display", "qr_pairing", "help", "dqr_images", "about"};
        // Checks both directions at once. For a key in the set the record must be empty; for
        // another key, such as "updates", it must not be, so such an opener still has to be
        // reached after dispose().
        QCOMPARE(a.r->opened.isEmpty(), shownOnly.contains(key));
    }

    void keysForTheHostAndTheController()
    {
        ActionsRig a;
        signIn(a.rig, {"access_pos", "view_orders", "view_reports", "manage_settings"},
               QJsonObject{{"marketplace_platforms", QJsonArray{QJsonObject{{"provider", "zomato"}}}}}, true);
        PosRegisterActions &actions = a.make();
        // These keys are answered by a signal to the host instead of an opener. The spies have to
        // exist before the first press, because a spy only counts what is emitted after it was
        // made.
        QSignalSpy reports(&actions, &PosRegisterActions::reportsRequested);
        QSignalSpy delivery(&actions, &PosRegisterActions::deliveryOrdersRequested);
        QSignalSpy notifications(&actions, &PosRegisterActions::notificationsRequested);
        QSignalSpy partner(&actions, &PosRegisterActions::partnerOrdersRequested);
        QSignalSpy pin(&actions, &PosRegisterActions::setPinRequested);

        for (const char *key : {"reports", "_delivery", "_notifications", "zomato_orders", "pin"})
            posWait(actions.handleMoreAction(QString::fromLatin1(key)));
        QCOMPARE(reports.size(), 1);
        QCOMPARE(delivery.size(), 1);
        QCOMPARE(notifications.size(), 1);
        QCOMPARE(partner.size(), 1);
        // The signal carries the provider without the suffix: "zomato_orders" arrives as "zomato".
        QCOMPARE(partner.first().first().toString(), QStringLiteral("zomato"));
        QCOMPARE(pin.size(), 1);

        // Refused, unknown and malformed keys do nothing and show nothing.
        for (const char *key : {"held_orders", "_orders", "swiggy_orders", "no_such_key", "kitchen_display", "menu"})
            posWait(actions.handleMoreAction(QString::fromLatin1(key)));
        // Several of these keys end in "_orders" without naming a platform of this bootstrap:
        // "swiggy_orders" names one that is not listed, and "_orders" has nothing before the
        // suffix. The count must stay at the 1 from the press on "zomato_orders".
        QCOMPARE(partner.size(), 1);
        QVERIFY(a.r->opened.isEmpty());
        QVERIFY(a.toasts.toasts.isEmpty());
        // The work mode is compared as well, so that a refused key cannot move the device out of
        // the register unnoticed.
        QCOMPARE(a.c().workMode(), std::optional<PosWorkMode>(PosWorkMode::register_));

        // Full screen flips and says so; unpair clears and says so; lock locks (the user has a PIN).
        posWait(actions.handleMoreAction("fullscreen"));
        // The second press has to undo the first, which shows that the action reads the present
        // state instead of always switching on.
        posWait(actions.handleMoreAction("fullscreen"));
        QCOMPARE(a.toasts.messages(), (QStringList{"Fullscreen on", "Fullscreen off"}));
        posWait(actions.handleMoreAction("unpair"));
        QCOMPARE(a.toasts.messages().last(), QStringLiteral("Device pairing cleared"));
        QVERIFY(!a.c().hasDeviceBinding());
        // Comes last because it takes the app out of its working phase, which the presses before
        // it rely on.
        posWait(actions.handleMoreAction("lock"));
        QCOMPARE(a.c().phase(), PosAppPhase::locked);
    }

    void controllerKeysChangeTheRegister_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("phase");
        // The expected phase is held as its name and compared with phaseName(), so the column can
        // be a plain QString.
        QTest::newRow("terminal") << "terminal" << "terminalPicker";
        QTest::newRow("change_mode") << "change_mode" << "modePicker";
        QTest::newRow("location") << "location" << "contextPicker";
    }

    void controllerKeysChangeTheRegister()
    {
        QFETCH(QString, key);
        QFETCH(QString, phase);
        ActionsRig a;
        // Gives each of the three keys a real choice: two terminals, two branches, and a second
        // work mode through access_pos_captain.
        signIn(a.rig, {"access_pos", "access_pos_captain"},
               QJsonObject{{"pos_terminals", QJsonArray{QJsonObject{{"code", "T1"}, {"name", "One"}},
                                                        QJsonObject{{"code", "T2"}, {"name", "Two"}}}}},
               false, 2);
        PosRegisterActions &actions = a.make();
        posWait(actions.handle(key));
        QCOMPARE(a.c().phaseName(), phase);
        // Prints the error toasts on failure, since the reason for a refused change would
        // otherwise not show in the test log.
        QVERIFY2(a.toasts.errors().isEmpty(), qPrintable(a.toasts.errors().join('\n')));
    }

    void signOutAndWaiterModeAskFirst()
    {
        ActionsRig a;
        signIn(a.rig, {"access_pos", "access_pos_captain"}, {}, true);
        PosRegisterActions &actions = a.make();

        // The recorder declines a confirmation until confirmAnswer is set to true further down.
        // This first press must therefore ask and then leave the user signed in.
        posWait(actions.handleMoreAction("logout"));
        QCOMPARE(a.r->confirms.size(), 1);
        QCOMPARE(a.r->confirms.first().title, QStringLiteral("Sign out?"));
        QCOMPARE(a.r->confirms.first().message,
                 QStringLiteral("You will need your email and password, or POS PIN, to sign in again."));
        QVERIFY(a.r->confirms.first().destructive);
        QVERIFY(a.c().isSignedIn());

        // Declined like the sign-out, so the register mode must stay. The confirmations pile up in
        // the record, which is why last() is read here.
        posWait(actions.handleMoreAction("waiter_mode"));
        QCOMPARE(a.r->confirms.last().message, QStringLiteral("Switch this device to Waiter / Captain mode?"));
        QCOMPARE(a.r->confirms.last().confirmLabel.value_or(""), QStringLiteral("Continue"));
        QCOMPARE(a.c().workMode(), std::optional<PosWorkMode>(PosWorkMode::register_));

        // From here on confirmations are accepted. The mode is switched before signing out because
        // a signed-out register refuses the keys.
        a.r->confirmAnswer = true;
        posWait(actions.handleMoreAction("waiter_mode"));
        QCOMPARE(a.c().workMode(), std::optional<PosWorkMode>(PosWorkMode::waiter));
        posWait(actions.handleMoreAction("logout"));
        QVERIFY(!a.c().isSignedIn());
        QCOMPARE(a.c().phase(), PosAppPhase::login);
        // Counts all sign-out requests of the test, so the 1 also proves that the declined press
        // sent nothing to the server.
        QCOMPARE(a.rig.requestsTo("POST", logoutPath), 1);
        // Signed out, every key is refused.
        a.r->opened.clear();
        posWait(actions.handleMoreAction("about"));
        QVERIFY(a.r->opened.isEmpty());
    }

    void syncGivesItsThreeToasts()
    {
        ActionsRig a;
        signIn(a.rig, {"access_pos"});
        PosRegisterActions &actions = a.make();
        // With an empty queue the press must still answer with a plain message, not with an error
        // or with silence.
        posWait(actions.handleMoreAction("sync"));
        QCOMPARE(a.toasts.messages(), QStringList{"No pending offline orders"});

        // Two cash sales queued in the SQLite file while the server is gone.
        const quint16 port = a.rig.server.port();
        a.rig.server.close();
        held_port::hold(port);
        for (int i = 0; i < 2; ++i) {
            a.c().addToCart(menuLine(a.c(), 13));
            posWait(a.c().submitOrder(true, "cash", 10.0));
        }
        // Queueing a sale can start a sync of its own. Waiting until none is running keeps that
        // run from mixing with the count and with the press below. QTRY_VERIFY lets the event loop
        // work while it waits.
        QTRY_VERIFY(!a.rig.sync->isSyncing());
        QCOMPARE(a.c().pendingOrderCount(), qint64(2));
        a.toasts.toasts.clear();
        posWait(actions.handleMoreAction("sync"));
        // Sales left in the queue make this an error toast, and its number is what remains
        // afterwards: two queued, none sent, so 2.
        QCOMPARE(a.toasts.errors(), QStringList{"Synced with 2 still pending"});

        // Back online the register sends the queue by itself; a busy server keeps
        // the two sales pending for the Sync press to send.
        held_port::release(port);
        QVERIFY(a.rig.server.listen(port));
        // The busy reply has to be set before goOnline(), because the automatic run would
        // otherwise meet whatever reply was there before and the press would not have two known
        // sales to send.
        a.rig.server.setReply("POST", ordersPath, FakeReply::json(503, QJsonObject{{"message", "busy"}}));
        a.rig.goOnline();
        QTRY_VERIFY(!a.rig.sync->isSyncing());
        QCOMPARE(a.c().pendingOrderCount(), qint64(2));
        // Replaces the 503 on the same path with a server that accepts orders. This press must
        // take the queue from 2 to 0.
        a.rig.server.serveIdempotentOrders(ordersPath);
        a.toasts.toasts.clear();
        posWait(actions.handleMoreAction("sync"));
        QCOMPARE(a.c().pendingOrderCount(), qint64(0));
        QCOMPARE(a.toasts.messages(), QStringList{"Sync completed"});
        QVERIFY(a.toasts.errors().isEmpty());

        // A sale the server refuses stays, and the press says why.
        a.rig.goOffline();
        a.c().addToCart(menuLine(a.c(), 13));
        posWait(a.c().submitOrder(true, "cash", 10.0));
        a.rig.server.setReply("POST", ordersPath,
                              FakeReply::json(422, QJsonObject{{"message", "Naan is not available right now."}}));
        a.rig.goOnline();
        QTRY_VERIFY(!a.rig.sync->isSyncing());
        a.toasts.toasts.clear();
        posWait(actions.handleMoreAction("sync"));
        QCOMPARE(a.toasts.errors(), QStringList{"Synced with 1 still pending\nNaan is not available right now."});
    }

    void guestStoreBothWaysAndItsFailure()
    {
        ActionsRig a;
        // Starts with an open store. The key is the same in both directions, so the state decides
        // what a press does: the first one closes, the second one opens.
        signIn(a.rig, {"access_pos", "manage_settings"},
               QJsonObject{{"guest_ordering", QJsonObject{{"open", true}, {"accept_online_orders", true}}}});
        PosRegisterActions &actions = a.make();
        a.r->confirmAnswer = true;

        // The reply holds the flag and the full guest_ordering object. After the press the
        // bootstrap in the controller must show the new state without being loaded again by the
        // test.
        const QJsonObject closed{{"accept_online_orders", false},
                                 {"guest_ordering", QJsonObject{{"open", false}, {"accept_online_orders", false}}}};
        a.rig.server.setReply("PATCH", guestOrderingPath, FakeReply::json(200, wrapped(closed)));
        posWait(actions.handleMoreAction("store_toggle"));
        QCOMPARE(a.r->confirms.last().title, QStringLiteral("Close store to guests?"));
        QCOMPARE(a.r->confirms.last().confirmLabel.value_or(""), QStringLiteral("Close to guests"));
        // Closing is marked as destructive and opening is not, as the second half checks.
        QVERIFY(a.r->confirms.last().destructive);
        QCOMPARE(a.rig.server.requestsTo("PATCH", guestOrderingPath).last().jsonBody().value("accept_online_orders"),
                 QJsonValue(false));
        QVERIFY(!a.c().bootstrap()->guestOrdering.acceptOnlineOrders);

        const QJsonObject open{{"accept_online_orders", true},
                               {"guest_ordering", QJsonObject{{"open", true}, {"accept_online_orders", true}}}};
        // The reply for closing would still answer the next PATCH, so it is replaced before the
        // second press.
        a.rig.server.setReply("PATCH", guestOrderingPath, FakeReply::json(200, wrapped(open)));
        posWait(actions.handleMoreAction("store_toggle"));
        QCOMPARE(a.r->confirms.last().title, QStringLiteral("Open store to guests?"));
        QVERIFY(!a.r->confirms.last().destructive);
        QCOMPARE(a.rig.server.requestsTo("PATCH", guestOrderingPath).last().jsonBody().value("accept_online_orders"),
                 QJsonValue(true));
        QVERIFY(a.toasts.errors().isEmpty());

        // Refused by the server: the store stays as it was, the error is a toast.
        a.rig.server.setReply("PATCH", guestOrderingPath, FakeReply::json(403, QJsonObject{{"message", "Not allowed"}}));
        // The store is open at this point, so the press tries to close it. After the 403
        // acceptOnlineOrders must still be true, which means the local state may not change ahead
        // of the server's answer and stay changed.
        posWait(actions.handleMoreAction("store_toggle"));
        QCOMPARE(a.toasts.errors().size(), 1);
        QVERIFY(a.toasts.errors().first().contains("Not allowed"));
        QVERIFY(a.c().bootstrap()->guestOrdering.acceptOnlineOrders);

        // A cancelled confirmation sends nothing.
        a.r->confirmAnswer = false;
        // Taken just before the press, so the check does not depend on how many requests the
        // earlier steps made.
        const int patches = a.rig.requestsTo("PATCH", guestOrderingPath);
        posWait(actions.handleMoreAction("store_toggle"));
        QCOMPARE(a.rig.requestsTo("PATCH", guestOrderingPath), patches);
    }

    void refreshMenuToastsItsOutcome()
    {
        ActionsRig a;
        signIn(a.rig, {"access_pos"});
        PosRegisterActions &actions = a.make();
        posWait(actions.handleMoreAction("refresh"));
        QCOMPARE(a.toasts.messages(), QStringList{"Menu refreshed"});
        // A refusal (a cached menu covers plain server failures).
        a.rig.server.setReply("GET", bootstrapPath, FakeReply::json(403, QJsonObject{{"message", "Not for you"}}));
        posWait(actions.handleMoreAction("refresh"));
        QCOMPARE(a.toasts.errors().size(), 1);

        // The handheld tab refreshes quietly; its dispatch entry shows the failure instead of losing it.
        a.toasts.toasts.clear();
        // Silences the success message only. The failure under the 403 still in force must give a
        // toast, while the successful refresh afterwards must give none.
        actions.setRefreshToast(false);
        posWait(actions.handle("refresh"));
        QCOMPARE(a.toasts.errors().size(), 1);
        // Puts a good bootstrap in place of the 403, so that the last refresh succeeds and its
        // silence means success without a message.
        a.rig.answerBootstrap(menuBootstrap({"access_pos"}));
        a.toasts.toasts.clear();
        posWait(actions.handle("refresh"));
        QVERIFY(a.toasts.toasts.isEmpty());
    }

    void failuresOfTheDispatcherBecomeToasts()
    {
        ActionsRig a;
        signIn(a.rig, {"access_pos"});
        PosRegisterActions &actions = a.make();
        // Takes the usual recording openers and replaces just one of them. The changed set is a
        // local value, so it has to be handed back through setOpeners() before the press.
        PosRegisterOpeners openers = recording(a.r);
        openers.open = [](QString, QVariantMap) -> QCoro::Task<void> {
            throw PosStateError(QStringLiteral("The sound card caught fire"));
            // Never reached, but it makes the lambda a coroutine. Without it the exception would
            // leave the call itself; with it the task stores the exception and throws it where it
            // is awaited, as a real opener would.
            co_return;
        };
        actions.setOpeners(openers);
        // The error must end up as a toast and not come out of the awaited task; an exception here
        // would escape the test.
        posWait(actions.handle("sounds"));
        QCOMPARE(a.toasts.errors().size(), 1);
        QVERIFY(a.toasts.errors().first().contains("The sound card caught fire"));
        // dispatch() gives nothing to wait on, so the second toast is polled for. The count goes
        // from 1 to 2 because the first toast was not cleared.
        actions.dispatch("sounds");
        QTRY_COMPARE(a.toasts.errors().size(), 2);
    }

    void reportPrintingUsesTodayAndFailsLoudly()
    {
        ActionsRig a;
        signIn(a.rig, {"access_pos", "view_reports"});
        PosRegisterActions &actions = a.make();
        // The recorder supplies the date, so the result does not depend on the day the test runs.
        // A report covers one day: the start and the end are both 2025-03-07.
        a.r->today = QDate(2025, 3, 7);
        posWait(actions.printThermalReport("sales_summary"));
        QCOMPARE(a.r->reports, QStringList{"2025-03-07 2025-03-07 sales_summary"});
        QCOMPARE(a.toasts.messages(), QStringList{"Report sent to printer"});

        a.r->reportFailure = std::make_exception_ptr(PosStateError(QStringLiteral("Report has no printable content.")));
        bool failed = false;
        // Unlike a key press, this call both shows the toast and passes the exception on, so the
        // caller can tell that nothing was printed. A test for one without the other would miss
        // half of that.
        try {
            posWait(actions.printThermalReport("items"));
        } catch (const PosStateError &) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(a.toasts.errors(), QStringList{"Report has no printable content."});

        posWait(a.c().logout());
        a.toasts.toasts.clear();
        failed = false;
        try {
            posWait(actions.printThermalReport("items"));
        } catch (const PosStateError &error) {
            // The printer failure set above is still in force. Checking the text proves that the
            // missing sign-in stopped the call, and not the printer.
            failed = QString::fromUtf8(error.what()).contains("Not signed in");
        }
        QVERIFY(failed);
        QCOMPARE(a.toasts.errors(), QStringList{"Not signed in"});
    }

    void thisBuildsPrinterRefusesReports()
    {
        ActionsRig a;
        signIn(a.rig, {"access_pos", "view_reports"});
        // Built directly instead of through a.make(), so no recorder stands in for the printing.
        // The error count below shows that its toasts still arrive in a.toasts through the
        // controller.
        PosRegisterActions actions; // the standard neighbours
        actions.setController(&a.c());
        bool failed = false;
        try {
            // Any exception type will do here; what matters is that the call fails, shows one
            // error and does not claim that the report was sent.
            posWait(actions.printThermalReport("sales_summary"));
        } catch (const std::exception &) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(a.toasts.errors().size(), 1);
        QVERIFY(!a.toasts.messages().contains("Report sent to printer"));
    }

    void customerDisplayDialog_data()
    {
        // The first five columns describe what the query answers, the last three what the dialog
        // must show. A text in "error" makes the query fail instead of answering.
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("statusText");
        QTest::addColumn<QString>("shownMessage");
        QTest::addColumn<QString>("shownDevice");
        // The device is shown in capitals: "dq11+dqr222" becomes "DQ11+DQR222". The port and the
        // message pass through as they are.
        QTest::newRow("both") << true << "dq11+dqr222" << "COM3, COM4" << "DQ11 and DQR-222 connected." << ""
                              << "Connected" << "DQ11 and DQR-222 connected." << "DQ11+DQR222";
        QTest::newRow("none") << false << "" << "" << "No DQR-222 or DQ11 customer display is connected." << ""
                              << "Not connected" << "No DQR-222 or DQ11 customer display is connected." << "";
        // An answer without a message needs a text of its own, which differs from the one the
        // query gives when it finds no display.
        QTest::newRow("empty answer") << false << "" << "" << "" << ""
                                      << "Not connected" << "No USB customer display is connected." << "";
        QTest::newRow("failed query") << false << "" << "" << "" << "USB stack busy"
                                      << "Not connected" << "USB stack busy" << "";
    }

    void customerDisplayDialog()
    {
        QFETCH(bool, connected);
        QFETCH(QString, device);
        QFETCH(QString, port);
        QFETCH(QString, message);
        QFETCH(QString, error);
        QFETCH(QString, statusText);
        QFETCH(QString, shownMessage);
        QFETCH(QString, shownDevice);
        ActionsRig a;
        signIn(a.rig, {"access_pos"});
        PosRegisterActions &actions = a.make();
        if (error.isEmpty()) {
            CustomerDisplayStatus status;
            status.connected = connected;
            // Device and port are set only when the row has a value. An empty column thus tests an
            // absent value, not an empty string.
            if (!device.isEmpty())
                status.device = device;
            if (!port.isEmpty())
                status.port = port;
            status.message = message;
            a.r->status = status;
        } else {
            a.r->statusFailure = std::make_exception_ptr(PosStateError(error));
        }
        posWait(actions.showCustomerDisplayStatusDialog());
        QCOMPARE(a.r->names(), QStringList{"customer_display_status"});
        const QVariantMap props = a.r->opened.first().args;
        QCOMPARE(props.value("connected").toBool(), connected);
        QCOMPARE(props.value("statusText").toString(), statusText);
        // Looks for the text inside the message, because a failure may be shown with more words
        // around it. The whole message is printed when the check fails.
        QVERIFY2(props.value("message").toString().contains(shownMessage), qPrintable(props.value("message").toString()));
        // A missing property turns into an empty string here, so the rows without a port pass
        // whether it is left out or empty.
        QCOMPARE(props.value("port").toString(), port);
        QCOMPARE(props.value("device").toString(), shownDevice);
    }

    void settingsPanelSendsNotificationsToTheHost()
    {
        ActionsRig a;
        signIn(a.rig, {"access_pos"});
        PosRegisterActions &actions = a.make();
        QSignalSpy notifications(&actions, &PosRegisterActions::notificationsRequested);
        // The signal is emitted before the call returns, so it can be counted at once. "about"
        // goes through the asynchronous dispatcher, and its opener has to be waited for.
        actions.settingsPanelAction("_notifications");
        QCOMPARE(notifications.size(), 1);
        actions.settingsPanelAction("about");
        QTRY_COMPARE(a.r->names(), QStringList{"about_sheet"});
    }
};

QTEST_MAIN(TestRegisterMoreMenu)
#include "tst_register_more_menu.moc"
