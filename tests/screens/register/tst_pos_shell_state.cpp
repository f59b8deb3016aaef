// The register shell's rules offscreen over the real controller: layout
// choice, the chores at the start of a session, the handheld tabs, the
// kitchen dock and the cart entry buttons.
#include <QtTest>

#include "pos_shell_fixture.h"
#include "payments/payment_session_manager.h"
#include "services/kitchen_dock_storage.h"
#include "services/offline/offline_order_payload.h"
#include "utils/formatting.h"
#include "widgets/pos_toast_host.h"
#include "services/pos_pin_prompt_storage.h"

using namespace shell_fixture;

namespace {

const QByteArray floorOrdersPath = "/api/v1/pos/floor-orders";

QJsonObject loginReply(const QStringList &permissions)
{
    QJsonObject data = profileJson(permissions, false);
    data.insert("token", "fresh-token");
    return wrapped(data);
}

// A fresh sign-in (not a resume) into register mode, user 42 without a PIN.
void freshSignIn(ShellRig &s, const QStringList &permissions = {"access_pos", "access_waiter"})
{
    s.rig.storeServer(s.rig.server.url());
    s.rig.server.setReply("POST", loginPath, FakeReply::json(200, loginReply(permissions)));
    s.rig.answerMe(profileJson(permissions, false));
    s.rig.answerBootstrap(menuBootstrap(permissions));
    if (!s.rig.controller)
        s.rig.make(saleTimings());
    posWait(s.c().initialize());
    posWait(s.c().login(QStringLiteral("asha@example.test"), QStringLiteral("pw")));
    if (s.c().phase() == PosAppPhase::modePicker)
        posWait(s.c().selectWorkMode(PosWorkMode::register_));
    QCOMPARE(s.c().phase(), PosAppPhase::ready);
    QVERIFY(s.c().promptSetPosPin());
}

} // namespace

class TestPosShellState : public QObject
{
    Q_OBJECT

private slots:
    void init() { PosApi::resetProcessStateForTesting(); }

