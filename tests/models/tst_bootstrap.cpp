/*
 * Checks how the bootstrap reply is read: required parts, defaults for what is left out, strict
 * fields that fail the load with JsonFormatError, and lenient ones that convert or fall back. Many
 * tests build a small valid reply with boot(), add the block under test, and compare what
 * PosBootstrap::fromJson makes of it; others call a part's own fromJson or write it back with
 * toJson. The tests share no state, so they can run in any order.
 */
#include <QJsonDocument>
#include <QtTest>

#include "support/json_fixture.h"

#include "config/pos_app_info.h"
#include "models/bootstrap.h"
#include "utils/pos_errors.h"

namespace {
QJsonObject obj(const QByteArray &text) { return jsonObject(text); }

// A minimal valid bootstrap with the given extra top-level entries.
QJsonObject boot(const QByteArray &extra = QByteArray())
{
    QByteArray text = R"({"restaurant": {"id": 1, "name": "R"}, "branch": {"id": 2, "name": "B"}})";
    if (!extra.isEmpty()) {
        // Drops the closing brace, appends the entries and closes the object again. The caller
        // therefore passes bare entries such as "a": 1, without braces around them or a comma in
        // front.
        text.chop(1);
        text += ", " + extra + "}";
    }
    return obj(text);
}
} // namespace

class TestBootstrap : public QObject
{
    Q_OBJECT
private slots:
    void minimalBootstrapDefaults()
    {
        const PosBootstrap b = PosBootstrap::fromJson(boot());
        QCOMPARE(b.restaurant.name, QStringLiteral("R"));
        QCOMPARE(b.branch.id, 2);
        QVERIFY(b.categories.isEmpty());
        // Left-out switches do not share one default: popular items are shown, while
        // requireShiftForPos and posBlocked are off.
        QVERIFY(b.showPopularItems);
        QVERIFY(!b.requireShiftForPos);
        QVERIFY(!b.posBlocked);
        QVERIFY(!b.currentShift);
        QCOMPARE(b.sync, PosSyncInfo());
        QCOMPARE(b.receiptSettings, PosReceiptSettings());
        // The parsed settings take their defaults, but the raw JSON stays absent, so a reply
        // without the block can be told from one that repeats the defaults.
        QVERIFY(!b.receiptSettingsJson);
        QCOMPARE(b.paymentQrTimeoutSeconds, 300);
        QCOMPARE(b.platform, PosPlatformBranding());
        QCOMPARE(b.appUpdate, PosAppUpdate());
        QVERIFY(!b.showLanguageSwitcher);
        QVERIFY(b.languages.isEmpty());
        QVERIFY(b.catalogs.isEmpty());
        QCOMPARE(b.adminCapabilities, PosAdminCapabilities::none());
        QVERIFY(b.permissions.isEmpty());
        QCOMPARE(b.guestOrdering, PosGuestOrdering());
        QVERIFY(b.guestOrdering.open);
        QVERIFY(b.marketplacePlatforms.isEmpty());
        QVERIFY(b.allowsPosDelivery());
    }

