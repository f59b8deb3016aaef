// The register's top bar and shift chip: controls, labels and badges by
// width and rights, the title block, the help links, the opening time.
#include <QtTest>

#include <QDesktopServices>

#include "l10n/pos_translation_store.h"
#include "register_controls_fixture.h"
#include "screens/register/header/pos_register_app_bar_state.h"
#include "screens/register/header/pos_shift_control_state.h"

using namespace controls_fixture;

namespace {

// Gives an empty map for a control that is not in the bar. Its fields then read as empty strings,
// just like a control without a label or badge, so a check for an empty value does not prove that
// the control is there.
QVariantMap control(const PosRegisterAppBarState &bar, const QString &key)
{
    for (const QVariant &c : bar.controls())
        if (c.toMap().value("key").toString() == key)
            return c.toMap();
    return {};
}

// Keeps the bar's order, so comparing the result with a list checks the sequence as well as the
// contents.
QStringList keys(const PosRegisterAppBarState &bar)
{
    QStringList list;
    for (const QVariant &c : bar.controls())
        list << c.toMap().value("key").toString();
    return list;
}

// Enough for all seven controls of the widest layout, once the kitchen control is switched on.
const QStringList managerRights{"access_pos", "view_orders", "view_menu", "manage_shifts"};

} // namespace

// Receives the links the bar opens, in place of the system's handler.
class LinkSink : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by its name with the URL, so it has to be a slot known to the
    // meta-object system.
    void open(const QUrl &url) { urls << url; }
};