    void layoutChoice_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::addColumn<QString>("layout");
        QTest::newRow("800x801 taller than wide") << QSizeF(800, 801) << "handheld";
        QTest::newRow("800x800 square") << QSizeF(800, 800) << "phone";
        QTest::newRow("850x700 wider, shorter side 700") << QSizeF(850, 700) << "desktop";
        QTest::newRow("850x500 wider, short") << QSizeF(850, 500) << "phone";
        QTest::newRow("599 wide, landscape") << QSizeF(599, 300) << "handheld";
        QTest::newRow("599 wide, portrait") << QSizeF(599, 1000) << "handheld";
        QTest::newRow("900 wide, short") << QSizeF(900, 400) << "desktop";
        QTest::newRow("1280x800") << QSizeF(1280, 800) << "desktop";
    }

    void layoutChoice()
    {
        QFETCH(QSizeF, window);
        QTEST(PosShellState::layoutNameOf(PosShellState::layoutFor(window)), "layout");
    }

    // Printer setup opens once per session, then the PIN prompt; "Not now"
    // is stored per user, and later shells of the session ask nothing.
    void printerSetupThenPinPromptOncePerSession()
    {
        ShellRig s;
        freshSignIn(s);
        PosShellState &first = s.makeShell();
        QTRY_COMPARE(s.n->printerSetups, 1);
        QTRY_COMPARE(s.n->confirms.size(), 1);
        QCOMPARE(s.n->confirms.first().title, QStringLiteral("Set a POS PIN?"));
        QCOMPARE(s.n->confirms.first().confirmLabel.value_or(QString()), QStringLiteral("Set PIN"));
        QCOMPARE(s.n->confirms.first().cancelLabel.value_or(QString()), QStringLiteral("Not now"));
        QVERIFY(!s.c().promptSetPosPin());
        QVERIFY(PosPinPromptStorage::isDismissed(42));
        QVERIFY(!first.setPinOpen());

        // Further changes of the controller schedule nothing more.
        s.c().addToCart(menuLine(s.c(), 13));
        QTest::qWait(20); // nothing more may be scheduled: only time passes
        QCOMPARE(s.n->printerSetups, 1);

        // A shell built again in the same session, as after a mode switch and back.
        posWait(s.c().switchWorkMode(PosWorkMode::waiter));
        posWait(s.c().switchWorkMode(PosWorkMode::register_));
        QCOMPARE(s.c().phase(), PosAppPhase::ready);
        s.makeShell();
        QTest::qWait(30); // nothing may happen: only time passes
        QCOMPARE(s.n->printerSetups, 1);
        QCOMPARE(s.n->confirms.size(), 1);

        // The next session opens printer setup again; the dismissal holds.
        posWait(s.c().logout());
        freshSignIn(s);
        s.makeShell();
        QTRY_COMPARE(s.n->printerSetups, 2);
        QTRY_VERIFY(!s.c().promptSetPosPin());
        QCOMPARE(s.n->confirms.size(), 1);
    }

    void pinPromptConfirmOpensSetPin()
    {
        ShellRig s;
        freshSignIn(s);
        s.n->confirmAnswer = true;
        PosShellState &shell = s.makeShell();
        QTRY_VERIFY(shell.setPinOpen());
        QVERIFY(!PosPinPromptStorage::isDismissed(42));
        shell.setPinClosed(true);
        QVERIFY(!shell.setPinOpen());
    }

    // A session kept from the last run: printer setup was offered at its
    // sign-in, so a restart opens neither it nor the PIN prompt.
    void resumedSessionOpensNeitherPrinterSetupNorPrompt()
    {
        ShellRig s;
        signInWithMenu(s.rig);
        s.makeShell();
        QTest::qWait(50); // nothing may happen: only time passes
        QCOMPARE(s.n->printerSetups, 0);
        QVERIFY(s.n->confirms.isEmpty());
    }

    // A bill request is shown once as a 4 s toast with a haptic tap and
    // leaves the slot.
    void billBannerShowsOnce()
    {
        ShellRig s;
        signInWithMenu(s.rig);
        s.rig.goOnline();
        QJsonArray floor{QJsonObject{{"id", 3}, {"order_number", "F-3"}, {"table_id", 103}, {"bill_requested", false}}};
        s.rig.server.setHandler("GET", floorOrdersPath, [&floor](const RecordedRequest &) {
            return FakeReply::json(200, wrapped(QJsonObject{{"orders", floor}}));
        });
        posWait(s.c().refreshRegisterBillAlerts());
        PosShellState &shell = s.makeShell();
        QSignalSpy haptics(&shell, &PosShellState::haptic);
        QTest::qWait(20); // the shell's start-up runs meanwhile
        s.toasts.toasts.clear();

        floor = QJsonArray{
            QJsonObject{{"id", 3}, {"order_number", "F-3"}, {"table_id", 103}, {"table_name", "T3"}, {"bill_requested", true}}};
        posWait(s.c().refreshRegisterBillAlerts());
        QTRY_COMPARE(s.toasts.toasts.size(), 1);
        QCOMPARE(s.toasts.toasts.first().duration, 4000);
        QVERIFY(!s.toasts.toasts.first().error);
        QVERIFY(!s.c().registerBannerAlert());
        QCOMPARE(haptics.count(), 1);
        QCOMPARE(haptics.first().first().toString(), QStringLiteral("medium"));
        s.c().addToCart(menuLine(s.c(), 13));
        QTest::qWait(20); // no second toast may follow: only time passes
        QCOMPARE(s.toasts.toasts.size(), 1);
    }

    // A new-order banner belongs to the alert banner host: never a toast.
    void newOrderBannerIsNoToast()
    {
        ShellRig s;
        signInWithMenu(s.rig);
        s.rig.goOnline();
        s.rig.server.setHandler("GET", "/api/v1/pos/new-orders", [](const RecordedRequest &request) {
            if (request.queryValue("baseline") == u"1")
                return FakeReply::json(200, wrapped(QJsonObject{{"last_order_id", 100}}));
            const QJsonObject order{{"id", 101},         {"order_number", "A-101"}, {"source", "web"},
                                    {"status", "pending"}, {"payment_status", "paid"}, {"type", "delivery"}};
            return FakeReply::json(200, wrapped(QJsonObject{{"orders", QJsonArray{order}}}));
        });
        s.makeShell();
        QTest::qWait(20); // the shell's start-up runs meanwhile
        s.toasts.toasts.clear();
        posWait(s.c().refreshNewOrderAlerts());
        QVERIFY(s.c().registerBannerAlert());
        QCOMPARE(s.c().registerBannerAlert()->type, WaiterAlertType::newOrder);
        QTest::qWait(30); // no toast may follow: only time passes
        QVERIFY(s.toasts.toasts.isEmpty());
        QVERIFY(s.c().registerBannerAlert());
    }

    void paymentNoticeShowsOnce()
    {
        ShellRig s;
        signInWithMenu(s.rig);
        s.rig.goOnline();
        s.makeShell();
        QTest::qWait(20); // the shell's start-up runs meanwhile
        s.toasts.toasts.clear();
        PaymentSessionManager &sessions = PaymentSessionManager::instance();
        QVERIFY(sessions.isStarted());
        const PaymentSession qr = sessions.createPersisted(77, QStringLiteral("A-77"), QJsonObject(),
                                                           QStringLiteral("upi://pay?tr=77"), 300, 5.0);
        posWait(sessions.transition(qr.paymentSessionId, PaymentSessionStatus::paid));
        QTRY_COMPARE(s.toasts.messages(), QStringList{"Payment received: A-77"});
        QCOMPARE(s.toasts.toasts.first().duration, 2800);
        QVERIFY(!s.c().paymentSessionNotice());
        s.c().addToCart(menuLine(s.c(), 13));
        QTest::qWait(30); // no second toast may follow: only time passes
        QCOMPARE(s.toasts.toasts.size(), 1);
    }

    // Queued sales the server books at another total than was taken are told
    // once, as an error toast long enough to read; when one sync run books
    // several, one toast names every one of them.
    void aSaleBookedOtherwiseIsToldOnce_data()
    {
        QTest::addColumn<QList<int>>("quantities");
        QTest::newRow("one sale") << QList<int>{3};
        QTest::newRow("three sales in one run") << QList<int>{3, 1, 2};
    }

    void aSaleBookedOtherwiseIsToldOnce()
    {
        QFETCH(QList<int>, quantities);
        ShellRig s;
        signInWithMenu(s.rig);
        s.makeShell();
        s.rig.goOffline();
        const QString currency = s.c().bootstrap()->restaurant.defaultCurrency;
        QStringList told; // what each sale's notice must name
        for (qsizetype i = 0; i < quantities.size(); ++i) {
            s.c().addToCart(menuLine(s.c(), 13, std::nullopt, {}, quantities[i]));
            posWait(s.c().submitOrder(true, "cash", 50.0));
            const PendingOrder sale = *s.c().lastOfflineSale();
            const double taken = *offlineSoldTotal(sale.orderData);
            const double booked = roundMoney(taken + 1.78 + double(i));
            told.append(sale.offlineTokenLabel().value_or(sale.localOrderNumber) + QStringLiteral(" at ")
                        + formatMoney(currency, booked) + QStringLiteral(", not ")
                        + (quantities.size() == 1 ? QStringLiteral("the ") : QString())
                        + formatMoney(currency, taken));
            const QJsonObject order{{"id", 41 + i}, {"order_number", QString::number(1041 + i)}, {"total", booked}};
            s.rig.server.enqueueReply("POST", ordersPath,
                                      FakeReply::json(201, QJsonObject{{"data", QJsonObject{{"order", order}}}}));
        }
        s.toasts.toasts.clear();
        s.rig.goOnline();
        posWait(s.c().syncPendingOrders());
        QTRY_COMPARE(s.toasts.toasts.size(), 1);
        const QString message = s.toasts.toasts.first().message;
        QVERIFY2(message.startsWith(quantities.size() == 1
                                        ? QStringLiteral("The server booked offline sale ")
                                        : QStringLiteral("The server booked %1 offline sales ").arg(quantities.size())),
                 qPrintable(message));
        for (const QString &sale : std::as_const(told))
            QVERIFY2(message.contains(sale), qPrintable(sale + QStringLiteral(" | ") + message));
        QCOMPARE(s.toasts.toasts.first().duration, PosToastHost::readingDurationFor(message));
        QVERIFY(s.toasts.toasts.first().error);
        QVERIFY(!s.c().syncNotice());
        s.c().addToCart(menuLine(s.c(), 13));
        QTest::qWait(30); // no second toast may follow: only time passes
        QCOMPARE(s.toasts.toasts.size(), 1);
    }

    void tabRules()
    {
        ShellRig s;
        // Orders and reports rights, no menu import: AI is refused.
        signInWithMenu(s.rig, {"access_pos", "view_orders", "view_reports"});
        PosShellState &shell = s.makeShell(QSizeF(390, 844));
        QCOMPARE(shell.layoutName(), QStringLiteral("handheld"));
        QVERIFY(shell.tabPresent(0));
        QVERIFY(!shell.tabPresent(1)); // allowed, not visited yet

        shell.selectMobileTab(1);
        QCOMPARE(shell.mobileTab(), 1);
        QVERIFY(shell.tabPresent(1));
        shell.selectMobileTab(2); // no right: nothing changes
        QCOMPARE(shell.mobileTab(), 1);
        shell.selectMobileTab(6);
        shell.selectMobileTab(-1);
        QCOMPARE(shell.mobileTab(), 1);
        shell.selectMobileTab(4);
        QVERIFY(shell.tabPresent(4));

        QStringList keys;
        for (const QVariant &entry : shell.navEntries())
            keys << entry.toMap().value("key").toString();
        QCOMPARE(keys, (QStringList{"refresh", "orders", "reports"}));

        // Rights gone while a tab is selected (here with the session): POS is
        // shown, the selection stays.
        shell.selectMobileTab(1);
        posWait(s.c().logout());
        QCOMPARE(shell.mobileTab(), 1);
        QCOMPARE(shell.shownMobileTab(), 0);
        QVERIFY(!shell.tabPresent(1));
    }

    // The bar lists a tab only when its action is permitted, POS included.
    void barTabsByTheStaffActions()
    {
        ShellRig s;
        signInWithMenu(s.rig, {"access_pos", "view_reports"});
        PosShellState &shell = s.makeShell(QSizeF(390, 844));
        QStringList keys;
        QList<int> indexes;
        for (const QVariant &entry : shell.navEntries()) {
            keys << entry.toMap().value("key").toString();
            indexes << entry.toMap().value("index").toInt();
        }
        QCOMPARE(keys, (QStringList{"refresh", "reports"}));
        // The table index, not the position among the shown tabs.
        QCOMPARE(indexes, (QList<int>{0, 4}));
    }

    void aiTabResetsOnEverySelection()
    {
        ShellRig s;
        signInWithMenu(s.rig, {"access_pos", "manage_menu", "access_admin"});
        PosShellState &shell = s.makeShell(QSizeF(390, 844));
        if (!s.c().canImportStaffMenu())
            QSKIP("the profile gives no menu import right");
        shell.selectMobileTab(2);
        shell.selectMobileTab(2);
        QCOMPARE(shell.aiMenuResetCount(), 2);
        QVERIFY(shell.tabPresent(2));
    }

    // Below 1150 px the kitchen control opens the overlay, from 1150 px it
    // docks and stores the choice; a stored flag docks only wide desktops.
    void kitchenDock()
    {
        ShellRig s;
        const QStringList rights{"access_pos", "access_kitchen"};
        s.rig.storeServer(s.rig.server.url());
        s.rig.storeSession(s.rig.session(42, true));
        s.rig.answerMe(profileJson(rights, true));
        s.rig.answerBootstrap(menuBootstrap(rights));
        s.rig.make(saleTimings());
        posWait(s.c().initialize());
        if (s.c().phase() == PosAppPhase::modePicker)
            posWait(s.c().selectWorkMode(PosWorkMode::register_));
        QCOMPARE(s.c().phase(), PosAppPhase::ready);
        if (!s.c().canUseKitchen())
            QSKIP("the profile gives no kitchen right");
        PosShellState &narrow = s.makeShell(QSizeF(1149, 800));
        posWait(narrow.toggleKotDockAsync());
        QCOMPARE(s.n->kitchenPanels, QList<bool>{true});
        QVERIFY(!narrow.kotDockOpen());
        QVERIFY(!narrow.kotPopupOpen());
        QVERIFY(!posWait(KitchenDockStorage::readOpen(9)));

        PosShellState &wide = s.makeShell(QSizeF(1150, 800));
        posWait(wide.toggleKotDockAsync());
        QVERIFY(wide.kotDockOpen());
        QVERIFY(posWait(KitchenDockStorage::readOpen(9)));
        QCOMPARE(wide.kitchenDockWidth(), 250.0);
        QVERIFY(wide.split());
        wide.setWindowWidth(1100);
        QCOMPARE(wide.kitchenDockWidth(), 0.0);
        QVERIFY(wide.kotDockOpen());

        // Stored open, started on a 1000 px window: stays closed, flag kept.
        PosShellState &restored = s.makeShell(QSizeF(1000, 800));
        QTest::qWait(20); // the shell's start-up runs meanwhile
        QVERIFY(!restored.kotDockOpen());
        QVERIFY(posWait(KitchenDockStorage::readOpen(9)));
        PosShellState &restoredWide = s.makeShell(QSizeF(1400, 800));
        QTRY_VERIFY(restoredWide.kotDockOpen());
        QVERIFY(s.n->kitchenStarts >= 1);

        // Phone layouts get the sheet.
        PosShellState &phone = s.makeShell(QSizeF(850, 500));
        posWait(phone.toggleKotDockAsync());
        QCOMPARE(s.n->kitchenPanels.last(), false);
    }

    void noKitchenRightDoesNothing()
    {
        ShellRig s;
        signInWithMenu(s.rig);
        PosShellState &shell = s.makeShell(QSizeF(1400, 800));
        QVERIFY(!shell.canUseKitchen());
        posWait(shell.toggleKotDockAsync());
        QVERIFY(!shell.kotDockOpen());
        QVERIFY(s.n->kitchenPanels.isEmpty());
    }

    void cartEntryButtons()
    {
        ShellRig s;
        signInWithMenu(s.rig);
        PosShellState &phone = s.makeShell(QSizeF(850, 500));
        QVERIFY(!phone.showViewCartPill());
        s.c().addToCart(menuLine(s.c(), 13, std::nullopt, {}, 100));
        QVERIFY(phone.showViewCartPill());
        QVERIFY(!phone.showFloatingCart());

        PosShellState &handheld = s.makeShell(QSizeF(390, 844));
        QVERIFY(handheld.showFloatingCart());
        QCOMPARE(handheld.cartBadge(), QStringLiteral("99+"));
        s.c().updateCartQty(s.c().cart().first(), 99);
        QCOMPARE(handheld.cartBadge(), QStringLiteral("99"));

        // The sheet's flag is set before it opens: a second tap does nothing.
        QVERIFY(!handheld.cartSheetOpen());
        handheld.openCart();
        QVERIFY(handheld.cartSheetOpen());
        handheld.openCart();
        handheld.closeCart();
        QVERIFY(!handheld.cartSheetOpen());
    }

    void blockedHidesFloatingCart()
    {
        ShellRig s;
        QJsonObject boot = menuBootstrap();
        boot.insert("pos_blocked", true);
        s.rig.storeServer(s.rig.server.url());
        s.rig.storeSession(s.rig.session(42, true));
        s.rig.answerMe(profileJson(registerKeys, true));
        s.rig.answerBootstrap(boot);
        s.rig.make(saleTimings());
        posWait(s.c().initialize());
        QCOMPARE(s.c().phase(), PosAppPhase::ready);
        PosShellState &shell = s.makeShell(QSizeF(390, 844));
        QVERIFY(shell.blocked());
        s.c().addToCart(menuLine(s.c(), 13));
        QVERIFY(!shell.showFloatingCart());
        PosShellState &phone = s.makeShell(QSizeF(850, 500));
        QVERIFY(phone.showViewCartPill());
    }

    // With no shift open: a register switched to from the waiter app leads back to it, and a
    // handheld reaches its other tabs (Reports) as the desktop's header does.
    void blockedRegisterLeadsBackAndLeavesOtherTabsOpen()
    {
        ShellRig s;
        const QStringList keys{"access_pos", "access_pos_captain", "view_reports", "view_orders"};
        QJsonObject boot = menuBootstrap(keys);
        boot.insert("pos_blocked", true);
        s.rig.storeServer(s.rig.server.url());
        s.rig.storeSession(s.rig.session(42, true));
        s.rig.answerMe(profileJson(keys, true));
        s.rig.answerBootstrap(boot);
        s.rig.make(saleTimings());
        posWait(s.c().initialize());
        if (s.c().phase() == PosAppPhase::modePicker)
            posWait(s.c().selectWorkMode(PosWorkMode::register_));
        QCOMPARE(s.c().phase(), PosAppPhase::ready);
        PosShellState &tablet = s.makeShell(QSizeF(800, 1280));
        QCOMPARE(tablet.layoutName(), QStringLiteral("handheld"));
        QVERIFY(tablet.shiftCardShown());
        // Chosen as the register at sign-in: nowhere to go back to.
        QCOMPARE(tablet.shiftCardBackLabel(), QString());
        tablet.openReports();
        QCOMPARE(tablet.shownMobileTab(), 4);
        QVERIFY(tablet.blocked());
        QVERIFY(!tablet.shiftCardShown());
        tablet.selectMobileTab(0);
        QVERIFY(tablet.shiftCardShown());
        PosShellState &desktop = s.makeShell(QSizeF(1366, 768));
        QVERIFY(desktop.shiftCardShown());

        posWait(s.c().switchWorkMode(PosWorkMode::waiter));
        posWait(s.c().switchWorkMode(PosWorkMode::register_));
        QCOMPARE(s.c().phase(), PosAppPhase::ready);
        PosShellState &phone = s.makeShell(QSizeF(390, 844));
        QVERIFY(phone.shiftCardShown());
        QCOMPARE(phone.shiftCardBackLabel(), QStringLiteral("Back to Waiter / Captain"));
        phone.leaveBlockedRegister();
        QTRY_COMPARE(s.c().workMode(), std::optional<PosWorkMode>(PosWorkMode::waiter));
        QCOMPARE(s.c().phase(), PosAppPhase::ready);
        QCOMPARE(s.c().registerEnteredFrom(), std::nullopt);
    }

    void navigationEntriesFollowRights()
    {
        ShellRig s;
        signInWithMenu(s.rig);
        PosShellState &shell = s.makeShell();
        shell.openOrders();
        shell.openDeliveryOrders();
        shell.openReports();
        shell.openNotifications();
        QCOMPARE(s.n->opened, (QStringList{"notifications New guest orders and captain bill requests show up here."}));

        ShellRig r;
        signInWithMenu(r.rig, {"access_pos", "view_orders", "view_reports"});
        PosShellState &allowed = r.makeShell();
        allowed.openOrders();
        allowed.openPartnerOrders("zomato");
        allowed.openDeliveryOrders();
        allowed.openReports();
        QTRY_COMPARE(r.n->opened, (QStringList{"orders orders all today", "orders orders all zomato",
                                               "orders orders delivery today", "reports"}));
    }

    // A ticket may be held or resumed in any orders sheet: the held count is
    // asked again after each, partner and delivery orders included.
    void heldCountFollowsEveryOrdersSheet()
    {
        ShellRig r;
        signInWithMenu(r.rig, {"access_pos", "view_orders"});
        r.rig.goOnline();
        PosShellState &shell = r.makeShell();
        const QByteArray openOrders = "/api/v1/pos/open-orders";
        // The shell's start asks the held count first; later asks are the sheets'.
        QTRY_VERIFY(!r.rig.server.requestsTo("GET", openOrders).isEmpty());
        int asked = int(r.rig.server.requestsTo("GET", openOrders).size());
        for (const std::function<void()> &open : std::initializer_list<std::function<void()>>{
                 [&] { shell.openOrders(); }, [&] { shell.openPartnerOrders("zomato"); },
                 [&] { shell.openDeliveryOrders(); }}) {
            open();
            QTRY_COMPARE(int(r.rig.server.requestsTo("GET", openOrders).size()), asked + 1);
            asked += 1;
        }
    }
};

QTEST_MAIN(TestPosShellState)
#include "tst_pos_shell_state.moc"