    void fullBootstrap()
    {
        const PosBootstrap b = PosBootstrap::fromJson(boot(R"(
            "categories": [{"id": 1, "name": "Mains", "menu_items": [{"id": 7, "name": "Dal", "price": "4.5"}]}],
            "popular_items": [{"id": 7, "name": "Dal"}],
            "pos_terminals": [{"id": 1, "code": "t1"}],
            "current_shift": {"id": 9},
            "sync": {"menu_revision": "m1", "bootstrap_revision": "b1"},
            "receipt_settings": {"show_logo": false},
            "pos_receipt_print_mode": "auto",
            "payment_gateways": [{"slug": "upi", "type": "static"}],
            "platform": {"name": "Acme"},
            "roles": [{"permissions": ["access_pos", "view_reports"]}],
            "admin_capabilities": {"can_access_admin": true, "can_view_menu": "true", "permissions": ["view_menu", 5, null]},
            "guest_ordering": {"open": false, "offline_reason": "paused"},
            "opening_hours": {"enabled": true},
            "latest_version": "9.0.0", "app_update": {"download_url": "u"})"));
        QCOMPARE(b.categories.size(), 1);
        QCOMPARE(b.categories.first().items.first().price, 4.5);
        QCOMPARE(b.popularItems.first().id, 7);
        QCOMPARE(b.posTerminals.first().code, QStringLiteral("T1"));
        QCOMPARE(b.currentShift->id, 9);
        QCOMPARE(b.sync.bootstrapRevision, std::optional<QString>("b1"));
        QVERIFY(!b.receiptSettings.showLogo);
        QCOMPARE(b.receiptSettingsJson, std::optional<QJsonObject>(obj(R"({"show_logo": false})")));
        QCOMPARE(b.posReceiptPrintMode, std::optional<QString>("auto"));
        QCOMPARE(b.paymentGateways.first().label, QStringLiteral("upi"));
        QVERIFY(!b.paymentGateways.first().isDynamicQr());
        QCOMPARE(b.platform.name, QStringLiteral("Acme"));
        QCOMPARE(b.permissions, (QStringList{"access_pos", "view_reports"}));
        QVERIFY(b.adminCapabilities.canAccessAdmin);
        QVERIFY(!b.adminCapabilities.canViewMenu); // only a JSON true counts
        // Entries are turned into text where possible: 5 becomes "5" and null is dropped.
        QCOMPARE(b.adminCapabilities.permissions, (QStringList{"view_menu", "5"}));
        QVERIFY(b.guestOrdering.isPaused());
        QVERIFY(!b.guestOrdering.isOutsideHours());
        // The version comes from the top level of the reply and the download link from the
        // app_update object; both end up in one record.
        QCOMPARE(b.appUpdate.latestVersion, std::optional<QString>("9.0.0"));
        QCOMPARE(b.appUpdate.downloadUrl, std::optional<QString>("u"));
        // Not taken from the reply but from the running app.
        QCOMPARE(b.appUpdate.currentVersion, PosAppInfo::version());

        PosGuestOrdering reopened;
        // The copy takes the new guest ordering; the comparisons below check that other parts are
        // carried over.
        const PosBootstrap copy = b.copyWith(reopened);
        QCOMPARE(copy.guestOrdering, reopened);
        QCOMPARE(copy.permissions, b.permissions);
        QCOMPARE(copy.paymentGateways, b.paymentGateways);
    }

    void readingFailures_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::newRow("no restaurant") << obj(R"({"branch": {"id": 2, "name": "B"}})");
        QTest::newRow("no branch") << obj(R"({"restaurant": {"id": 1, "name": "R"}})");
        QTest::newRow("restaurant as list") << obj(R"({"restaurant": [], "branch": {"id": 2, "name": "B"}})");
        QTest::newRow("branch without name") << obj(R"({"restaurant": {"name": "R"}, "branch": {"id": 2}})");
        // The ids are left out, which the load accepts, so the text in enable_delivery is what
        // fails it.
        QTest::newRow("enable_delivery as text")
            << obj(R"({"restaurant": {"name": "R", "ordering": {"enable_delivery": "false"}}, "branch": {"name": "B"}})");
        QTest::newRow("gateway without slug") << boot(R"("payment_gateways": [{"label": "UPI"}])");
        // One element of the wrong kind fails the whole list here, whereas in supported languages
        // and marketplaces such an element is skipped.
        QTest::newRow("category not an object") << boot(R"("categories": [{"name": "a"}, 3])");
        QTest::newRow("popular item not an object") << boot(R"("popular_items": ["x"])");
        QTest::newRow("terminals as object") << boot(R"("pos_terminals": {})");
        // Leaving this block out gives its defaults, but sending it in the wrong shape is an
        // error.
        QTest::newRow("receipt settings as list") << boot(R"("receipt_settings": [])");
        QTest::newRow("print mode as number") << boot(R"("pos_receipt_print_mode": 1)");
        QTest::newRow("show_switcher as text") << boot(R"("languages": {"show_switcher": "true"})");
        QTest::newRow("supported as object") << boot(R"("languages": {"supported": {}})");
        QTest::newRow("languages as list") << boot(R"("languages": [])");
        QTest::newRow("language is_rtl as number") << boot(R"("languages": {"supported": [{"code": "ar", "is_rtl": 1}]})");
        QTest::newRow("admin capabilities as list") << boot(R"("admin_capabilities": [])");
        QTest::newRow("admin permissions as text") << boot(R"("admin_capabilities": {"permissions": "x"})");
        QTest::newRow("opening hours as text") << boot(R"("opening_hours": "9-5")");
        QTest::newRow("opening hours timezone as number") << boot(R"("opening_hours": {"timezone": 5})");
        QTest::newRow("guest ordering reason as number") << boot(R"("guest_ordering": {"offline_reason": 1})");
        QTest::newRow("marketplaces as object") << boot(R"("marketplace_platforms": {})");
        QTest::newRow("sync revision as number") << boot(R"("sync": {"menu_revision": 3})");
        QTest::newRow("shift as list") << boot(R"("current_shift": [])");
        QTest::newRow("platform as text") << boot(R"("platform": "x")");
    }
    void readingFailures()
    {
        QFETCH(QJsonObject, json);
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, PosBootstrap::fromJson(json));
    }

    void lenientFields_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<qint64>("timeout");
        QTest::addColumn<bool>("showPopular");
        QTest::newRow("text values") << QByteArray(R"("payment_qr_timeout_seconds": "120", "show_popular_items": "false")")
                                     << qint64(120) << false;
        // 1e30 is far beyond what a qint64 holds, about 9.2e18, so the default of 300 is used
        // instead of an overflowed number. The 0 reads as false.
        QTest::newRow("1e30") << QByteArray(R"("payment_qr_timeout_seconds": 1e30, "show_popular_items": 0)")
                              << qint64(300) << false;
        // The same limit applies to text: a qint64 has at most 19 digits.
        QTest::newRow("40 digits")
            << QByteArray(R"("payment_qr_timeout_seconds": "1234567890123456789012345678901234567890", "show_popular_items": "yes")")
            << qint64(300) << true;
        // A list or an object gives the default for the field, the same as leaving it out, and
        // does not fail the load.
        QTest::newRow("wrong kinds") << QByteArray(R"("payment_qr_timeout_seconds": [], "show_popular_items": {})")
                                     << qint64(300) << true;
    }
    void lenientFields()
    {
        QFETCH(QByteArray, extra);
        QFETCH(qint64, timeout);
        QFETCH(bool, showPopular);
        const PosBootstrap b = PosBootstrap::fromJson(boot(extra));
        QCOMPARE(b.paymentQrTimeoutSeconds, timeout);
        QCOMPARE(b.showPopularItems, showPopular);
    }

    void languagesAndCatalogs()
    {
        const PosBootstrap b = PosBootstrap::fromJson(boot(R"("languages": {
            "show_switcher": true,
            "supported": [{"code": " HI ", "name": " Hindi "}, {"code": "  ", "name": "Blank"}, "fr",
                          {"code": "ar", "is_rtl": true}],
            "catalogs": {
                "EN": {"cartTitle": "Basket"},
                " Hi ": {"cartTitle": "  टोकरी ", "blank": "  ", "gone": null, "count": 3},
                "fr": {"only": " "},
                "de": "not an object"
            }})"));
        QVERIFY(b.showLanguageSwitcher);
        // The blank code and the bare text "fr" are skipped, which leaves two of the four entries.
        QCOMPARE(b.languages.size(), 2);
        QCOMPARE(b.languages.at(0), (PosLanguageOption{"hi", "Hindi", false}));
        QVERIFY(b.languages.at(1).isRtl);
        QCOMPARE(PosLanguageOption::fromJson(b.languages.at(1).toJson()), b.languages.at(1));
        // English is dropped, "fr" has only a blank text and so ends up empty, and "de" is not an
        // object. Only " Hi " is left, under its normalised code.
        QCOMPARE(b.catalogs.keys(), QStringList{"hi"});
        // The spaces around the text are kept: trimming only decides whether a text is blank. The
        // number becomes text and null is dropped.
        const QMap<QString, QString> expected{{"cartTitle", "  टोकरी "}, {"count", "3"}};
        QCOMPARE(b.catalogs.value("hi"), expected);

        // Catalogs that are not an object are ignored rather than failing the load.
        QVERIFY(PosBootstrap::fromJson(boot(R"("languages": {"catalogs": [1]})")).catalogs.isEmpty());
    }

    void orderTypes_data()
    {
        QTest::addColumn<QByteArray>("ordering");
        QTest::addColumn<QStringList>("active");
        QTest::addColumn<bool>("delivery");
        // An empty list counts as no choice, not as no order types, so all three stay active.
        QTest::newRow("empty list") << QByteArray(R"({"pos_order_types": []})")
                                    << QStringList{"dine_in", "takeaway", "delivery"} << true;
        QTest::newRow("text elements only") << QByteArray(R"({"pos_order_types": ["takeaway", 3]})")
                                            << QStringList{"takeaway"} << false;
        // No list is given, so the full set is used, less delivery.
        QTest::newRow("delivery switched off")
            << QByteArray(R"({"enable_delivery": false})") << QStringList{"dine_in", "takeaway"} << false;
        // Delivery needs both the switch and a place in the list.
        QTest::newRow("delivery not listed")
            << QByteArray(R"({"enable_delivery": true, "pos_order_types": ["dine_in", "takeaway"]})")
            << QStringList{"dine_in", "takeaway"} << false;
        QTest::newRow("pickup and dine-in switches do not filter")
            << QByteArray(R"({"enable_pickup": false, "enable_dine_in": false, "pos_order_types": ["dine_in", "delivery"]})")
            << QStringList{"dine_in", "delivery"} << true;
    }
    void orderTypes()
    {
        QFETCH(QByteArray, ordering);
        QFETCH(QStringList, active);
        QFETCH(bool, delivery);
        const PosOrderingSettings settings = PosOrderingSettings::fromJson(obj(ordering));
        QCOMPARE(settings.activePosOrderTypes(), active);
        QCOMPARE(settings.allowsPosDelivery(), delivery);
        // The same settings placed inside a whole bootstrap must give the same answer.
        const PosBootstrap b = PosBootstrap::fromJson(
            obj(R"({"branch": {"name": "B"}, "restaurant": {"name": "R", "ordering": )" + ordering + "}}"));
        QCOMPARE(b.allowsPosDelivery(), delivery);
    }

    void tipPresets_data()
    {
        QTest::addColumn<QByteArray>("tips");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QList<double>>("presets");
        const QList<double> defaults{10, 15, 18, 20};
        // 5 stays and "7.5" is converted; text that is no number, the negative value and null are
        // dropped.
        QTest::newRow("mixed") << QByteArray(R"({"presets": [5, "7.5", "x", -2, null]})") << true << QList<double>{5, 7.5};
        // Zero is no usable tip, and a list left with nothing falls back to the defaults.
        QTest::newRow("zero alone") << QByteArray(R"({"presets": [0]})") << true << defaults;
        QTest::newRow("not a list") << QByteArray(R"({"presets": "5,10"})") << true << defaults;
        // The text "false" does not switch tips off, although it does count as false for
        // show_popular_items.
        QTest::newRow("enabled as text stays on") << QByteArray(R"({"enabled": "false"})") << true << defaults;
        QTest::newRow("enabled false") << QByteArray(R"({"enabled": false})") << false << defaults;
    }
    void tipPresets()
    {
        QFETCH(QByteArray, tips);
        QFETCH(bool, enabled);
        QFETCH(QList<double>, presets);
        const TipSettings settings = TipSettings::fromJson(obj(tips));
        QCOMPARE(settings.enabled, enabled);
        QCOMPARE(settings.presets, presets);
    }

    void paymentGateway()
    {
        const PaymentGatewayOption gateway = PaymentGatewayOption::fromJson(obj(R"({"slug": "phonepe"})"));
        QCOMPARE(gateway.label, QStringLiteral("phonepe"));
        QVERIFY(gateway.isDynamicQr());
        // The values filled in on reading are written out, so reading the result back gives an
        // equal gateway.
        QCOMPARE(gateway.toJson(), obj(R"({"slug": "phonepe", "label": "phonepe", "type": "dynamic_qr"})"));
        QCOMPARE(PaymentGatewayOption::fromJson(gateway.toJson()), gateway);
    }

    void marketplaces()
    {
        const PosBootstrap b = PosBootstrap::fromJson(boot(R"("marketplace_platforms": [
            {"provider": " Zomato ", "label": " Zomato Orders "}, {"provider": "SWIGGY"},
            {"label": "no provider"}, {"provider": 7, "label": null}, "ubereats"])"));
        // Five entries give three: the one without a provider and the bare text are skipped.
        QCOMPARE(b.marketplacePlatforms.size(), 3);
        QCOMPARE(b.marketplacePlatforms.at(0), (MarketplacePlatformInfo{"zomato", "Zomato Orders"}));
        // The provider is lower-cased for matching, while the label falls back to it as it was
        // written.
        QCOMPARE(b.marketplacePlatforms.at(1), (MarketplacePlatformInfo{"swiggy", "SWIGGY"}));
        // A numeric provider becomes text, and its null label counts as missing.
        QCOMPARE(b.marketplacePlatforms.at(2), (MarketplacePlatformInfo{"7", "7"}));
        QVERIFY(b.marketplaceEnabled(" Swiggy "));
        QVERIFY(!b.marketplaceEnabled("ubereats"));
        QVERIFY(!b.marketplaceEnabled(""));
    }

    void openingHours()
    {
        const PosOpeningHours hours = PosOpeningHours::fromJson(obj(R"({
            "enabled": "1", "timezone": "  ",
            "schedule": {"mon": ["09:00-17:00", "lunch", null], "tue": "09:00-17:00", "sun": ["10:00-14:00"]}})"));
        QVERIFY(hours.enabled);
        QCOMPARE(hours.timezone, QStringLiteral("UTC"));
        // Three days were sent, but the schedule is filled up to seven in a fixed order, from mon
        // at 0 to sun at 6.
        QCOMPARE(hours.schedule.size(), 7);
        QCOMPARE(hours.schedule.at(0), (std::pair<QString, QStringList>{"mon", {"09:00-17:00"}}));
        // A day given as text instead of a list ends up with no hours and does not fail the read.
        QCOMPARE(hours.schedule.at(1), (std::pair<QString, QStringList>{"tue", {}}));
        QCOMPARE(hours.schedule.at(6), (std::pair<QString, QStringList>{"sun", {"10:00-14:00"}}));
        // A schedule that is a list has no day names, so it stays wholly empty rather than getting
        // seven empty days.
        QVERIFY(PosOpeningHours::fromJson(obj(R"({"schedule": [["09:00-17:00"]]})")).schedule.isEmpty());

        const PosOpeningHoursPayload payload = PosOpeningHoursPayload::fromJson(obj(R"({
            "accept_online_orders": "0", "restaurant_timezone": "Asia/Kolkata",
            "opening_hours": {"timezone": " Europe/Paris "},
            "guest_ordering": {"offline_reason": "outside_hours", "next_opens_is_today": 1},
            "timezones": ["UTC", "", null, 5]})"));
        QVERIFY(!payload.acceptOnlineOrders);
        // The zone inside opening_hours, trimmed, is used even though restaurant_timezone names
        // another.
        QCOMPARE(payload.openingHours.timezone, QStringLiteral("Europe/Paris"));
        QVERIFY(payload.guestOrdering.isOutsideHours());
        QVERIFY(payload.guestOrdering.nextOpensIsToday);
        // Empty text and null are dropped, and 5 becomes "5".
        QCOMPARE(payload.timezones, (QStringList{"UTC", "5"}));
    }

    void syncStatus()
    {
        const PosSyncStatus status = PosSyncStatus::fromJson(obj(R"({
            "sync": {"menu_revision": "m2"}, "min_version": "99.0", "app_update": {}})"));
        QCOMPARE(status.menuRevision, std::optional<QString>("m2"));
        QCOMPARE(status.bootstrapRevision, std::nullopt);
        // The minimum of 99.0 sits at the top level, yet it counts only because an app_update
        // object is there, even an empty one. Without that object, as in the next check, no update
        // is reported.
        QVERIFY(status.appUpdate.isRequired());
        QVERIFY(PosSyncStatus::fromJson(obj(R"({"min_version": "99.0"})")).appUpdate.isNone());
    }
};

QTEST_GUILESS_MAIN(TestBootstrap)
#include "tst_bootstrap.moc"