// Works on the state objects directly, without QML. Each test that needs a controller signs in its
// own Rig, so rights and bootstrap data can differ from test to test.
class TestRegisterHeader : public QObject
{
    Q_OBJECT

private slots:
    void badgeText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "";
        QTest::newRow("9") << 9 << "9";
        // Nine is the last number shown as it is; from ten on the text stays "9+". Zero and
        // negative counts give no badge at all.
        QTest::newRow("10") << 10 << "9+";
        QTest::newRow("negative") << -3 << "";
    }

    void badgeText()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(PosRegisterAppBarState::badgeText(count), text);
    }

    void controlsByWidth_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QStringList>("controls");
        QTest::addColumn<bool>("labels");
        // 1280 is the narrowest width with labels, so the next row, one pixel less, has the same
        // controls without them.
        QTest::newRow("1280: labels") << QSize(1280, 800)
                                      << QStringList{"kitchen", "menu", "table", "delivery", "orders",
                                                     "notifications", "refresh"}
                                      << true;
        QTest::newRow("1279: no labels") << QSize(1279, 800)
                                         << QStringList{"kitchen", "menu", "table", "delivery", "orders",
                                                        "notifications", "refresh"}
                                         << false;
        QTest::newRow("390 handheld") << QSize(390, 844) << QStringList{"kitchen", "table"} << false;
    }

    void controlsByWidth()
    {
        QFETCH(QSize, window);
        QFETCH(QStringList, controls);
        QFETCH(bool, labels);
        Rig rig;
        signIn(rig, managerRights);
        PosRegisterAppBarState bar;
        bar.setController(rig.controller.get());
        // The kitchen control depends on this switch as well as on the width; the expected lists
        // all include it.
        bar.setShowKitchen(true);
        bar.setWindowWidth(window.width());
        bar.setWindowHeight(window.height());
        QCOMPARE(keys(bar), controls);
        QCOMPARE(bar.wide(), labels);
        // Only controls expected in this row are looked at, because a missing one would also read
        // as having no label. At 1279, for example, labels is false and the text has to be empty.
        for (const QString &key : {QStringLiteral("kitchen"), QStringLiteral("menu"), QStringLiteral("orders")}) {
            if (controls.contains(key))
                QCOMPARE(!control(bar, key).value("label").toString().isEmpty(), labels);
        }
        // Good enough to tell this test's three widths apart; the bar itself also takes the height
        // into account through setWindowHeight.
        const bool handheld = window.width() < 600;
        // Table and Delivery carry their labels at every non-handheld width.
        QCOMPARE(control(bar, "table").value("label").toString(), handheld ? QString() : QStringLiteral("Table"));
        // A handheld has no Delivery control at all, so there is no label to compare.
        if (!handheld)
            QCOMPARE(control(bar, "delivery").value("label").toString(), QStringLiteral("Delivery"));
        QCOMPARE(bar.showShiftControl(), !handheld);
        QCOMPARE(bar.showOfflineAndPrinter(), !handheld);
    }

    void brandMarkAndTitle()
    {
        Rig rig;
        signIn(rig, {"access_pos"});
        PosRegisterAppBarState bar;
        bar.setController(rig.controller.get());
        bar.setWindowHeight(844);
        // 399 and 400 are the two sides of the limit for the brand mark. Both are handheld widths,
        // so from 400 on it appears in its compact form.
        bar.setWindowWidth(399);
        QVERIFY(bar.handheld());
        QVERIFY(!bar.showBrandMark());
        bar.setWindowWidth(400);
        QVERIFY(bar.showBrandMark());
        QVERIFY(bar.brandCompact());
        bar.setWindowWidth(1280);
        bar.setWindowHeight(800);
        QVERIFY(bar.showBrandMark());
        QVERIFY(!bar.brandCompact());
        QCOMPARE(bar.titleSpacing(), 14.0);
        // Just below 700 the gap is already the narrow one, 10 instead of the 14 at 1280.
        bar.setWindowWidth(699);
        QCOMPARE(bar.titleSpacing(), 10.0);

        QCOMPARE(bar.title(), QStringLiteral("Spice Route"));
        QCOMPARE(bar.branchName(), QStringLiteral("Branch 9"));
        QCOMPARE(bar.titleTooltip(), QStringLiteral("Spice Route · Branch 9 · Asha"));
        // The sign-in data has no logo, and that has to come out as an empty address and not as
        // the bare server address.
        QVERIFY(bar.logoUrl().isEmpty());

        // Without a controller the title and its tooltip both fall back to "POS", so the bar can
        // be shown before it is connected.
        PosRegisterAppBarState signedOut;
        QCOMPARE(signedOut.title(), QStringLiteral("POS"));
        QCOMPARE(signedOut.titleTooltip(), QStringLiteral("POS"));
    }

    void logoIsResolvedAgainstTheServer()
    {
        Rig rig;
        QJsonObject restaurant{{"id", 3}, {"name", "Spice Route"}, {"logo_url", "/media/logo.png"}};
        signIn(rig, {"access_pos"}, QJsonObject{{"restaurant", restaurant}});
        PosRegisterAppBarState bar;
        bar.setController(rig.controller.get());
        // The bootstrap holds only a path; the server's address is put in front of it to give an
        // address that an image can be loaded from.
        QCOMPARE(bar.logoUrl(), rig.server.url() + QStringLiteral("/media/logo.png"));
    }

    void tableControl()
    {
        Rig rig;
        signIn(rig, {"access_pos"});
        PosRegisterAppBarState bar;
        bar.setController(rig.controller.get());
        // A copy of the control as it is now, which is why it is fetched again after the table has
        // been chosen.
        QVariantMap table = control(bar, "table");
        QCOMPARE(table.value("tooltip").toString(), QStringLiteral("Select table"));
        QCOMPARE(table.value("label").toString(), QStringLiteral("Table"));
        // An empty colour means that the control names none of its own; a chosen table sets the
        // accent colour.
        QCOMPARE(table.value("iconColor").toString(), QString());

        rig.controller->setTableId(4, QStringLiteral("T4"));
        table = control(bar, "table");
        QCOMPARE(table.value("tooltip").toString(), QStringLiteral("T4"));
        QCOMPARE(table.value("label").toString(), QStringLiteral("T4"));
        QCOMPARE(table.value("iconColor").toString(), PosRegisterAppBarState::accent);
    }

    // A language switch redraws the header and its shift chip at once, not at the controller's next change.
    void followsALanguageSwitch()
    {
        Rig rig;
        signIn(rig, {"access_pos"});
        PosRegisterAppBarState bar;
        bar.setController(rig.controller.get());
        PosShiftControlState chip;
        chip.setController(rig.controller.get());
        // The spies start after the controllers are set, so they do not count the signals from
        // that setup.
        QSignalSpy changed(&bar, &PosRegisterAppBarState::changed);
        QSignalSpy chipChanged(&chip, &PosShiftControlState::changed);
        PosTranslationStore &store = PosTranslationStore::instance();
        // The store is one instance for the whole program. The guard resets it even when a failed
        // comparison leaves the test early, so later tests do not see the Hindi texts.
        const auto restore = qScopeGuard([&store] { store.resetForTest(); });
        store.replaceCatalogs({{QStringLiteral("hi"),
                                {{QStringLiteral("shellTable"), QStringLiteral("टेबल")},
                                 {QStringLiteral("opsOpenShift"), QStringLiteral("शिफ्ट खोलें")}}}});
        store.setActiveLocale(QStringLiteral("hi"));
        // At least one signal is asked for, not exactly one, as the number of notifications does
        // not matter as long as the label has changed.
        QVERIFY(changed.count() >= 1);
        QCOMPARE(control(bar, "table").value("label").toString(), QStringLiteral("टेबल"));
        QVERIFY(chipChanged.count() >= 1);
        QCOMPARE(chip.label(), QStringLiteral("शिफ्ट खोलें"));
    }

    void deliveryControl_data()
    {
        QTest::addColumn<QJsonObject>("ordering");
        QTest::addColumn<bool>("shown");
        // Restaurant data that says nothing about delivery leaves it on.
        QTest::newRow("default") << QJsonObject{} << true;
        QTest::newRow("delivery off") << QJsonObject{{"enable_delivery", false}} << false;
        // A list that names order types but not delivery hides the control, whereas the empty list
        // in the next row counts as no restriction.
        QTest::newRow("types without delivery") << QJsonObject{{"pos_order_types", QJsonArray{"dine_in"}}} << false;
        QTest::newRow("empty type list") << QJsonObject{{"pos_order_types", QJsonArray{}}} << true;
    }

    void deliveryControl()
    {
        QFETCH(QJsonObject, ordering);
        QFETCH(bool, shown);
        Rig rig;
        QJsonObject restaurant{{"id", 3}, {"name", "Spice Route"}, {"ordering", ordering}};
        signIn(rig, managerRights, QJsonObject{{"restaurant", restaurant}});
        PosRegisterAppBarState bar;
        bar.setController(rig.controller.get());
        QCOMPARE(keys(bar).contains("delivery"), shown);
    }

    void badgesAndColours()
    {
        Rig rig;
        signIn(rig, managerRights);
        PosRegisterAppBarState bar;
        bar.setController(rig.controller.get());
        bar.setShowKitchen(true);
        QCOMPARE(control(bar, "kitchen").value("icon").toString(), QStringLiteral("soup_kitchen_outline"));
        QCOMPARE(control(bar, "kitchen").value("iconColor").toString(), QString());
        // An open dock changes both the icon, from outline to filled, and the colour.
        bar.setKitchenDockOpen(true);
        QCOMPARE(control(bar, "kitchen").value("icon").toString(), QStringLiteral("soup_kitchen"));
        QCOMPARE(control(bar, "kitchen").value("iconColor").toString(), PosRegisterAppBarState::accent);
        // The dock is still open here, so red for waiting orders takes precedence over the accent
        // colour. 12 is above nine and shows as "9+".
        bar.setKitchenActiveCount(12);
        QCOMPARE(control(bar, "kitchen").value("badge").toString(), QStringLiteral("9+"));
        QCOMPARE(control(bar, "kitchen").value("iconColor").toString(), PosRegisterAppBarState::red);

        QCOMPARE(control(bar, "notifications").value("icon").toString(), QStringLiteral("notifications"));
        // A single count drives all three: the active icon, the badge and the amber colour.
        bar.setNotificationCount(3);
        QCOMPARE(control(bar, "notifications").value("icon").toString(), QStringLiteral("notifications_active"));
        QCOMPARE(control(bar, "notifications").value("badge").toString(), QStringLiteral("3"));
        QCOMPARE(control(bar, "notifications").value("iconColor").toString(), PosRegisterAppBarState::amber);
        // Delivery has its colour even though no order is open.
        QCOMPARE(control(bar, "delivery").value("iconColor").toString(), PosRegisterAppBarState::orange);
    }

    void deliveryBadgeSumsThePlatforms()
    {
        Rig rig;
        // The platforms come from the bootstrap; the register needs both listed to have counts for
        // both.
        signIn(rig, managerRights,
               QJsonObject{{"marketplace_platforms", QJsonArray{QJsonObject{{"provider", "zomato"}},
                                                                QJsonObject{{"provider", "swiggy"}}}}});
        // Answers by the filter in the query: 3 open for zomato, 4 for swiggy, 0 for anything
        // else. The total of 5 is the same in every answer, so a badge built from it would not
        // come to 7.
        rig.server.setHandler("GET", "/api/v1/pos/recent-orders", [](const RecordedRequest &request) {
            const QString filter = request.queryValue("filter");
            const int open = filter == u"zomato" ? 3 : filter == u"swiggy" ? 4 : 0;
            return FakeReply::json(200, wrapped(QJsonObject{{"orders", QJsonArray()},
                                                            {"summary", QJsonObject{{"open", open}}},
                                                            {"meta", QJsonObject{{"total", 5}}}}));
        });
        posWait(rig.controller->refreshHeldOrderCount());
        PosRegisterAppBarState bar;
        bar.setController(rig.controller.get());
        QCOMPARE(rig.controller->marketplaceOpenCounts().value("zomato"), 3);
        // 3 + 4 = 7, still below the point where the badge would turn into "9+".
        QCOMPARE(control(bar, "delivery").value("badge").toString(), QStringLiteral("7"));
    }

    void tapsEmitTheirRequests()
    {
        // No controller is set: taps are turned into signals without one.
        PosRegisterAppBarState bar;
        QSignalSpy kitchen(&bar, &PosRegisterAppBarState::kitchenToggled);
        QSignalSpy table(&bar, &PosRegisterAppBarState::tableRequested);
        QSignalSpy refresh(&bar, &PosRegisterAppBarState::refreshRequested);
        bar.tap("kitchen");
        bar.tap("table");
        bar.tap("refresh");
        bar.tap("nothing");
        // Four taps but a sum of 3, so the unknown key sets off none of these signals.
        QCOMPARE(kitchen.size() + table.size() + refresh.size(), 3);
    }

    void helpLinksGoToTheSystemHandler()
    {
        LinkSink sink;
        // Replaces the system's handler for the two schemes, so the test starts no phone or mail
        // program.
        QDesktopServices::setUrlHandler("tel", &sink, "open");
        QDesktopServices::setUrlHandler("mailto", &sink, "open");
        PosRegisterAppBarState bar;
        bar.openHelpLink("phone");
        bar.openHelpLink("mail");
        // Removed before the comparisons, since a failing one returns at once and would leave the
        // handlers pointing at a sink that no longer exists.
        QDesktopServices::unsetUrlHandler("tel");
        QDesktopServices::unsetUrlHandler("mailto");
        QCOMPARE(sink.urls.size(), 2);
        QCOMPARE(sink.urls[0].scheme(), QStringLiteral("tel"));
        // The number must be written without spaces in the link, however it is shown to the
        // reader.
        QVERIFY(!sink.urls[0].path().contains(' '));
        QCOMPARE(sink.urls[1], QUrl(QStringLiteral("mailto:") + bar.supportEmail()));
    }

    void openedClock_data()
    {
        QTest::addColumn<QString>("openedAt");
        QTest::addColumn<QString>("clock");
        // 03:35 plus 5:30 is 09:05, shown without the leading zero. In the next row 10:00 becomes
        // 15:30, so 3:30 PM, and the milliseconds do no harm.
        QTest::newRow("utc to +05:30") << "2025-03-07T03:35:00Z" << "9:05 AM";
        QTest::newRow("afternoon") << "2025-03-07T10:00:00.000Z" << "3:30 PM";
        QTest::newRow("blank") << "  " << "";
        QTest::newRow("not a date") << "yesterday" << "";
    }

    void openedClock()
    {
        QFETCH(QString, openedAt);
        QFETCH(QString, clock);
        // A fixed zone keeps the expected times the same on every machine.
        const QTimeZone india(QByteArrayLiteral("Asia/Kolkata"));
        // Text that gives no time comes back without a value, which value_or turns into the empty
        // string the last two rows expect.
        QCOMPARE(PosShiftControlState::formatOpenedClock(openedAt, india).value_or(QString()), clock);
        QVERIFY(!PosShiftControlState::formatOpenedClock(std::nullopt, india));
    }

    void shiftChip_data()
    {
        QTest::addColumn<QJsonObject>("boot");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("tap");
        // With nothing in the bootstrap there is no open shift and none is required, so the chip
        // offers one without insisting. The next row differs only in the requirement, which
        // changes the tooltip and the icon but not the action.
        QTest::newRow("optional") << QJsonObject{} << "Open shift" << "Optional — open when ready" << "play_arrow"
                                  << "open_shift";
        QTest::newRow("required") << QJsonObject{{"require_shift_for_pos", true}} << "Open shift"
                                  << "Open a shift to take orders" << "lock_open" << "open_shift";
        QTest::newRow("open with time")
            << QJsonObject{{"current_shift", QJsonObject{{"id", 5}, {"opened_at", "2025-03-07T03:35:00Z"}}}}
            << "Shift open" << "Shift open · since 9:05 AM · Close shift" << "stop" << "close_shift";
        // A time that cannot be read only drops the "since" part of the tooltip; the shift still
        // counts as open and can be closed.
        QTest::newRow("open, unreadable time")
            << QJsonObject{{"current_shift", QJsonObject{{"id", 5}, {"opened_at", "soon"}}}} << "Shift open"
            << "Shift open · Close shift" << "stop" << "close_shift";
    }

    void shiftChip()
    {
        QFETCH(QJsonObject, boot);
        QFETCH(QString, label);
        QFETCH(QString, tooltip);
        QFETCH(QString, icon);
        QFETCH(QString, tap);
        Rig rig;
        signIn(rig, {"access_pos", "manage_shifts"}, boot);
        PosShiftControlState chip;
        // Set before the texts are read, so that 03:35 UTC reads as 9:05 AM whatever the machine's
        // own zone is.
        chip.setTimeZone(QTimeZone(QByteArrayLiteral("Asia/Kolkata")));
        chip.setController(rig.controller.get());
        QCOMPARE(chip.label(), label);
        QCOMPARE(chip.tooltip(), tooltip);
        QCOMPARE(chip.icon(), icon);
        QCOMPARE(chip.tapAction(), tap);
    }
};

QTEST_MAIN(TestRegisterHeader)
#include "tst_register_header.moc"
