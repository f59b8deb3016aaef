/*
 * Runs a PosController against a scripted server and checks how it loads the bootstrap, keeps a
 * copy for offline starts, and renews it through polls, manual checks and shift calls. Most tests
 * build a JSON reply with the helpers at the top, start a signed-in controller through
 * startWith(), swap the scripted replies, and then compare the controller's state with the
 * requests the server counted. The Rig holds the server, the stored session and the controller, so
 * a test can drop the controller and start another on the same stored state. Replies have to be
 * set before the call that fetches them. Timings decide whether the revision poll takes part in a
 * test or stays out of it.
 */
#include "pos_controller_fixture.h"

#include "config/pos_app_info.h"
#include "utils/pos_errors.h"

using namespace ctl_fixture;

namespace {

// Replies are scripted and requests counted by method and path, so these must equal the paths the
// controller calls, character for character.
const QByteArray shiftOpenPath = "/api/v1/pos/shift/open";
const QByteArray shiftClosePath = "/api/v1/pos/shift/close";
const QByteArray guestOrderingPath = "/api/v1/pos/admin/guest-ordering";

// The one permission given to both the profile and the plain bootstraps; richBootstrap() brings
// its own longer list.
const QStringList registerKeys{"access_pos"};

// One menu item with awkward values on purpose: the item's price is a string while its variants
// use numbers, the barcode has spaces around it, the second variant has no barcode, and
// max_selections is null. An item that is available but not orderable shows whether the two flags
// are kept apart.
QJsonObject item(int id, const QString &name, bool withSku)
{
    QJsonObject json{
        {"id", id},
        {"name", name},
        {"price", "12.50"},
        {"description", "Slow cooked"},
        {"image_url", "/media/items/1.png"},
        {"item_type", "veg"},
        {"barcode", " 8901 "},
        {"is_available", true},
        {"is_orderable", false},
        {"order_type_surcharges", QJsonObject{{"delivery", 1.5}}},
        {"translations", QJsonObject{{"hi", QJsonObject{{"name", "दाल"}}}}},
        {"schedule", QJsonObject{{"mode", "scheduled"}, {"is_live_now", false}, {"hidden_reason", "schedule"}}},
        {"variants", QJsonArray{QJsonObject{{"id", 7}, {"name", "Large"}, {"price", 15}, {"barcode", "V-7"}},
                                QJsonObject{{"id", 8}, {"name", "Small"}, {"price", 9.25}}}},
        {"modifiers",
         QJsonArray{QJsonObject{
             {"id", 3},
             {"name", "Spice"},
             {"is_required", true},
             {"min_selections", 1},
             {"max_selections", QJsonValue()},
             {"options", QJsonArray{QJsonObject{{"id", 31}, {"name", "Hot"}, {"price_adjustment", 0.75}}}},
         }}},
    };
    // Without a SKU the key is left out, not sent as null, so the cache test can check that the
    // row leaves it out as well.
    if (withSku)
        json.insert("sku", "SKU-1");
    return json;
}

// A bootstrap that uses every field the cache keeps and several it drops.
QJsonObject richBootstrap(bool withShift, bool namedOpener = false)
{
    // The values are chosen to be told apart from defaults where the cache test needs it, such as
    // a blocked register, a 120 second QR timeout and hidden popular items. The order types hold
    // "takeaway" next to an enable_pickup switch, which lets the test see both the raw and the
    // derived list in the row.
    QJsonObject boot{
        {"restaurant",
         QJsonObject{
             {"id", 3},
             {"name", "Spice Route"},
             {"logo_url", "/media/logo.png"},
             {"print_logo_url", "/media/print.png"},
             {"tax_id", "GST-1"},
             {"primary_color", "#aa3300"},
             {"default_currency", "INR"},
             {"tax_settings",
              QJsonObject{{"prices_include_tax", false},
                          {"tax_rate", 5},
                          {"taxes", QJsonArray{QJsonObject{{"name", "CGST"}, {"rate", 2.5}, {"included", false}}}}}},
             {"service_charge", QJsonObject{{"enabled", true}, {"rate", 10}, {"label", "Service"}, {"taxable", true}}},
             {"order_type_charges", QJsonObject{{"delivery", QJsonArray{QJsonObject{{"label", "Packing"}, {"amount", 2}}}}}},
             {"order_type_surcharge_settings", QJsonObject{{"pickup", QJsonObject{{"enabled", true}}}}},
             {"ordering", QJsonObject{{"enable_pickup", true},
                                      {"enable_delivery", false},
                                      {"enable_dine_in", true},
                                      {"pos_order_types", QJsonArray{"dine_in", "takeaway"}}}},
             {"tips", QJsonObject{{"enabled", false}, {"presets", QJsonArray{5, 12.5}}}},
         }},
        {"branch", QJsonObject{{"id", 9}, {"name", "Old Town"}, {"address", "1 Market Road"}}},
        {"categories", QJsonArray{QJsonObject{{"id", 1},
                                              {"name", "Curries"},
                                              {"image_url", QJsonValue()},
                                              {"translations", QJsonObject{{"hi", QJsonObject{{"name", "करी"}}}}},
                                              {"menu_items", QJsonArray{item(11, "Dal", true), item(12, "Rice", false)}}}}},
        {"popular_items", QJsonArray{item(12, "Rice", false)}},
        {"show_popular_items", false},
        {"require_shift_for_pos", true},
        {"pos_blocked", true},
        {"pos_terminals", QJsonArray{QJsonObject{{"id", 4}, {"code", "t1"}, {"name", "Front"}, {"sync_token", "s-1"}}}},
        {"sync", QJsonObject{{"menu_revision", "m1"}, {"bootstrap_revision", "b1"}}},
        {"receipt_settings", QJsonObject{{"paper", 58}, {"show_logo", false}}},
        {"pos_receipt_print_mode", "counter"},
        {"payment_gateways", QJsonArray{QJsonObject{{"slug", "upi"}, {"label", "UPI"}, {"type", "static_qr"}}}},
        {"payment_qr_timeout_seconds", 120},
        {"platform", QJsonObject{{"name", "Brand"}, {"admin_logo_url", "/b.png"}, {"logo_width", 80}}},
        {"permissions", QJsonArray{"access_pos", "view_orders"}},
        {"languages",
         QJsonObject{{"show_switcher", true},
                     {"supported", QJsonArray{QJsonObject{{"code", "hi"}, {"name", "Hindi"}, {"is_rtl", false}}}},
                     {"catalogs", QJsonObject{{"hi", QJsonObject{{"commonCancel", "रद्द"}}}}}}},
        {"admin_capabilities", QJsonObject{{"can_manage_settings", true}, {"can_access_admin", true}}},
        {"guest_ordering", QJsonObject{{"open", false}, {"offline_reason", "paused"}}},
        {"marketplace_platforms", QJsonArray{QJsonObject{{"provider", "zomato"}}}},
        {"app_update", QJsonObject{{"latest_version", "99.0.0"}, {"status", "optional"}}},
    };
    if (withShift) {
        // The opener is left out unless a name is asked for. That gives the cache test a shift
        // whose opened_by the server never sent.
        QJsonObject shift{{"id", 55}, {"opening_float", 150}, {"opened_at", "2024-05-01T09:00:00Z"}};
        if (namedOpener)
            shift.insert("opened_by", QJsonObject{{"name", "Ravi"}});
        boot.insert("current_shift", shift);
    }
    return boot;
}

// Compares an item read back from the cached row with the one parsed from the server. A failing
// QCOMPARE leaves only this helper: the test is marked as failed, but the calling function carries
// on with its next statement.
void compareItems(const MenuItem &cached, const MenuItem &live)
{
    QCOMPARE(cached.id, live.id);
    QCOMPARE(cached.name, live.name);
    QCOMPARE(cached.price, live.price);
    QCOMPARE(cached.description, live.description);
    QCOMPARE(cached.imageUrl, live.imageUrl);
    QCOMPARE(cached.itemType, live.itemType);
    QCOMPARE(cached.barcode, live.barcode);
    QCOMPARE(cached.sku, live.sku);
    QCOMPARE(cached.orderTypeSurcharges, live.orderTypeSurcharges);
    QCOMPARE(cached.isAvailable, live.isAvailable);
    QCOMPARE(cached.isOrderable, live.isOrderable);
    QCOMPARE(cached.isLiveNow, live.isLiveNow);
    QCOMPARE(cached.scheduleMode, live.scheduleMode);
    QCOMPARE(cached.scheduleHiddenReason, live.scheduleHiddenReason);
    // Kept, so that a register started offline shows the chosen language.
    QCOMPARE(cached.translations, live.translations);
    // The sizes must match before the loop, which runs over the live list and indexes the cached
    // one with the same i.
    QCOMPARE(cached.variants.size(), live.variants.size());
    for (qsizetype i = 0; i < live.variants.size(); ++i) {
        QCOMPARE(cached.variants[i].id, live.variants[i].id);
        QCOMPARE(cached.variants[i].name, live.variants[i].name);
        QCOMPARE(cached.variants[i].price, live.variants[i].price);
        QCOMPARE(cached.variants[i].barcode, live.variants[i].barcode);
    }
    QCOMPARE(cached.modifiers.size(), live.modifiers.size());
    for (qsizetype i = 0; i < live.modifiers.size(); ++i) {
        const MenuModifier &a = cached.modifiers[i];
        const MenuModifier &b = live.modifiers[i];
        QCOMPARE(a.id, b.id);
        QCOMPARE(a.name, b.name);
        QCOMPARE(a.isRequired, b.isRequired);
        QCOMPARE(a.minSelections, b.minSelections);
        QCOMPARE(a.maxSelections, b.maxSelections);
        QCOMPARE(a.options.size(), b.options.size());
        // first() needs a non-empty list, and equal sizes alone would not ensure that. It holds
        // because the modifier built by item() has one option.
        QCOMPARE(a.options.first().name, b.options.first().name);
        QCOMPARE(a.options.first().priceAdjustment, b.options.first().priceAdjustment);
    }
}

// The revisions are QJsonValue and not QString so that a test can send null as well as an empty
// string. An empty update leaves app_update out of the reply altogether, which is how "no notice"
// is expressed.
QJsonObject syncReply(const QJsonValue &menuRevision, const QJsonValue &bootstrapRevision,
                      const QJsonObject &update = {})
{
    QJsonObject data{{"sync", QJsonObject{{"menu_revision", menuRevision}, {"bootstrap_revision", bootstrapRevision}}}};
    if (!update.isEmpty())
        data.insert("app_update", update);
    return wrapped(data);
}

// A plain bootstrap with known revisions. Paired with a syncReply() holding the same two strings
// it means "nothing changed"; a different string in either place makes a change for the poll to
// find.
QJsonObject bootstrapWithRevisions(const QString &menu, const QString &boot, const QString &name = "Spice Route")
{
    QJsonObject json = bootstrapJson(registerKeys, name);
    json.insert("sync", QJsonObject{{"menu_revision", menu}, {"bootstrap_revision", boot}});
    return json;
}

// Sets the order types offered and the delivery switch separately, so a test can list delivery
// while it is switched off.
QJsonObject bootstrapWithOrderTypes(const QStringList &types, bool deliveryOn, const QString &name = "Spice Route")
{
    QJsonObject json = bootstrapJson(registerKeys, name);
    // toObject() returns a copy, so the changed restaurant has to be inserted again below or the
    // edit would be lost.
    QJsonObject restaurant = json["restaurant"].toObject();
    restaurant.insert("ordering", QJsonObject{{"enable_delivery", deliveryOn},
                                              {"pos_order_types", QJsonArray::fromStringList(types)}});
    json.insert("restaurant", restaurant);
    return json;
}

// An hour between polls means no background round falls within a test. Request counts,
// announcements and the cached row then come only from the calls the test makes itself.
PosControllerTimings slowPoll()
{
    PosControllerTimings timings = fastTimings();
    timings.revisionPoll = std::chrono::hours(1);
    return timings;
}

// Signed in and ready with the given bootstrap.
PosController &startWith(Rig &rig, const QJsonObject &bootstrap, const PosControllerTimings &timings = fastTimings())
{
    // Server, session and replies are all in place before the controller is made and initialized,
    // because initialize() works from them. The returned reference points at the controller the
    // rig owns and is dead once rig.controller is reset.
    rig.storeServer(rig.server.url());
    rig.storeSession(rig.session(42, true));
    rig.answerMe(profileJson(registerKeys, true));
    rig.answerBootstrap(bootstrap);
    PosController &controller = rig.make(timings);
    posWait(controller.initialize());
    return controller;
}

} // namespace

