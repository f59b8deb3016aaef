/*
 * Checks how the session, staff profile, restaurant, branch, device, branding and shift types are
 * read from JSON, and for several of them how they are written back. Fixtures are JSON text that
 * obj() turns into an object; a type's fromJson reads it, and the result is compared field by
 * field or sent through toJson and read again. Inputs that must be refused sit in data tables
 * whose rows expect JsonFormatError. Qt Test feeds a slot from the _data slot of the same name,
 * and the slots share no state, so none relies on another having run.
 */
#include <QJsonDocument>
#include <QtTest>

#include "models/session.h"
#include "models/venue.h"
#include "utils/pos_errors.h"

namespace {
// Unparsable text ends the whole run through qFatal, so a typo in a fixture cannot pass as an
// empty object. Text that parses but has a list at its root still comes back as an empty object,
// because that is what QJsonDocument::object() gives.
QJsonObject obj(const char *jsonText)
{
    QJsonParseError error;
    const auto doc = QJsonDocument::fromJson(QByteArray(jsonText), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s", jsonText);
    return doc.object();
}
} // namespace

class TestSessionVenue : public QObject
{
    Q_OBJECT
private slots:
    void sessionRoundTrip()
    {
        // Numbers and flags arrive here as text as well: "3" must read as 3, "17" as 17 and "1" as
        // true.
        const PosSession full = PosSession::fromJson(obj(R"({
            "server_url": "pos.example", "token": "t", "restaurant_id": "3",
            "branch_id": 4, "user_id": "17", "user_name": "Ana", "user_email": "a@x",
            "has_pos_pin": "1"})"));
        QCOMPARE(full.restaurantId, 3);
        QCOMPARE(full.userId, std::optional<qint64>(17));
        QVERIFY(full.hasPosPin);
        QCOMPARE(PosSession::fromJson(full.toJson()), full);

        // The two kinds of field differ when nothing is given: the optional userId becomes
        // nullopt, while the plain restaurantId becomes 0.
        const PosSession bare = PosSession::fromJson(obj(R"({"server_url": "s", "token": "t", "user_id": null})"));
        QCOMPARE(bare.userId, std::nullopt);
        QCOMPARE(bare.restaurantId, 0);
        const QJsonObject written = bare.toJson();
        // Unset optionals are left out of the written object rather than written as null, but the
        // flag is written even when false. Reading the result must still give an equal session.
        QVERIFY(!written.contains("user_id"));
        QVERIFY(!written.contains("user_name"));
        QCOMPARE(written.value("has_pos_pin"), QJsonValue(false));
        QCOMPARE(PosSession::fromJson(written), bare);
    }

    void sessionRejectsBadStoredForm_data()
    {
        // server_url and token must both be text, and a null token counts as missing. An optional
        // field may be absent, yet if present with a number, as user_name is here, the whole
        // session is refused.
        QTest::addColumn<QString>("json");
        QTest::newRow("no token") << R"({"server_url": "s"})";
        QTest::newRow("null token") << R"({"server_url": "s", "token": null})";
        QTest::newRow("numeric server_url") << R"({"server_url": 5, "token": "t"})";
        QTest::newRow("numeric user_name") << R"({"server_url": "s", "token": "t", "user_name": 5})";
    }
    void sessionRejectsBadStoredForm()
    {
        QFETCH(QString, json);
        // Only JsonFormatError satisfies the macro. A broken fixture cannot do so by accident,
        // since obj() aborts instead of throwing.
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, PosSession::fromJson(obj(json.toUtf8().constData())));
    }

    void sessionBaseUrls()
    {
        PosSession session;
        session.serverUrl = QStringLiteral("  https://pos.example//  ");
        QCOMPARE(session.v1BaseUrl(), QStringLiteral("https://pos.example/api/v1"));
        QCOMPARE(session.apiBaseUrl(), QStringLiteral("https://pos.example/api/v1/pos"));
        QCOMPARE(session.authBaseUrl(), QStringLiteral("https://pos.example/api/v1/auth"));
    }

    void sessionCopyWithKeepsWhatIsNotNamed()
    {
        PosSession session;
        session.serverUrl = "s";
        session.token = "t";
        session.userEmail = "e";
        session.userId = 5;
        session.userName = "Old";
        // The argument is built with designated initialisers, which C++ requires in the order the
        // members are declared. Members left out must keep the session's value, including the
        // optional ones, rather than being cleared.
        const PosSession copy = session.copyWith({.branchId = 9, .hasPosPin = true});
        QCOMPARE(copy.branchId, 9);
        QVERIFY(copy.hasPosPin);
        QCOMPARE(copy.userId, std::optional<qint64>(5));
        QCOMPARE(copy.userName, std::optional<QString>("Old"));
        QCOMPARE(copy.userEmail, std::optional<QString>("e"));
        QCOMPARE(copy.token, QStringLiteral("t"));
        QCOMPARE(session.copyWith({.userId = 6, .userName = "New"}).userName, std::optional<QString>("New"));
    }