// Makes the enum usable as a test data column. The macro specializes a Qt template, so it has to
// stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(PosUpdateCheckResult)

class TestPosControllerBootstrap : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the first test. The update tests depend on 1.0.0 being
    // installed: a minimum of 1.5.0 is above it and forces an update, and the notice must report
    // it as the current version.
    void initTestCase() { PosAppInfo::setInstalled(QStringLiteral("1.0.0"), QStringLiteral("1")); }

    // ------------------------------------------------------------ cache

    void cacheRoundTrip_data()
    {
        QTest::addColumn<bool>("withShift");
        QTest::addColumn<bool>("namedOpener");
        // The unnamed case sends no opened_by at all; the named one sends an object with a name.
        // The two must end up differently in the row.
        QTest::newRow("shift opened by an unnamed user") << true << false;
        QTest::newRow("shift opened by a named user") << true << true;
        QTest::newRow("no shift open") << false << false;
    }

    // Loads the rich bootstrap from the server, reads the row that load wrote, and parses it
    // again. The raw JSON is checked first, for keys that parsing would hide, then the parsed copy
    // is compared with the live one.
    void cacheRoundTrip()
    {
        QFETCH(bool, withShift);
        QFETCH(bool, namedOpener);

        Rig rig;
        PosController &controller = startWith(rig, richBootstrap(withShift, namedOpener), slowPoll());
        QCOMPARE(controller.phase(), PosAppPhase::ready);
        // A copy, so the comparison does not depend on what the controller holds later.
        const PosBootstrap live = *controller.bootstrap();

        // The row is looked up by branch; 9 is the branch id in richBootstrap(). The check after
        // it ends the test if there is no row, before row is dereferenced.
        const std::optional<CachedBootstrap> row = posWait(BootstrapCache::load(9));
        QVERIFY(row.has_value());
        QCOMPARE(row->menuRevision, std::optional<QString>("m1"));
        QCOMPARE(row->bootstrapRevision, std::optional<QString>("b1"));
        const QJsonObject &data = row->data;

        // The row names its server and staff member, so no one else starts from it.
        QVERIFY(PosController::cacheBelongsTo(data, rig.session(42)));
        // Same server but user 77 instead of 42: a differing user alone must be enough to refuse
        // the row.
        QVERIFY(!PosController::cacheBelongsTo(data, rig.session(77)));

        QCOMPARE(data.contains("current_shift"), withShift);
        if (withShift) {
            const QJsonValue openedBy = data["current_shift"].toObject().value("opened_by");
            QVERIFY(data["current_shift"].toObject().contains("opened_by"));
            // isNull() is true for an explicit null and false for a missing key. So for an unnamed
            // opener the row must hold opened_by as null, although the server sent no such key.
            QCOMPARE(openedBy.isNull(), !namedOpener);
        }
        const QJsonObject ordering = data["restaurant"].toObject()["ordering"].toObject();
        // The row keeps the server's list as it came, with "takeaway", and beside it a derived
        // list that says "pickup". Both are checked because they use different words for the same
        // choice.
        QCOMPARE(ordering["pos_order_types"].toArray(), (QJsonArray{"dine_in", "takeaway"}));
        QCOMPARE(ordering["allowed_order_types"].toArray(), (QJsonArray{"dine_in", "pickup"}));
        const QJsonArray items = data["categories"].toArray().first().toObject()["menu_items"].toArray();
        // The first item was built with a SKU and the second without; a row that wrote null for
        // the second would fail here.
        QVERIFY(items[0].toObject().contains("sku"));
        QVERIFY(!items[1].toObject().contains("sku"));
        // The server did send admin capabilities, so their absence shows that the row drops them
        // on purpose and not for want of data.
        QVERIFY(!data.contains("admin_capabilities"));

        // The row has to be readable by the bootstrap parser itself, so a key written under
        // another name or in another shape shows up as a difference below.
        const PosBootstrap cached = PosBootstrap::fromJson(data);

        // Kept.
        QCOMPARE(cached.restaurant.id, live.restaurant.id);
        QCOMPARE(cached.restaurant.name, live.restaurant.name);
        QCOMPARE(cached.restaurant.logoUrl, live.restaurant.logoUrl);
        QCOMPARE(cached.restaurant.primaryColor, live.restaurant.primaryColor);
        QCOMPARE(cached.restaurant.defaultCurrency, QStringLiteral("INR"));
        QCOMPARE(cached.restaurant.taxSettings.pricesIncludeTax, live.restaurant.taxSettings.pricesIncludeTax);
        QCOMPARE(cached.restaurant.taxSettings.taxRate, live.restaurant.taxSettings.taxRate);
        // The size comes before first(), since a failed comparison ends the test here and an empty
        // list is never touched.
        QCOMPARE(cached.restaurant.taxSettings.taxes.size(), 1);
        QCOMPARE(cached.restaurant.taxSettings.taxes.first().name, QStringLiteral("CGST"));
        QCOMPARE(cached.restaurant.taxSettings.taxes.first().included, false);
        QCOMPARE(cached.restaurant.serviceCharge.enabled, true);
        QCOMPARE(cached.restaurant.serviceCharge.rate, 10.0);
        QCOMPARE(cached.restaurant.serviceCharge.label, QStringLiteral("Service"));
        QCOMPARE(cached.restaurant.serviceCharge.taxable, true);
        QCOMPARE(cached.restaurant.orderTypeCharges, live.restaurant.orderTypeCharges);
        QCOMPARE(cached.restaurant.orderTypeSurchargeSettings, live.restaurant.orderTypeSurchargeSettings);
        QCOMPARE(cached.restaurant.ordering.posOrderTypes, live.restaurant.ordering.posOrderTypes);
        QCOMPARE(cached.restaurant.ordering.enableDelivery, false);
        QCOMPARE(cached.restaurant.tips.enabled, false);
        QCOMPARE(cached.restaurant.tips.presets, live.restaurant.tips.presets);
        QCOMPARE(cached.branch, live.branch);
        QCOMPARE(cached.branch.address, std::optional<QString>("1 Market Road"));
        QCOMPARE(cached.categories.size(), 1);
        QCOMPARE(cached.categories.first().name, QStringLiteral("Curries"));
        // The category was sent with a null image_url, which has to come back as no value and not
        // as an empty string.
        QCOMPARE(cached.categories.first().imageUrl, std::nullopt);
        QCOMPARE(cached.categories.first().translations, live.categories.first().translations);
        // Reads the name through the lookup the screens would use, not just the stored
        // translations, so the row must keep both the language code and the text in a form that
        // still resolves.
        QCOMPARE(cached.categories.first().localizedName(QStringLiteral("hi")), QStringLiteral("करी"));
        QCOMPARE(cached.categories.first().items.first().localizedName(QStringLiteral("hi")), QStringLiteral("दाल"));
        QCOMPARE(cached.categories.first().items.size(), 2);
        // Both items are compared because they differ: index 0 has a SKU and index 1 has none. The
        // size of 2 was checked just before.
        for (int i = 0; i < 2; ++i)
            compareItems(cached.categories.first().items[i], live.categories.first().items[i]);
        // The popular list is stored apart from the categories, so its item has to survive the
        // trip on its own.
        compareItems(cached.popularItems.first(), live.popularItems.first());
        QCOMPARE(cached.showPopularItems, false);
        QCOMPARE(cached.requireShiftForPos, true);
        QCOMPARE(cached.posBlocked, true);
        QCOMPARE(cached.posTerminals, live.posTerminals);
        QCOMPARE(cached.currentShift, live.currentShift);
        QCOMPARE(cached.sync, live.sync);
        // Receipt settings are kept twice, parsed and as raw JSON, and the two could drift apart
        // if only one were written to the row.
        QCOMPARE(cached.receiptSettings, live.receiptSettings);
        QCOMPARE(cached.receiptSettingsJson, live.receiptSettingsJson);
        QCOMPARE(cached.posReceiptPrintMode, std::optional<QString>("counter"));
        QCOMPARE(cached.paymentGateways, live.paymentGateways);
        QCOMPARE(cached.paymentQrTimeoutSeconds, qint64(120));
        QCOMPARE(cached.platform, live.platform);
        QCOMPARE(cached.permissions, live.permissions);
        QCOMPARE(cached.showLanguageSwitcher, true);
        QCOMPARE(cached.languages, live.languages);
        QCOMPARE(cached.catalogs, live.catalogs);

        // Not kept: absent after an offline start.
        QCOMPARE(cached.restaurant.taxId, std::nullopt);
        // The server sent a print logo and a tax id, so a missing value here is the row's doing.
        // The ordinary logo, by contrast, is kept.
        QCOMPARE(cached.restaurant.printLogoUrl, std::nullopt);
        QCOMPARE(cached.adminCapabilities, PosAdminCapabilities::none());
        // The server reported guest ordering as closed and paused, yet the cached copy equals a
        // default-constructed value: the state is dropped, not frozen at its last setting.
        QCOMPARE(cached.guestOrdering, PosGuestOrdering());
        QVERIFY(cached.marketplacePlatforms.isEmpty());
        QVERIFY(cached.appUpdate.isNone());
        // Shows that the live bootstrap did carry the notice. Without this the empty one from the
        // cache would prove nothing.
        QVERIFY(live.appUpdate.isOptional());
    }

    void failedLoadFallsBackToTheCache_data()
    {
        // Each row gives the reply to the refresh, whose row is in the cache, and the outcome.
        // Only the owner "same" combined with a failure other than 401 or 403 ends in the cached
        // copy.
        QTest::addColumn<FakeReply>("reply");
        QTest::addColumn<QString>("cacheOwner"); // "same", "other user", "other server"
        QTest::addColumn<int>("failureStatus");  // 0: the cached copy loads; -1: failure without status

        const FakeReply serverError = FakeReply::json(500, QJsonObject{{"message", "Server Error"}});
        QTest::newRow("500 loads the cache") << serverError << "same" << 0;
        QTest::newRow("lost connection loads the cache") << FakeReply::droppedConnection() << "same" << 0;
        // A 200 whose restaurant is a string counts as a failed load. It must not replace the menu
        // with a half-read one.
        QTest::newRow("malformed reply loads the cache")
            << FakeReply::json(200, wrapped(QJsonObject{{"restaurant", "nope"}})) << "same" << 0;
        // 401 and 403 are the server's answer about this user, so they have to reach the caller
        // even though a matching row is ready.
        QTest::newRow("401 never falls back") << FakeReply::json(401, QJsonObject{{"message", "Unauthenticated."}})
                                              << "same" << 401;
        QTest::newRow("403 never falls back") << FakeReply::json(403, QJsonObject{{"message", "Forbidden"}}) << "same"
                                              << 403;
        // With somebody else's row in the cache the original failure comes through: status 500
        // here, and no status for the dropped connection in the next row.
        QTest::newRow("another staff member's cache") << serverError << "other user" << 500;
        QTest::newRow("another server's cache") << FakeReply::droppedConnection() << "other server" << -1;
    }

    // Starts with a live menu, puts a differently named row in the cache under a chosen owner, and
    // then makes the refresh fail. The restaurant's name tells which copy the controller ended up
    // with.
    void failedLoadFallsBackToTheCache()
    {
        QFETCH(FakeReply, reply);
        QFETCH(QString, cacheOwner);
        QFETCH(int, failureStatus);

        Rig rig;
        PosController &controller = startWith(rig, bootstrapJson(registerKeys, "Live Menu"), slowPoll());
        QCOMPARE(controller.phase(), PosAppPhase::ready);

        // Starts as the signed-in user's own session; changing just the user or just the server
        // address is enough to make the row foreign.
        PosSession owner = rig.session(42);
        if (cacheOwner == u"other user")
            owner.userId = 77;
        else if (cacheOwner == u"other server")
            owner.serverUrl = QStringLiteral("https://elsewhere.example.test");
        // Has to come after the start, because a successful load writes its own row for the branch
        // and would replace this one.
        rig.cacheBootstrap(bootstrapJson(registerKeys, "Cached Menu"), owner);
        // Taken after the first load, so the comparison below sees only what the refresh
        // announces.
        const qsizetype announced = rig.bootstraps->size();

        rig.server.setReply("GET", bootstrapPath, reply);
        // Two variables are needed: an exception without a status leaves this empty, just as no
        // exception does, and only failed tells the two apart.
        std::optional<int> status;
        bool failed = false;
        try {
            posWait(controller.refreshBootstrap());
        } catch (const PosApiException &error) {
            failed = true;
            status = error.statusCode();
        }

        if (failureStatus == 0) {
            QVERIFY(!failed);
            QCOMPARE(controller.bootstrap()->restaurant.name, QStringLiteral("Cached Menu"));
            // Falling back counts as a new bootstrap and is announced exactly once. In the other
            // branch the failure leaves both the live menu and the count untouched.
            QCOMPARE(rig.bootstraps->size(), announced + 1);
        } else {
            QVERIFY(failed);
            // An empty status becomes -1, which matches the value the data row uses for a dropped
            // connection.
            QCOMPARE(status.value_or(-1), failureStatus);
            QCOMPARE(controller.bootstrap()->restaurant.name, QStringLiteral("Live Menu"));
            QCOMPARE(rig.bootstraps->size(), announced);
        }
    }

    // Started offline from the cache, a refresh that fails again keeps what was
    // read (a 20,000-item menu is not parsed twice); a row written since is read.
    void failedRefreshAfterAnOfflineStartKeepsTheCachedRead()
    {
        Rig rig;
        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session(42, true));
        rig.cacheBootstrap(bootstrapJson(registerKeys, "Cached Menu"), rig.session(42, true));
        // Both the profile and the bootstrap are unreachable, so reaching the ready phase is only
        // possible from the stored session and the cached row.
        rig.server.setReply("GET", mePath, FakeReply::droppedConnection());
        rig.server.setReply("GET", bootstrapPath, FakeReply::droppedConnection());
        PosController &controller = rig.make(slowPoll());
        posWait(controller.initialize());
        QCOMPARE(controller.phase(), PosAppPhase::ready);
        const qsizetype announced = rig.bootstraps->size();

        // The refresh fails to reach the server but does not throw, since the cached copy still
        // stands in for the reply.
        posWait(controller.refreshBootstrap());
        QCOMPARE(controller.bootstrap()->restaurant.name, QStringLiteral("Cached Menu"));
        // No further announcement: the copy in memory was kept, and listeners have nothing to
        // rebuild.
        QCOMPARE(rig.bootstraps->size(), announced);

        // Writing a new row is the one thing that changes between the two refreshes, so the extra
        // announcement below comes from that row and not from the repeated failure.
        rig.cacheBootstrap(bootstrapJson(registerKeys, "Newer Cached Menu"), rig.session(42, true));
        posWait(controller.refreshBootstrap());
        QCOMPARE(controller.bootstrap()->restaurant.name, QStringLiteral("Newer Cached Menu"));
        QCOMPARE(rig.bootstraps->size(), announced + 1);
    }

    // A restart reads the menu again, from the server or, offline, from the
    // copy the last run kept: the popular strip comes back with it either way.
    void restartKeepsThePopularStrip_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::newRow("server answers") << false;
        QTest::newRow("offline, from the cache") << true;
    }

    // Runs the controller twice on one rig. The second run finds the session and the row that the
    // first one left, and differs between the cases only in whether the server answers.
    void restartKeepsThePopularStrip()
    {
        QFETCH(bool, offline);
        QJsonObject boot = richBootstrap(false);
        // The popular list has Rice before Dal, while the category has Dal before Rice. Comparing
        // names in order therefore shows that the strip keeps its own order and is not rebuilt
        // from the menu.
        boot.insert("popular_items", QJsonArray{item(12, "Rice", false), item(11, "Dal", false)});
        // richBootstrap() hides the popular items and blocks the register; both are reversed here
        // because the test expects the strip to show.
        boot.insert("show_popular_items", true);
        boot.insert("pos_blocked", false);
        const auto popularNames = [](const PosController &controller) {
            QStringList names;
            for (const MenuItem &entry : controller.popularItems())
                names << entry.name;
            return names;
        };

        Rig rig;
        startWith(rig, boot, slowPoll());
        QCOMPARE(popularNames(*rig.controller), (QStringList{"Rice", "Dal"}));
        // The first run is ended and its controller destroyed before another is made. The rig
        // lives on, and with it the server, the stored session and the cached row.
        rig.controller->dispose();
        rig.controller.reset();

        // Only the offline case changes the replies; otherwise the ones set by startWith() still
        // answer the second run.
        if (offline) {
            rig.server.setReply("GET", mePath, FakeReply::droppedConnection());
            rig.server.setReply("GET", bootstrapPath, FakeReply::droppedConnection());
        }
        // Uses make() and not startWith(), which would store the server and session afresh and
        // hide it if the first run had not left them behind.
        PosController &again = rig.make(slowPoll());
        posWait(again.initialize());
        QCOMPARE(again.phase(), PosAppPhase::ready);
        QCOMPARE(popularNames(again), (QStringList{"Rice", "Dal"}));
        QVERIFY(again.showPopularStrip());

        // The first refresh once the server answers keeps the strip.
        rig.answerMe(profileJson(registerKeys, true));
        // After an offline start these replies replace the dropped connections, so the refresh
        // moves from the cached copy to the server's.
        rig.answerBootstrap(boot);
        posWait(again.refreshBootstrap());
        QCOMPARE(popularNames(again), (QStringList{"Rice", "Dal"}));
        QVERIFY(again.showPopularStrip());
    }

    // Nothing is stored and initialize() is not called, so there is no session. Loads fail with an
    // API error and shift calls with a state error, and neither may send a request.
    void loadingWhileSignedOutFails()
    {
        Rig rig;
        PosController &controller = rig.make();
        // Round 0 tries the refresh and round 1 the closing summary; both must fail in the same
        // way.
        for (int round = 0; round < 2; ++round) {
            try {
                if (round == 0)
                    posWait(controller.refreshBootstrap());
                else
                    posWait(controller.fetchShiftCloseSummary());
                // QFAIL marks the failure and returns from the test; it throws nothing, so the
                // catch below cannot swallow it.
                QFAIL("signed out, yet it went on");
            } catch (const PosApiException &error) {
                QCOMPARE(error.message(), QStringLiteral("Not signed in"));
                // No status, because no reply was ever received. Callers can tell this from a
                // refusal by the server.
                QCOMPARE(error.statusCode(), std::nullopt);
            }
        }
        // A shift form must not report a shift that was never sent.
        for (int round = 0; round < 2; ++round) {
            // The empty handler is the passing path: the exception itself is what is expected. A
            // call that returns normally runs into QFAIL.
            try {
                if (round == 0)
                    posWait(controller.openShift(QStringLiteral("morning"), 150.0));
                else
                    posWait(controller.closeShift(QStringLiteral("done"), 990.0));
                QFAIL("signed out, yet the shift call succeeded");
            } catch (const PosStateError &) {
            }
        }
        // Covers the four calls together: each has to stop before it reaches the network.
        QCOMPARE(rig.server.requestCount(), 0);
    }

    // ------------------------------------------------------------ revision poll

    void revisionPollReloadsOnChange_data()
    {
        // QJsonValue columns keep null and an empty string apart. Both mean that the server named
        // no revision, and neither may count as a change from "m1" or "b1".
        QTest::addColumn<QJsonValue>("menuRevision");
        QTest::addColumn<QJsonValue>("bootstrapRevision");
        QTest::addColumn<bool>("reloads");
        QTest::newRow("unchanged") << QJsonValue("m1") << QJsonValue("b1") << false;
        QTest::newRow("new bootstrap revision") << QJsonValue("m1") << QJsonValue("b2") << true;
        QTest::newRow("new menu revision only") << QJsonValue("m2") << QJsonValue("b1") << true;
        QTest::newRow("empty bootstrap revision") << QJsonValue("m1") << QJsonValue("") << false;
        QTest::newRow("no revisions") << QJsonValue() << QJsonValue() << false;
    }

    // Lets the fast poll run against a sync reply and counts bootstrap loads. The first load
    // counts as one, so a detected change makes two and an unchanged reply leaves one.
    void revisionPollReloadsOnChange()
    {
        QFETCH(QJsonValue, menuRevision);
        QFETCH(QJsonValue, bootstrapRevision);
        QFETCH(bool, reloads);

        Rig rig;
        PosController &controller = startWith(rig, bootstrapWithRevisions("m1", "b1"));
        QCOMPARE(controller.phase(), PosAppPhase::ready);
        QCOMPARE(controller.knownBootstrapRevision(), std::optional<QString>("b1"));

        // The reloaded bootstrap carries the revisions the poll saw, so one change reloads once.
        rig.answerBootstrap(bootstrapWithRevisions(menuRevision.toString("m1"), bootstrapRevision.toString("b1"),
                                                   "Reloaded"));
        rig.server.setReply("GET", syncPath, FakeReply::json(200, syncReply(menuRevision, bootstrapRevision)));
        // Waits for several rounds, not just one. With "m2" the second round onwards compares "m2"
        // with "m2", so a controller that failed to take over the new revision would load again
        // and exceed two.
        QTRY_VERIFY(rig.requestsTo("GET", syncPath) >= 4);
        QCOMPARE(rig.requestsTo("GET", bootstrapPath), reloads ? 2 : 1);
        QCOMPARE(controller.bootstrap()->restaurant.name,
                 reloads ? QStringLiteral("Reloaded") : QStringLiteral("Spice Route"));
    }

    void revisionPollSkipsItsTurn_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::newRow("locked") << "locked";
        QTest::newRow("signed out") << "signed out";
        QTest::newRow("on the terminal picker") << "terminal picker";
    }

    // Each condition is applied to a controller that is already polling, and the sync requests are
    // then counted over a stretch in which several rounds would otherwise fall.
    void revisionPollSkipsItsTurn()
    {
        QFETCH(QString, condition);

        Rig rig;
        PosController &controller = startWith(rig, bootstrapWithRevisions("m1", "b1"));
        rig.server.setReply("GET", syncPath, FakeReply::json(200, syncReply("m1", "b1")));
        // Without a round seen beforehand, the zero at the end could just as well mean that
        // polling had never started.
        QTRY_VERIFY(rig.requestsTo("GET", syncPath) >= 1); // polling before the condition

        if (condition == u"locked")
            controller.lockSession();
        else if (condition == u"signed out")
            posWait(controller.logout());
        else
            posWait(controller.changeTerminal());
        QTest::qWait(50); // a round already in flight may finish
        // Cleared only after the short wait, so a round that was under way when the condition set
        // in is not counted against it.
        rig.server.clear();
        QTest::qWait(300); // several intervals
        QCOMPARE(rig.requestsTo("GET", syncPath), 0);
    }

    // A phone unlocked again and again (a waiter's) keeps its poll, and the
    // unlock reads the revisions at once: each unlock used to put the next
    // round off by a whole interval, so the menu never followed the server.
    void unlockReadsTheRevisionsAndKeepsThePoll()
    {
        Rig rig;
        PosControllerTimings timings = fastTimings();
        // Longer than the one second allowed for the reload below. As long as the setup is quick,
        // a reload within that second must come from the unlock and not from the next regular
        // round.
        timings.revisionPoll = std::chrono::seconds(2);
        PosController &controller = startWith(rig, bootstrapWithRevisions("m1", "b1"), timings);
        rig.server.setReply("POST", verifyPinPath, FakeReply::json(200, QJsonObject{{"valid", true}}));
        // Both replies are set before the lock, so whichever round runs after the unlock finds
        // "m2" where the controller knows "m1". The bootstrap revision stays the same: the menu
        // alone triggers the reload.
        rig.answerBootstrap(bootstrapWithRevisions("m2", "b1", "Reloaded"));
        rig.server.setReply("GET", syncPath, FakeReply::json(200, syncReply("m2", "b1")));

        controller.lockSession();
        QVERIFY(posWait(controller.unlockWithPin(QStringLiteral("2468"))));
        QTRY_COMPARE_WITH_TIMEOUT(controller.bootstrap()->restaurant.name, QStringLiteral("Reloaded"), 1000);
        // The unlock may add a reading but must leave the regular poll running.
        QVERIFY(controller.isRevisionPolling());
    }

    void revisionPollRunsOfflineAndRateLimited_data()
    {
        QTest::addColumn<bool>("rateLimited");
        QTest::newRow("offline") << false;
        QTest::newRow("rate limited") << true;
    }

    // Neither state stops a round: the first one that gets through reloads a
    // changed menu.
    void revisionPollRunsOfflineAndRateLimited()
    {
        QFETCH(bool, rateLimited);
        Rig rig;
        PosController &controller = startWith(rig, bootstrapWithRevisions("m1", "b1"));
        if (rateLimited) {
            // Retry-After asks for 60 seconds, far longer than QTRY waits by default. The reload
            // below can therefore not be explained by the poll sitting out the limit.
            rig.server.setReply("GET", syncPath,
                                FakeReply::json(429, QJsonObject{{"message", "Too Many Attempts."}})
                                    .withHeader("Retry-After", "60"));
            // The limit is asked of PosApi itself and not of the controller. Waiting for it here
            // makes sure that the good replies are set only once the limit is known.
            QTRY_VERIFY(PosApi::isRateLimited());
        } else {
            rig.goOffline();
        }
        // The bootstrap reply goes in before the sync reply. The other way round, a round could
        // see "m2" and load the old bootstrap in between.
        rig.answerBootstrap(bootstrapWithRevisions("m2", "b1", "Reloaded"));
        rig.server.setReply("GET", syncPath, FakeReply::json(200, syncReply("m2", "b1")));
        QTRY_COMPARE(controller.bootstrap()->restaurant.name, QStringLiteral("Reloaded"));
        // Taking over "m2" is what stops the following rounds from loading the menu again.
        QTRY_COMPARE(controller.knownMenuRevision(), std::optional<QString>("m2"));
    }

    void revisionPollRunsEveryTwoMinutes_data()
    {
        QTest::addColumn<bool>("blocked");
        QTest::newRow("register open") << false;
        QTest::newRow("blocked until a shift opens") << true;
    }

    // The production interval, also while the register waits for a shift; no
    // round runs early.
    void revisionPollRunsEveryTwoMinutes()
    {
        // Waiting two minutes is not practical, so the test reads the interval from the controller
        // and only makes sure that no round runs in the first half second.
        QFETCH(bool, blocked);
        Rig rig;
        QJsonObject bootstrap = bootstrapWithRevisions("m1", "b1");
        bootstrap.insert("pos_blocked", blocked);
        // Default timings are passed explicitly because startWith() would otherwise use the fast
        // ones made for tests.
        PosController &controller = startWith(rig, bootstrap, PosControllerTimings());
        QCOMPARE(controller.phase(), PosAppPhase::ready);
        QCOMPARE(controller.bootstrap()->posBlocked, blocked);
        QVERIFY(controller.isRevisionPolling());
        QCOMPARE(controller.revisionPollInterval(), std::chrono::milliseconds(120000));
        QTest::qWait(500); // nothing may be polled before the interval: only time passes
        QCOMPARE(rig.requestsTo("GET", syncPath), 0);
    }

    // ------------------------------------------------------------ update notices

    void pollAppliesTheUpdateNotice()
    {
        // Follows one notice through the poll: it appears, is dismissed, stays away while it
        // repeats, comes back for a newer version, and is gone after signing out.
        Rig rig;
        PosController &controller = startWith(rig, bootstrapWithRevisions("m1", "b1"));
        QVERIFY(!controller.showOptionalUpdateBanner());

        const QJsonObject optional{{"latest_version", "2.0.0"}, {"status", "optional"}, {"download_url", "https://d.example/a.exe"}};
        rig.server.setReply("GET", syncPath, FakeReply::json(200, syncReply("m1", "b1", optional)));
        QTRY_VERIFY(controller.showOptionalUpdateBanner());
        QVERIFY(controller.appUpdate().isOptional());
        // The sync reply does not name the installed version, so 1.0.0 can only come from what
        // initTestCase() set.
        QCOMPARE(controller.appUpdate().currentVersion, QStringLiteral("1.0.0"));
        // Still the first load only: with the revisions unchanged the notice is applied straight
        // from the sync reply.
        QCOMPARE(rig.requestsTo("GET", bootstrapPath), 1);

        controller.dismissOptionalUpdate();
        QVERIFY(!controller.showOptionalUpdateBanner());
        // Waits for two further requests, for example the seventh when five were seen, so that the
        // same notice has had time to arrive again before the banner is checked.
        const int seen = rig.requestsTo("GET", syncPath);
        QTRY_VERIFY(rig.requestsTo("GET", syncPath) > seen + 1);
        QVERIFY(!controller.showOptionalUpdateBanner()); // the same notice stays dismissed

        // Only the version differs from the dismissed notice: 2.1.0 after 2.0.0 is news and must
        // show the banner again.
        QJsonObject newer = optional;
        newer.insert("latest_version", "2.1.0");
        rig.server.setReply("GET", syncPath, FakeReply::json(200, syncReply("m1", "b1", newer)));
        QTRY_VERIFY(controller.showOptionalUpdateBanner());

        posWait(controller.logout());
        // Signing out clears the notice itself and not merely the banner, so the next person does
        // not inherit it.
        QVERIFY(controller.appUpdate().isNone());
        QVERIFY(!controller.showOptionalUpdateBanner());
    }

    // "Later" lives in memory: a restart or another sign-in shows the notice again.
    void laterEndsWithTheRun()
    {
        Rig rig;
        const QJsonObject optional{{"latest_version", "2.0.0"}, {"status", "optional"}, {"download_url", "https://d.example/a.exe"}};
        // Set before the start, so that even the first round of the poll finds the notice.
        rig.server.setReply("GET", syncPath, FakeReply::json(200, syncReply("m1", "b1", optional)));
        PosController &first = startWith(rig, bootstrapWithRevisions("m1", "b1"));
        QTRY_VERIFY(first.showOptionalUpdateBanner());
        first.dismissOptionalUpdate();
        QVERIFY(!first.showOptionalUpdateBanner());
        // Ends the first run while the rig keeps its stored state. The reference named first is
        // dead from here on.
        rig.controller.reset();

        // The server repeats the same 2.0.0 notice; a stored dismissal would keep the banner away
        // and let the wait below time out.
        PosController &restarted = startWith(rig, bootstrapWithRevisions("m1", "b1"));
        QTRY_VERIFY(restarted.showOptionalUpdateBanner());
    }

    void manualUpdateCheck_data()
    {
        QTest::addColumn<QJsonObject>("update");
        QTest::addColumn<QJsonValue>("menuRevision");
        QTest::addColumn<QJsonValue>("bootstrapRevision");
        QTest::addColumn<PosUpdateCheckResult>("result");
        QTest::addColumn<int>("bootstrapLoads");

        const QJsonObject optional{{"latest_version", "2.0.0"}, {"status", "optional"}};
        QTest::newRow("optional") << optional << QJsonValue("m1") << QJsonValue("b1")
                                  << PosUpdateCheckResult::optional << 1;
        // No status is sent here: 1.0.0 lies below the minimum of 1.5.0, and that alone has to
        // make the update required.
        QTest::newRow("required by the minimum")
            << QJsonObject{{"latest_version", "2.0.0"}, {"min_version", "1.5.0"}} << QJsonValue("m1")
            << QJsonValue("b1") << PosUpdateCheckResult::required << 1;
        QTest::newRow("up to date") << QJsonObject{} << QJsonValue("m1") << QJsonValue("b1")
                                    << PosUpdateCheckResult::upToDate << 1;
        QTest::newRow("new bootstrap revision reloads") << QJsonObject{} << QJsonValue("m1") << QJsonValue("b2")
                                                        << PosUpdateCheckResult::upToDate << 2;
        // Unlike the background poll, which reloads for "m2" alone, a manual check reloads only
        // for a new bootstrap revision.
        QTest::newRow("a menu revision alone does not") << QJsonObject{} << QJsonValue("m2") << QJsonValue("b1")
                                                        << PosUpdateCheckResult::upToDate << 1;
    }

    // The poll is slowed down, so the single sync request and any second bootstrap load belong to
    // the manual check.
    void manualUpdateCheck()
    {
        QFETCH(QJsonObject, update);
        QFETCH(QJsonValue, menuRevision);
        QFETCH(QJsonValue, bootstrapRevision);
        QFETCH(PosUpdateCheckResult, result);
        QFETCH(int, bootstrapLoads);

        Rig rig;
        PosController &controller = startWith(rig, bootstrapWithRevisions("m1", "b1"), slowPoll());
        // The next bootstrap carries the revision that the sync reply names, so after a reload the
        // controller knows "b2". In the cases without a change it repeats "b1".
        rig.answerBootstrap(bootstrapWithRevisions("m1", bootstrapRevision.toString()));
        rig.server.setReply("GET", syncPath, FakeReply::json(200, syncReply(menuRevision, bootstrapRevision, update)));

        // Created after the start, so signals from the first load are not counted.
        QSignalSpy changes(&controller, &PosController::changed);
        QCOMPARE(posWait(controller.checkForUpdates()), result);
        QVERIFY(!controller.isCheckingForUpdates());
        // The checking state turns on and off again within one call, and screens need to hear of
        // both; further signals are allowed.
        QVERIFY(changes.count() >= 2);
        QCOMPARE(rig.requestsTo("GET", bootstrapPath), bootstrapLoads);
        QCOMPARE(controller.knownBootstrapRevision(), std::optional<QString>(bootstrapRevision.toString()));
    }

    void manualCheckResetsTheDismissalAndWaitsItsTurn()
    {
        Rig rig;
        PosController &controller = rig.make(slowPoll());
        // A controller that is not signed in answers "unavailable" as a result and does not throw.
        QCOMPARE(posWait(controller.checkForUpdates()), PosUpdateCheckResult::unavailable);
        rig.controller.reset();

        PosController &ready = startWith(rig, bootstrapWithRevisions("m1", "b1"), slowPoll());
        const QJsonObject optional{{"latest_version", "2.0.0"}, {"status", "optional"}};
        // The delay holds the first check open long enough for the second one below to meet it.
        rig.server.setReply("GET", syncPath, FakeReply::json(200, syncReply("m1", "b1", optional)).delayed(150));
        QCOMPARE(posWait(ready.checkForUpdates()), PosUpdateCheckResult::optional);
        ready.dismissOptionalUpdate();
        QVERIFY(!ready.showOptionalUpdateBanner());

        // A QCoro task starts running when it is called, up to its first suspension. That is why
        // the checking state can be tested on the next line, before anything is awaited.
        QCoro::Task<PosUpdateCheckResult> first = ready.checkForUpdates();
        QVERIFY(ready.isCheckingForUpdates());
        // The second call is turned away at once with "busy" and must not disturb the first, which
        // still delivers its own result below.
        QCOMPARE(posWait(ready.checkForUpdates()), PosUpdateCheckResult::busy);
        // Tasks can be moved but not copied, so the pending one is handed over to the wait.
        QCOMPARE(posWait(std::move(first)), PosUpdateCheckResult::optional);
        QVERIFY(ready.showOptionalUpdateBanner()); // a manual check shows the notice again

        rig.server.setReply("GET", syncPath, FakeReply::json(500, QJsonObject{{"message", "down"}}));
        // A server error becomes the result "failed" instead of an exception, and the checking
        // state has to be cleared on this path too, or later checks would stay "busy".
        QCOMPARE(posWait(ready.checkForUpdates()), PosUpdateCheckResult::failed);
        QVERIFY(!ready.isCheckingForUpdates());
    }

    // ------------------------------------------------------------ order type

    void nextLoadCorrectsTheOrderType_data()
    {
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<bool>("deliveryOn");
        QTest::addColumn<bool>("fromCache");
        QTest::addColumn<QString>("expected");

        const QStringList withoutTakeaway{"delivery", "dine_in"};
        // Takeaway is no longer in the list, so the choice falls to the first type left, which is
        // delivery.
        QTest::newRow("withdrawn: the first type") << withoutTakeaway << true << false << "delivery";
        QTest::newRow("still offered: kept") << QStringList{"dine_in", "takeaway"} << true << false << "takeaway";
        // The raw list still starts with delivery; the cart could not offer it.
        QTest::newRow("delivery switched off") << withoutTakeaway << false << false << "dine_in";
        QTest::newRow("offline, from the cached copy") << QStringList{"dine_in"} << true << true << "dine_in";
    }

    // Chooses takeaway, then loads a bootstrap with other types and checks which type is selected.
    // The same correction has to happen whether the new copy comes from the server or from the
    // cache.
    void nextLoadCorrectsTheOrderType()
    {
        QFETCH(QStringList, types);
        QFETCH(bool, deliveryOn);
        QFETCH(bool, fromCache);
        QFETCH(QString, expected);

        Rig rig;
        PosController &controller =
            startWith(rig, bootstrapWithOrderTypes({"dine_in", "takeaway", "delivery"}, true), slowPoll());
        controller.setOrderType(QStringLiteral("takeaway"));
        QCOMPARE(controller.orderType(), QStringLiteral("takeaway"));

        const QJsonObject next = bootstrapWithOrderTypes(types, deliveryOn, "Next");
        // The row is written after the start, so it replaces the one that the live load stored,
        // and the 500 then makes the refresh fall back to it.
        if (fromCache) {
            rig.cacheBootstrap(next, rig.session(42, true));
            rig.server.setReply("GET", bootstrapPath, FakeReply::json(500, QJsonObject{{"message", "Server Error"}}));
        } else {
            rig.answerBootstrap(next);
        }
        // Created after the choice of takeaway, so the signals counted belong to the reload.
        QSignalSpy changes(&controller, &PosController::changed);
        posWait(controller.refreshBootstrap());
        // Confirms that the new copy was really taken in; "takeaway" being kept would otherwise
        // look the same as a refresh that did nothing.
        QCOMPARE(controller.bootstrap()->restaurant.name, QStringLiteral("Next"));
        QCOMPARE(controller.orderType(), expected);
        QVERIFY(changes.count() >= 1); // the reload tells the screens
    }

    // ------------------------------------------------------------ guest ordering and shifts

    void guestOrderingSwitch()
    {
        Rig rig;
        PosController &controller = startWith(rig, bootstrapWithRevisions("m1", "b1"), slowPoll());
        QVERIFY(controller.bootstrap()->guestOrdering.open);

        // The reply brings the new guest ordering state along with the switch, with a reason that
        // isPaused() has to recognise.
        const QJsonObject paused{{"accept_online_orders", false},
                                 {"guest_ordering", QJsonObject{{"open", false}, {"offline_reason", "paused"}}}};
        rig.server.setReply("PATCH", guestOrderingPath, FakeReply::json(200, wrapped(paused)));
        QVERIFY(posWait(controller.setGuestOrderingOpen(false)));
        // Checks the body that was sent, since the scripted reply would be the same for a wrong
        // value.
        QCOMPARE(rig.server.requestsTo("PATCH", guestOrderingPath).last().jsonBody().value("accept_online_orders"),
                 QJsonValue(false));
        QVERIFY(!controller.bootstrap()->guestOrdering.open);
        QVERIFY(controller.bootstrap()->guestOrdering.isPaused());

        rig.server.setReply("PATCH", guestOrderingPath, FakeReply::json(403, QJsonObject{{"message", "Not allowed"}}));
        // A refusal comes back as false with an error message and does not throw. The switch has
        // to stay closed, as the server left it, and must not show the state that was asked for.
        QVERIFY(!posWait(controller.setGuestOrderingOpen(true)));
        QVERIFY(controller.hasErrorMessage());
        QVERIFY(!controller.bootstrap()->guestOrdering.open);
    }

    // Goes through a refused opening, an opening lost to another register, a successful one and a
    // close. After each step the shift shown must be the one in the bootstrap the server gives
    // next.
    void openingAndClosingTheShift()
    {
        Rig rig;
        PosController &controller = startWith(rig, bootstrapWithRevisions("m1", "b1"), slowPoll());
        QVERIFY(!controller.bootstrap()->currentShift.has_value());

        rig.server.setReply("POST", shiftOpenPath, FakeReply::json(422, QJsonObject{{"message", "A shift is already open."}}));
        try {
            posWait(controller.openShift(QStringLiteral("morning"), 150.0));
            QFAIL("a refused shift reached no one");
        } catch (const PosApiException &error) {
            QCOMPARE(error.statusCode(), std::optional<int>(422));
        }
        // The refusal makes it look again at once; still no shift there.
        QCOMPARE(rig.requestsTo("GET", bootstrapPath), 2);
        // Two loads by now: the one at the start and the one the refusal caused. The renewed
        // bootstrap has no shift, so the plain 422 is what the caller gets.
        QVERIFY(!controller.bootstrap()->currentShift.has_value());

        // Another register opened the branch's shift: this one takes it in at
        // once and says that its own float was not recorded.
        QJsonObject withShift = bootstrapWithRevisions("m1", "b1");
        // The opening call still answers 422 from above; only the bootstrap has changed. The shift
        // found on the renewed look is what turns the plain refusal into the message about the
        // float.
        withShift.insert("current_shift", QJsonObject{{"id", 55}, {"opening_float", 150}});
        rig.answerBootstrap(withShift);
        try {
            posWait(controller.openShift(QString(), 100.0));
            QFAIL("a float that was not recorded reached no one");
        } catch (const PosApiException &error) {
            QCOMPARE(error.statusCode(), std::optional<int>(422));
            // The text is matched at both ends, leaving room for whatever stands before the
            // amount; the float of 100.0 has to appear with two decimals.
            QVERIFY2(error.message().startsWith("A shift is already open at this branch; the float of ")
                         && error.message().endsWith("100.00 was not recorded."),
                     qPrintable(error.message()));
        }
        // The failed call still leaves the register with the branch's shift, so work can go on
        // with shift 55.
        QCOMPARE(controller.bootstrap()->currentShift->id, qint64(55));
        rig.server.setReply("POST", shiftOpenPath, FakeReply::json(200, wrapped(QJsonObject{{"shift", QJsonObject{{"id", 55}}}})));
        posWait(controller.openShift(QStringLiteral("morning"), 150.0));
        const QJsonObject opened = rig.server.requestsTo("POST", shiftOpenPath).last().jsonBody();
        // The body is read from the last request, because the two refused attempts were sent to
        // the same path.
        QCOMPARE(opened.value("opening_float").toDouble(), 150.0);
        QCOMPARE(opened.value("notes_opening").toString(), QStringLiteral("morning"));
        QCOMPARE(controller.bootstrap()->currentShift->id, qint64(55));

        // Set before closing, so that the look at the server after the close finds a bootstrap
        // without a shift.
        rig.answerBootstrap(bootstrapWithRevisions("m1", "b1"));
        rig.server.setReply("POST", shiftClosePath, FakeReply::json(200, wrapped(QJsonObject{})));
        posWait(controller.closeShift(QStringLiteral("done"), 990.0));
        QCOMPARE(rig.requestsTo("POST", shiftClosePath), 1);
        QVERIFY(!controller.bootstrap()->currentShift.has_value());
        // The renewed shift state is what the next offline start sees.
        const std::optional<CachedBootstrap> row = posWait(BootstrapCache::load(9));
        // The key must be gone from the stored row and not only from memory; a later offline start
        // would otherwise show the closed shift as open.
        QVERIFY(!row->data.contains("current_shift"));
    }
};

// Runs the tests with a QCoreApplication, which gives timers and network calls an event loop
// without needing a display. The moc output is included below because the class with Q_OBJECT is
// defined in a source file.
QTEST_GUILESS_MAIN(TestPosControllerBootstrap)
#include "tst_pos_controller_bootstrap.moc"