    void permissionKeys_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("expected");
        // Within an object only nested lists and objects give keys: "note" holds plain text and
        // adds nothing, though the same text inside a list would count. "deep" sorts before
        // "menu", so view_orders comes first, and " view_menu " is trimmed.
        QTest::newRow("grouped lists, text in object ignored")
            << R"({"permissions": {"menu": [" view_menu ", "manage_menu"], "note": "access_pos", "deep": {"x": ["view_orders"]}}})"
            << QStringList{"view_orders", "view_menu", "manage_menu"}; // object keys come sorted
        // Text entries and objects share one duplicate check, so view_menu appears once. In the
        // third entry key wins over slug and is trimmed to "a"; the number, the nested list and
        // the blank text give nothing.
        QTest::newRow("object and text give one key")
            << R"({"permissions": [{"slug": "view_menu"}, "view_menu", {"key": " a ", "slug": "b"}, {"name": "c"}, 7, ["nested"], "  "]})"
            << QStringList{"view_menu", "a", "c"};
        // A key of 5 is present but not text, so the first entry is dropped without trying its
        // slug. A null key counts as absent, so the second entry goes on to slug and gives "t".
        QTest::newRow("first present of key/slug/name decides")
            << R"({"permissions": [{"key": 5, "slug": "s"}, {"key": null, "slug": "t"}]})"
            << QStringList{"t"};
        // The sources are tried in order: permissions at the top, then those of the user, then the
        // roles. Null lets the search go on, and the first usable source ends it, so "x" from the
        // roles is not added.
        QTest::newRow("null permissions fall to user")
            << R"({"permissions": null, "user": {"permissions": ["access_pos"]}, "roles": [{"permissions": ["x"]}]})"
            << QStringList{"access_pos"};
        // The user object has no permissions, so the roles are read. The first gives b and a, the
        // text "owner" is skipped, and the last adds only c because a is already there.
        QTest::newRow("roles in order, duplicates once")
            << R"({"user": {"id": 1}, "roles": [{"permissions": ["b", "a"]}, "owner", {"permissions": {"g": ["a", "c"]}}]})"
            << QStringList{"b", "a", "c"};
        // Text at the top level is not null, so it ends the search although it yields no keys. The
        // result is empty rather than "x".
        QTest::newRow("present but unusable source stops the search")
            << R"({"permissions": "access_pos", "roles": [{"permissions": ["x"]}]})"
            << QStringList{};
        QTest::newRow("nothing") << R"({})" << QStringList{};
    }
    void permissionKeys()
    {
        QFETCH(QString, json);
        QFETCH(QStringList, expected);
        QCOMPARE(collectPermissionKeys(obj(json.toUtf8().constData())), expected);
    }

    void staffProfile()
    {
        // Restaurant id 1 is listed twice on purpose, with branches 10 and 11 in the first entry
        // and 12 in the second, so that the lookups below show which entry is used.
        const StaffProfile profile = StaffProfile::fromJson(obj(R"({
            "user": {"id": "8", "name": "Ana", "has_pos_pin": true},
            "restaurants": [
                {"id": 1, "name": "R1", "slug": "r1", "role": "owner",
                 "branches": [{"id": 10, "name": "B10", "is_default": "true"}, {"id": 11, "name": "B11"}]},
                {"id": 1, "name": "R1 again", "branches": [{"id": 12, "name": "B12"}]}
            ],
            "current_restaurant": {},
            "permissions": ["access_pos"]})"));
        QCOMPARE(profile.user.id, 8);
        QCOMPARE(profile.user.email, QString());
        QVERIFY(profile.restaurants.at(0).branches.at(0).isDefault);
        // An empty object still counts as a current restaurant and gives id 0, whereas the absent
        // current_branch gives nullopt. Code using these must not take 0 for "not set".
        QCOMPARE(profile.currentRestaurantId, std::optional<qint64>(0));
        QCOMPARE(profile.currentBranchId, std::nullopt);
        QCOMPARE(profile.permissions, QStringList{"access_pos"});
        QVERIFY(profile.canAccessLocation(1, 11));
        QVERIFY(!profile.canAccessLocation(1, 12)); // the first restaurant with the id decides
        // Branch 10 exists, but under restaurant 1; the branch has to belong to the restaurant
        // that is asked about.
        QVERIFY(!profile.canAccessLocation(2, 10));
        QCOMPARE(profile.restaurantOption(1)->name, QStringLiteral("R1"));
        // An unknown id gives an empty result that tests false, so callers must test it before
        // using -> as the line above does.
        QVERIFY(!profile.restaurantOption(3));

        // An empty object is a valid profile made of defaults. Missing parts are tolerated; parts
        // of the wrong kind are what staffProfileReadingFailures covers.
        const StaffProfile empty = StaffProfile::fromJson({});
        QCOMPARE(empty.user.id, 0);
        QVERIFY(!empty.user.hasPosPin);
        QVERIFY(empty.restaurants.isEmpty());
        QVERIFY(empty.permissions.isEmpty());
    }

    void contextPicker_data()
    {
        QTest::addColumn<QString>("restaurants");
        QTest::addColumn<bool>("needed");
        // The picker is needed only when there is something to choose: more than one restaurant,
        // or a lone restaurant with more than one branch. Two restaurants are enough even when
        // neither lists a branch.
        QTest::newRow("none") << "[]" << false;
        QTest::newRow("one with one branch") << R"([{"id":1,"name":"a","branches":[{"id":1,"name":"x"}]}])" << false;
        QTest::newRow("one with two branches")
            << R"([{"id":1,"name":"a","branches":[{"id":1,"name":"x"},{"id":2,"name":"y"}]}])" << true;
        QTest::newRow("two restaurants") << R"([{"id":1,"name":"a"},{"id":2,"name":"b"}])" << true;
    }
    void contextPicker()
    {
        QFETCH(QString, restaurants);
        QFETCH(bool, needed);
        // The column holds just the list, so it is wrapped into a full profile object here.
        const QByteArray json = "{\"restaurants\": " + restaurants.toUtf8() + "}";
        QCOMPARE(StaffProfile::fromJson(obj(json.constData())).needsContextPicker(), needed);
    }

    void staffProfileReadingFailures_data()
    {
        QTest::addColumn<QString>("json");
        // A fault deep inside fails the whole profile: one branch without a name is not skipped
        // but refuses everything. Contrast this with permission lists, where unusable entries are
        // dropped.
        QTest::newRow("restaurant not an object") << R"({"restaurants": [1]})";
        QTest::newRow("branch without name") << R"({"restaurants": [{"id": 1, "name": "a", "branches": [{"id": 2}]}]})";
        QTest::newRow("numeric slug") << R"({"restaurants": [{"id": 1, "name": "a", "slug": 3}]})";
        QTest::newRow("user as list") << R"({"user": []})";
        QTest::newRow("current_branch as number") << R"({"current_branch": 4})";
        QTest::newRow("restaurants as object") << R"({"restaurants": {}})";
    }
    void staffProfileReadingFailures()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, StaffProfile::fromJson(obj(json.toUtf8().constData())));
    }

    void restaurantDefaults()
    {
        // Only the name is needed for a restaurant to be read. A blank tax_id is treated as not
        // given.
        const PosRestaurantInfo r = PosRestaurantInfo::fromJson(obj(R"({"id": "2", "name": "R", "tax_id": "  "})"));
        QCOMPARE(r.id, 2);
        QCOMPARE(r.taxId, std::nullopt);
        QCOMPARE(r.defaultCurrency, QStringLiteral("USD"));
        QVERIFY(!r.serviceCharge.enabled);
        QCOMPARE(r.serviceCharge.label, QStringLiteral("Service charge"));
        QVERIFY(r.taxSettings.pricesIncludeTax);
        QCOMPARE(r.orderTypeSurchargeSettings, defaultSurchargeSettings());
        QVERIFY(r.orderTypeCharges.isEmpty());
        // The extra parentheses are needed because the preprocessor would split the braced list at
        // its commas and hand QCOMPARE too many arguments.
        QCOMPARE(r.ordering.activePosOrderTypes(), (QStringList{"dine_in", "takeaway", "delivery"}));
        QVERIFY(r.tips.enabled);
        QCOMPARE(r.tips.presets, (QList<double>{10, 15, 18, 20}));

        // Text values are trimmed, but the currency keeps its case: "inr" is not turned into
        // "INR".
        const PosRestaurantInfo set = PosRestaurantInfo::fromJson(obj(R"({
            "name": "R", "tax_id": " GST1 ", "default_currency": "inr",
            "service_charge": {"enabled": true, "rate": 5},
            "order_type_surcharge_settings": {"delivery": {"strategy": "item"}},
            "tips": {"enabled": false, "presets": [3]}})"));
        QCOMPARE(set.taxId, std::optional<QString>("GST1"));
        QCOMPARE(set.defaultCurrency, QStringLiteral("inr"));
        QVERIFY(set.serviceCharge.enabled);
        // Settings that are given replace the defaults as a whole; nothing from
        // defaultSurchargeSettings() is merged in. The tip presets below behave the same way.
        QCOMPARE(set.orderTypeSurchargeSettings, obj(R"({"delivery": {"strategy": "item"}})"));
        QVERIFY(!set.tips.enabled);
        QCOMPARE(set.tips.presets, QList<double>{3});
    }

    void restaurantReadingFailures_data()
    {
        QTest::addColumn<QString>("json");
        // Nested settings may be missing but must be objects when present; an empty list is
        // refused too, not read as empty settings.
        QTest::newRow("no name") << R"({"id": 1})";
        QTest::newRow("tax_settings as list") << R"({"name": "R", "tax_settings": []})";
        QTest::newRow("ordering as text") << R"({"name": "R", "ordering": "x"})";
        QTest::newRow("logo_url as number") << R"({"name": "R", "logo_url": 1})";
        QTest::newRow("tips as list") << R"({"name": "R", "tips": [5]})";
    }
    void restaurantReadingFailures()
    {
        QFETCH(QString, json);
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, PosRestaurantInfo::fromJson(obj(json.toUtf8().constData())));
    }

    void branchKeepsAddressThroughToJson()
    {
        // The address is trimmed on reading, so the round trip compares the trimmed form. A blank
        // one becomes nullopt, and toJson then leaves the key out.
        const PosBranchInfo branch = PosBranchInfo::fromJson(obj(R"({"id": 3, "name": "Main", "address": "  1 High St "})"));
        QCOMPARE(branch.address, std::optional<QString>("1 High St"));
        QCOMPARE(PosBranchInfo::fromJson(branch.toJson()), branch);
        const PosBranchInfo blank = PosBranchInfo::fromJson(obj(R"({"id": 3, "name": "Main", "address": " "})"));
        QCOMPARE(blank.address, std::nullopt);
        QVERIFY(!blank.toJson().contains("address"));
    }

    void terminalAndBinding()
    {
        // Terminal codes are put in upper case on reading, here and in the device binding below,
        // so "pos-1a" and "POS-1A" name the same terminal.
        const PosTerminalInfo terminal = PosTerminalInfo::fromJson(obj(R"({"id": 1, "code": "pos-1a", "sync_token": "k"})"));
        QCOMPARE(terminal.code, QStringLiteral("POS-1A"));
        QCOMPARE(terminal.name, QString());
        QCOMPARE(terminal.syncToken, std::optional<QString>("k"));

        const PosDeviceBinding binding = PosDeviceBinding::fromJson(
            obj(R"({"restaurant_id": "2", "branch_id": 3, "terminal_code": "t-9", "branch_name": "B"})"));
        QCOMPARE(binding.terminalCode, QStringLiteral("T-9"));
        const QJsonObject written = binding.toJson();
        QVERIFY(!written.contains("restaurant_name"));
        QCOMPARE(PosDeviceBinding::fromJson(written), binding);

        // A missing device id reads as empty text, but an expires_at that is a number is refused.
        const PosPairingStartResult pairing = PosPairingStartResult::fromJson(obj(R"({"pairing_code": "AB12"})"));
        QCOMPARE(pairing.pairingCode, QStringLiteral("AB12"));
        QCOMPARE(pairing.deviceUuid, QString());
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, PosPairingStartResult::fromJson(obj(R"({"expires_at": 5})")));
    }

    void workModeNames()
    {
        // Each mode must survive the trip to its name and back, so a mode added to the enum should
        // be added to this list as well.
        for (PosWorkMode mode : {PosWorkMode::register_, PosWorkMode::waiter, PosWorkMode::kitchen})
            QCOMPARE(posWorkModeFromName(posWorkModeName(mode)), std::optional<PosWorkMode>(mode));
        // The enumerator ends in an underscore because register is a C++ keyword; the stored name
        // must not carry it.
        QCOMPARE(posWorkModeName(PosWorkMode::register_), QStringLiteral("register"));
        QCOMPARE(posWorkModeFromName(" Kitchen "), std::optional<PosWorkMode>(PosWorkMode::kitchen));
        QCOMPARE(posWorkModeFromName("bar"), std::nullopt);
        QCOMPARE(posWorkModeFromName(QString()), std::nullopt);
    }

    void brandingLogoWidth_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<int>("expected");
        // Readable widths are held between 24 and 360, so 1000 gives 360 and -5 gives 24;
        // fractions are cut, so 120.7 gives 120. Unreadable ones give the default 40 instead: 1e30
        // and the 40-digit text do not fit a 64-bit integer, while 9007199254740993 does and is
        // limited to 360. The "absent" row in fact sends an explicit null.
        QTest::newRow("absent") << "null" << 40;
        QTest::newRow("1000") << "1000" << 360;
        QTest::newRow("text 12") << "\"12\"" << 24;
        QTest::newRow("in range") << "120.7" << 120;
        QTest::newRow("1e30") << "1e30" << 40;
        QTest::newRow("40 digits") << "\"1234567890123456789012345678901234567890\"" << 40;
        QTest::newRow("huge exact int") << "9007199254740993" << 360;
        QTest::newRow("negative") << "-5" << 24;
    }
    void brandingLogoWidth()
    {
        QFETCH(QString, width);
        QFETCH(int, expected);
        const QByteArray json = "{\"logo_width\": " + width.toUtf8() + "}";
        QCOMPARE(PosPlatformBranding::fromJson(obj(json.constData())).logoWidth, expected);
    }

    void brandingDefaultsAndRoundTrip()
    {
        const PosPlatformBranding defaults = PosPlatformBranding::fromJson(obj(R"({"name": "   "})"));
        QCOMPARE(defaults.name, QStringLiteral("KOVRA POS"));
        QVERIFY(defaults.showName);
        QVERIFY(!defaults.poweredByVisible);
        // Reading an object without usable values must equal a default-constructed value, so
        // defaults changed in one place must be changed in the other.
        QCOMPARE(defaults, PosPlatformBranding());

        const PosPlatformBranding set = PosPlatformBranding::fromJson(obj(R"({
            "name": " Acme ", "tagline": "  ", "admin_logo_url": " /l.png ", "show_name": "0",
            "powered_by_text": "By", "powered_by_visible": 1})"));
        QCOMPARE(set.name, QStringLiteral("Acme"));
        // A blank tagline stays present as empty text, unlike a blank tax id or address, which
        // becomes nullopt.
        QCOMPARE(set.tagline, std::optional<QString>(QString()));
        QCOMPARE(set.adminLogoUrl, std::optional<QString>("/l.png"));
        QVERIFY(!set.showName);
        QVERIFY(set.poweredByVisible);
        QCOMPARE(PosPlatformBranding::fromJson(set.toJson()), set);
        QVERIFY(!set.toJson().contains("powered_by_logo_url"));
    }

    void shifts()
    {
        const PosShift shift = PosShift::fromJson(
            obj(R"({"id": "4", "opening_float": "100.50", "opened_at": "2024-01-01T09:00:00Z", "opened_by": {"name": "Bo"}})"));
        QCOMPARE(shift.openingFloat, std::optional<double>(100.5));
        QCOMPARE(shift.openedByName, std::optional<QString>("Bo"));
        // An opening float that is not a number is dropped quietly, but an opened_by that is not
        // an object is refused on the next line.
        QCOMPARE(PosShift::fromJson(obj(R"({"opening_float": "x"})")).openingFloat, std::nullopt);
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, PosShift::fromJson(obj(R"({"opened_by": "Bo"})")));

        // Payment methods are read entry by entry: the number under "card" is skipped, while the
        // empty object under "upi" is kept with zero totals. A null amount reads as 0.
        const PosShiftCloseSummary summary = PosShiftCloseSummary::fromJson(obj(R"({
            "orders_count": "12", "orders_total": "250.5", "expected_cash": null, "shift_id": 3,
            "payment_methods": {"cash": {"count": 3, "total": "90"}, "card": 5, "upi": {}}})"));
        QCOMPARE(summary.ordersCount, 12);
        QCOMPARE(summary.ordersTotal, 250.5);
        QCOMPARE(summary.expectedCash, 0.0);
        QCOMPARE(summary.paymentMethods.keys(), (QStringList{"cash", "upi"}));
        QCOMPARE(summary.paymentMethods.value("cash"), (PosShiftPaymentMethodTotal{3, 90.0}));
        QCOMPARE(summary.paymentMethods.value("upi"), (PosShiftPaymentMethodTotal{0, 0.0}));
        // A list in place of the methods gives an empty map and does not throw, unlike the wrongly
        // typed parts of a profile or restaurant.
        QVERIFY(PosShiftCloseSummary::fromJson(obj(R"({"payment_methods": [1]})")).paymentMethods.isEmpty());
    }
};

// The guiless main creates a QCoreApplication, so no display is needed. The moc include must
// follow, because the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestSessionVenue)
#include "tst_session_venue.moc"
