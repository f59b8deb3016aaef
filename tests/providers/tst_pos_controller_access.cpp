/*
 * Takes the register controller through sign-in, rights, work mode, location, terminal and kitchen
 * token, and checks its phase, what it stores and what it asks of a loopback server. A test first
 * lays down stored settings and server replies, then makes the controller and runs initialize(),
 * which reads both. From there the phase tells whether the app is ready or waits on a picker. The
 * stores are keyed by branch or by server and user, so most tests use branch 9 and user 42.
 * Request counts show where the controller must work from what it already holds.
 */
#include "pos_controller_fixture.h"
#include "pos_controller_sale_helpers.h"

#include "services/pos_device_binding_storage.h"
#include "services/pos_location_storage.h"
#include "services/pos_terminal_storage.h"
#include "services/pos_work_mode_storage.h"
#include "utils/pos_errors.h"

using namespace ctl_fixture;

namespace {

const QByteArray switchRestaurantPath = "/api/v1/auth/switch-restaurant";
const QByteArray switchBranchPath = "/api/v1/auth/switch-branch";
const QByteArray scopedTokenPath = "/api/v1/auth/scoped-token";
const QByteArray kitchenBootstrapPath = "/api/v1/kitchen/bootstrap";

// Two restaurants: 3 with branches 9 and 10, and 5 with branch 20 only.
QJsonObject multiProfile(const QStringList &permissions, qint64 restaurant = 3, qint64 branch = 9)
{
    // The two parameters move only the current place; the list of assigned restaurants stays the
    // same. A reply to a switch therefore still offers every location for the next one.
    return QJsonObject{
        {"user", QJsonObject{{"id", 42}, {"name", "Asha"}, {"has_pos_pin", true}}},
        {"restaurants",
         QJsonArray{
             QJsonObject{{"id", 3},
                         {"name", "Spice Route"},
                         {"branches", QJsonArray{QJsonObject{{"id", 9}, {"name", "Old Town"}},
                                                 QJsonObject{{"id", 10}, {"name", "Harbour"}}}}},
             QJsonObject{{"id", 5}, {"name", "Pier Grill"}, {"branches", QJsonArray{QJsonObject{{"id", 20}, {"name", "Pier"}}}}},
         }},
        {"current_restaurant", QJsonObject{{"id", restaurant}}},
        {"current_branch", QJsonObject{{"id", branch}}},
        {"permissions", QJsonArray::fromStringList(permissions)},
    };
}

// Terminals are numbered from 1 in the order given, and the other fields are built from the code:
// "T2" in second place gets id 2 and the name "Till T2", which the binding tests look for.
QJsonArray terminalList(const QStringList &codes)
{
    QJsonArray list;
    int id = 1;
    for (const QString &code : codes)
        list.append(QJsonObject{{"id", id++}, {"code", code}, {"name", "Till " + code}, {"sync_token", "sync-" + code}});
    return list;
}

// The bootstrap of whichever location the request names.
void answerBootstrapPerLocation(Rig &rig, const QStringList &permissions, const QStringList &terminals = {})
{
    // The location comes from the request headers, so the reply shows which branch the controller
    // really asked for. Branch 10 comes back as "Branch 10"; a controller that sent the old
    // headers after a switch would receive the old branch and fail the test.
    rig.server.setHandler("GET", bootstrapPath, [permissions, terminals](const RecordedRequest &request) {
        const qint64 restaurant = request.header("X-Restaurant-Id").toLongLong();
        const qint64 branch = request.header("X-Branch-Id").toLongLong();
        const QJsonObject data{
            {"restaurant", QJsonObject{{"id", restaurant}, {"name", QStringLiteral("Restaurant %1").arg(restaurant)}}},
            {"branch", QJsonObject{{"id", branch}, {"name", QStringLiteral("Branch %1").arg(branch)}}},
            {"permissions", QJsonArray::fromStringList(permissions)},
            {"pos_terminals", terminalList(terminals)},
        };
        return FakeReply::json(200, wrapped(data));
    });
}

QJsonObject loginReply(const QStringList &permissions)
{
    // A login reply is the profile with a token added to it, so the controller has the rights at
    // once and needs no bootstrap for the mode picker.
    QJsonObject data = profileJson(permissions, true);
    data.insert("token", "fresh-token");
    return wrapped(data);
}

// A fresh sign-in that waits on the mode picker.
void signInFresh(Rig &rig, const QStringList &permissions)
{
    // Server address, login reply and profile must be in place before the controller starts. With
    // no session stored, initialize() leaves the user to sign in, and the login then stops at the
    // choice of a mode.
    rig.storeServer(rig.server.url());
    rig.server.setReply("POST", loginPath, FakeReply::json(200, loginReply(permissions)));
    rig.answerMe(profileJson(permissions, true));
    // A controller the test has already made is used again, so a reference the caller took earlier
    // still points at the one being signed in.
    PosController &controller = rig.controller ? *rig.controller : rig.make();
    posWait(controller.initialize());
    posWait(controller.login(QStringLiteral("asha@example.test"), QStringLiteral("pw")));
}

// The register started from the cached bootstrap while the server is unreachable.
void startOffline(Rig &rig, const QJsonObject &cached)
{
    // Session and cached bootstrap must be stored before initialize(), which has nothing else to
    // start from once the server is gone.
    rig.storeServer(rig.server.url());
    rig.storeSession(rig.session(42, true));
    rig.cacheBootstrap(cached, rig.session(42, true));
    // The connection is dropped instead of answered with an error status, so the controller sees a
    // server out of reach and not one that refuses the session.
    rig.server.setReply("GET", mePath, FakeReply::droppedConnection());
    rig.server.setReply("GET", bootstrapPath, FakeReply::droppedConnection());
    PosController &controller = rig.controller ? *rig.controller : rig.make();
    posWait(controller.initialize());
}

bool threeRights(const PosController &c, bool reg, bool captain, bool kitchen)
{
    return c.canUseRegister() == reg && c.canUseCaptain() == captain && c.canUseKitchen() == kitchen;
}

} // namespace


class TestPosControllerAccess : public QObject
{
    Q_OBJECT

private slots:
    // ------------------------------------------------------------ rights

    void rightsFollowTheRule_data()
    {
        // The road names the way into the app, since it decides which sources of rights exist:
        // resume has a profile and a bootstrap, offline only the cached bootstrap, fresh only the
        // profile.
        QTest::addColumn<QString>("road");
        QTest::addColumn<QStringList>("profileKeys");
        QTest::addColumn<QStringList>("bootstrapKeys");
        QTest::addColumn<bool>("reg");
        QTest::addColumn<bool>("captain");
        QTest::addColumn<bool>("kitchen");

        const QStringList all{"access_pos", "access_pos_captain", "access_kitchen"};
        // With both sources loaded a mode needs the key in each of them. The register is in the
        // bootstrap only and stays shut; the captain's key is in both and opens.
        QTest::newRow("profile refuses what the bootstrap grants")
            << "resume" << QStringList{"access_pos_captain"} << QStringList{"access_pos", "access_pos_captain"}
            << false << true << false;
        // A loaded bootstrap with no keys is an answer, not a gap: nothing is open, although the
        // profile grants all three. It must not be treated like a bootstrap that has not arrived.
        QTest::newRow("bootstrap without keys closes everything")
            << "resume" << all << QStringList{} << false << false << false;
        QTest::newRow("offline start: the cached keys decide")
            << "offline" << QStringList{} << QStringList{"access_pos", "access_kitchen"} << true << false << true;
        QTest::newRow("no bootstrap yet: the profile decides")
            << "fresh" << QStringList{"access_pos_captain", "access_kitchen"} << QStringList{} << false << true
            << true;
    }

    void rightsFollowTheRule()
    {
        QFETCH(QString, road);
        QFETCH(QStringList, profileKeys);
        QFETCH(QStringList, bootstrapKeys);
        QFETCH(bool, reg);
        QFETCH(bool, captain);
        QFETCH(bool, kitchen);

        Rig rig;
        // The controller is made before the road is chosen, and both helpers pick it up again, so
        // the reference stays valid on all three roads.
        PosController &controller = rig.make();
        if (road == u"resume") {
            rig.storeServer(rig.server.url());
            rig.storeSession(rig.session());
            rig.answerMe(profileJson(profileKeys));
            rig.answerBootstrap(bootstrapJson(bootstrapKeys));
            posWait(controller.initialize());
            // Each road first proves which sources are present. Without that a row could pass for
            // the wrong reason, by falling back to the other source.
            QVERIFY(controller.bootstrap().has_value());
            QVERIFY(controller.staffProfile().has_value());
        } else if (road == u"offline") {
            startOffline(rig, bootstrapJson(bootstrapKeys));
            QCOMPARE(controller.phase(), PosAppPhase::modePicker);
            QVERIFY(!controller.staffProfile().has_value());
        } else {
            signInFresh(rig, profileKeys);
            QCOMPARE(controller.phase(), PosAppPhase::modePicker);
            QVERIFY(!controller.bootstrap().has_value());
        }
        QVERIFY(threeRights(controller, reg, captain, kitchen));
        QCOMPARE(controller.allowedWorkModeCount(), int(reg) + int(captain) + int(kitchen));
    }

    void staffActionGate_data()
    {
        // Every row grants the same keys in the profile and in the bootstrap, so only the rule of
        // the action itself is tested, not how the two sources are combined.
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("allowed");

        const QStringList pos{"access_pos"};
        QTest::newRow("lock for anyone") << pos << "lock" << true;
        QTest::newRow("logout for anyone") << pos << "logout" << true;
        // An action the controller does not know stays shut, even for someone with wide rights. A
        // misspelt id therefore hides an entry and does not open one.
        QTest::newRow("unknown id") << (pos + QStringList{"manage_settings", "view_orders"}) << "teleport" << false;
        QTest::newRow("held_orders follows orders") << (pos + QStringList{"view_orders"}) << "held_orders" << true;
        QTest::newRow("held_orders without orders") << pos << "held_orders" << false;
        QTest::newRow("printer by view_printers") << (pos + QStringList{"view_printers"}) << "printer" << true;
        QTest::newRow("store toggle needs settings") << (pos + QStringList{"view_printers"}) << "store_toggle" << false;
        QTest::newRow("receipt settings count as settings")
            << (pos + QStringList{"manage_receipt_settings"}) << "store_toggle" << true;
        // A single back-office key opens the back office as a whole, but the next row shows that
        // it does not open the menu, which asks for a menu right of its own.
        QTest::newRow("back office through an admin-only key") << (pos + QStringList{"use_ai_assistant"}) << "manage"
                                                                << true;
        QTest::newRow("menu needs a menu right") << (pos + QStringList{"use_ai_assistant"}) << "menu" << false;
        QTest::newRow("menu by availability right") << (pos + QStringList{"toggle_menu_availability"}) << "menu"
                                                     << true;
        QTest::newRow("menu import right") << (pos + QStringList{"manage_menu_import"}) << "ai_menu" << true;
        QTest::newRow("shift right") << (pos + QStringList{"manage_shifts"}) << "close_shift" << true;
        QTest::newRow("reports right") << pos << "reports" << false;
        // The register key is what counts for the terminal; a captain's key alone does not open
        // it.
        QTest::newRow("terminal needs the register")
            << QStringList{"access_pos_captain"} << "terminal" << false;
        // Changing the mode makes sense only with a second one to go to, so the number of allowed
        // modes decides and no key of its own is needed.
        QTest::newRow("change mode with two modes") << (pos + QStringList{"access_pos_captain"}) << "change_mode"
                                                    << true;
        QTest::newRow("change mode with one") << pos << "change_mode" << false;
        QTest::newRow("kitchen display") << (pos + QStringList{"access_kitchen"}) << "token_display" << true;
        QTest::newRow("location with one branch") << pos << "location" << false;
    }

    void staffActionGate()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, action);
        QFETCH(bool, allowed);

        Rig rig;
        PosController &controller = rig.make();
        // The same gate is tried before sign-in, where even lock and logout, open to anyone signed
        // in, must be refused.
        QVERIFY(!controller.canOpenStaffAction(action)); // signed out: nothing opens
        QVERIFY(!controller.canOpenStaffAction(QStringLiteral("lock")));

        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session());
        rig.answerMe(profileJson(keys));
        rig.answerBootstrap(bootstrapJson(keys));
        posWait(controller.initialize());
        QVERIFY(controller.isSignedIn());
        QCOMPARE(controller.canOpenStaffAction(action), allowed);
    }

    void adminCapabilitiesFromTheProfile()
    {
        Rig rig;
        PosController &controller = rig.make();
        // Before a sign-in the set is the empty one, so callers can read it without asking first
        // whether anyone is there.
        QCOMPARE(controller.staffAdminCapabilities(), PosAdminCapabilities::none());

        const QStringList keys{"access_pos", "view_orders", "manage_receipt_settings", "manage_menu_items"};
        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session());
        rig.answerMe(profileJson(keys));
        // The bootstrap's own capability set does not count while a profile is loaded.
        QJsonObject boot = bootstrapJson(keys);
        // The bootstrap claims the right to manage tables, which no key in the profile supports.
        // It must not show up in the result below.
        boot.insert("admin_capabilities", QJsonObject{{"can_manage_tables", true}, {"can_access_admin", true}});
        rig.answerBootstrap(boot);
        posWait(controller.initialize());

        const PosAdminCapabilities caps = controller.staffAdminCapabilities();
        QCOMPARE(caps.permissions, keys);
        // Some rights follow from narrower keys: manage_receipt_settings counts as managing
        // settings, and the keys together open the back office, for which there is no key in the
        // list.
        QVERIFY(caps.canViewOrders && caps.canManageSettings && caps.canManageMenuItems && caps.canAccessAdmin);
        QVERIFY(!caps.canManageTables && !caps.canManageOrders && !caps.canViewMenu);
        // The staff menu opens although canViewMenu is false, because the right to manage menu
        // items is enough. The same key allows the import.
        QVERIFY(controller.canViewStaffMenu());
        QVERIFY(controller.canImportStaffMenu());
        QVERIFY(controller.canViewStaffOrders());
        QVERIFY(!controller.canViewStaffReports());
    }

    // After an offline start the cached permission keys count: the cache keeps
    // no capability set, so it is built from them as from a profile's, and the
    // Orders entry (the held tickets are on this device) and the menu stay open.
    void offlineStartKeepsTheCachedRights()
    {
        const QStringList keys{"access_pos", "manage_settings", "view_orders", "view_menu"};
        {
            // The first rig signs in online only to have the app write its own cache row for
            // branch 9. Starting the second rig from that row tests what is really cached, not a
            // bootstrap written by hand.
            Rig online;
            online.startSignedIn(keys);
            QVERIFY(online.controller->canOpenStaffAction(QStringLiteral("store_toggle")));
            const std::optional<CachedBootstrap> row = posWait(BootstrapCache::load(9));
            QVERIFY(row.has_value());

            Rig offline;
            startOffline(offline, row->data);
            PosController &controller = *offline.controller;
            QCOMPARE(controller.phase(), PosAppPhase::ready);
            QVERIFY(controller.canUseRegister());
            QVERIFY(controller.canOpenStaffAction(QStringLiteral("terminal")));
            // Both sets are compared whole, so a capability that the cache loses is noticed even
            // if no action below depends on it.
            QCOMPARE(controller.staffAdminCapabilities(), online.controller->staffAdminCapabilities());
            QVERIFY(controller.canOpenStaffAction(QStringLiteral("store_toggle")));
            QVERIFY(controller.canOpenStaffAction(QStringLiteral("manage")));
            QVERIFY(controller.canOpenStaffAction(QStringLiteral("orders")));
            QVERIFY(controller.canViewStaffMenu());
            QVERIFY(!controller.canOpenStaffAction(QStringLiteral("reports")));
        }
    }

    // Started offline, the register takes the live rights (the Orders entry)
    // with the server's first answer, without "Refresh menu".
    void offlineStartTakesTheLiveRightsWhenTheServerAnswers()
    {
        const QStringList keys{"access_pos", "view_orders"};
        Rig online;
        // The cached row is written while the user has only the register right. The right to view
        // orders is added later on the server, so it can only arrive with a live answer.
        online.startSignedIn({"access_pos"});
        const std::optional<CachedBootstrap> row = posWait(BootstrapCache::load(9));
        QVERIFY(row.has_value());

        Rig offline;
        // The health check must fail too, or the app could find the server back before the test
        // wants it to.
        offline.server.setReply("GET", healthPath, FakeReply::droppedConnection());
        startOffline(offline, row->data);
        PosController &controller = *offline.controller;
        QCOMPARE(controller.phase(), PosAppPhase::ready);
        offline.goOffline();
        QVERIFY(!controller.canViewStaffOrders());
        QVERIFY(!controller.canOpenStaffAction(QStringLiteral("orders")));

        offline.answerMe(profileJson(keys, true));
        offline.answerBootstrap(bootstrapJson(keys));
        // The reads made so far include the failed one at the start. Counting from here shows that
        // the return of the server costs exactly one profile read.
        const int profileReads = offline.requestsTo("GET", mePath);
        offline.goOnline();
        QTRY_VERIFY(controller.canViewStaffOrders());
        QVERIFY(controller.canOpenStaffAction(QStringLiteral("orders")));
        QCOMPARE(offline.requestsTo("GET", mePath), profileReads + 1);

        // Once live, later returns of the server ask nothing again.
        offline.goOffline();
        // A second trip offline and back must not read the profile again, as the rights in hand
        // already come from the server.
        offline.goOnline();
        QTest::qWait(50); // nothing more may be asked: only time passes
        QCOMPARE(offline.requestsTo("GET", mePath), profileReads + 1);
    }

    // ------------------------------------------------------------ work mode

    void choosingTheModeAfterSignIn_data()
    {
        QTest::addColumn<int>("bootstrapStatus");
        QTest::addColumn<PosAppPhase>("phase");
        QTest::newRow("bootstrap loads") << 200 << PosAppPhase::ready;
        // With the server failing and nothing cached, the register has no data to open with, so
        // the controller falls back to the picker instead of a half-loaded app.
        QTest::newRow("server fails, nothing cached") << 500 << PosAppPhase::modePicker;
    }

    // The mode is chosen before any bootstrap is loaded; choosing it starts that load. The mode
    // counts as entered only when the load succeeds.
    void choosingTheModeAfterSignIn()
    {
        QFETCH(int, bootstrapStatus);
        QFETCH(PosAppPhase, phase);

        const QStringList keys{"access_pos", "access_pos_captain"};
        Rig rig;
        PosController &controller = rig.make();
        signInFresh(rig, keys);
        QCOMPARE(controller.phase(), PosAppPhase::modePicker);
        QVERIFY(controller.awaitingWorkspaceChoice());

        // A mode without its right is ignored before the server is asked, which the count of 0
        // proves.
        posWait(controller.selectWorkMode(PosWorkMode::kitchen)); // no right: nothing happens
        QCOMPARE(controller.workMode(), std::nullopt);
        QCOMPARE(rig.requestsTo("GET", bootstrapPath), 0);

        if (bootstrapStatus == 200)
            rig.answerBootstrap(bootstrapJson(keys));
        else
            rig.server.setReply("GET", bootstrapPath,
                                FakeReply::json(bootstrapStatus, QJsonObject{{"message", "Server Error"}}));
        posWait(controller.selectWorkMode(PosWorkMode::waiter));
        QCOMPARE(controller.phase(), phase);
        if (phase == PosAppPhase::ready) {
            QCOMPARE(controller.workMode(), PosWorkMode::waiter);
            QVERIFY(!controller.awaitingWorkspaceChoice());
            // The choice is remembered for the branch, so the next start can go to the same mode
            // without the picker.
            QCOMPARE(PosWorkModeStorage::read(9), PosWorkMode::waiter);
            QVERIFY(!controller.hasErrorMessage());
        } else {
            // Back on the picker, still waiting for a choice, with the reason.
            QVERIFY(controller.awaitingWorkspaceChoice());
            QVERIFY(controller.hasErrorMessage());
        }
    }

    void switchingAndClearingTheMode()
    {
        Rig rig;
        // Stored before the start, so the resumed session goes straight to the register although a
        // second mode is allowed and the picker could have been shown.
        PosWorkModeStorage::write(9, PosWorkMode::register_);
        rig.startSignedIn({"access_pos", "access_pos_captain"});
        PosController &controller = *rig.controller;
        QCOMPARE(controller.workMode(), PosWorkMode::register_);

        // Neither call may change anything: the mode already in use is not entered again, and one
        // without its right is turned down without leaving the register.
        posWait(controller.switchWorkMode(PosWorkMode::register_)); // the current mode
        posWait(controller.switchWorkMode(PosWorkMode::kitchen));   // not allowed
        QCOMPARE(controller.workMode(), PosWorkMode::register_);
        QVERIFY(controller.printerSetupClaimed()); // a kept session: offered at its sign-in

        posWait(controller.switchWorkMode(PosWorkMode::waiter));
        QCOMPARE(controller.phase(), PosAppPhase::ready);
        QCOMPARE(controller.workMode(), PosWorkMode::waiter);
        QCOMPARE(PosWorkModeStorage::read(9), PosWorkMode::waiter);
        QVERIFY(!controller.claimPrinterSetupForSession()); // a mode switch makes no printer offer
        QVERIFY(!controller.promptSetPosPin());

        // Going back to the picker also forgets the stored mode of the branch, so a restart at
        // this point would not jump back into the old one.
        posWait(controller.clearWorkModeAndPick());
        QCOMPARE(controller.phase(), PosAppPhase::modePicker);
        QCOMPARE(controller.workMode(), std::nullopt);
        QCOMPARE(PosWorkModeStorage::read(9), std::nullopt);
    }

    // Another register closed or opened the branch's shift while this device
    // showed the kitchen or the waiter floor: entering the register, by the
    // switch or through the workspace picker, shows the shift as the server
    // has it now, and the cart stays.
    void enteringTheRegisterReadsTheShiftAfresh_data()
    {
        // The rows vary three things: the mode the device was in, the way back to the register and
        // which way the shift changed. The last row takes the picker, where a different call
        // enters the register.
        QTest::addColumn<QString>("awayName");
        QTest::addColumn<bool>("throughThePicker");
        QTest::addColumn<bool>("openBefore");
        QTest::newRow("kitchen, switched, closed elsewhere") << "kitchen" << false << true;
        QTest::newRow("waiter, switched, closed elsewhere") << "waiter" << false << true;
        QTest::newRow("kitchen, switched, opened elsewhere") << "kitchen" << false << false;
        QTest::newRow("kitchen, picker, closed elsewhere") << "kitchen" << true << true;
    }

    void enteringTheRegisterReadsTheShiftAfresh()
    {
        QFETCH(QString, awayName);
        const PosWorkMode away = *posWorkModeFromName(awayName);
        QFETCH(bool, throughThePicker);
        QFETCH(bool, openBefore);
        const QStringList rights{"access_pos", "access_pos_captain", "access_kitchen"};
        // Builds the branch as the server would describe it with the shift open or closed. The
        // register needs a shift here, so without one the block is set and no current shift is
        // sent.
        const auto branch = [&rights](bool shiftOpen) {
            QJsonObject boot = sale_fixture::menuBootstrap(rights);
            boot["require_shift_for_pos"] = true;
            boot["pos_blocked"] = !shiftOpen;
            if (shiftOpen)
                boot["current_shift"] = QJsonObject{{"id", 5}, {"opening_float", 100}, {"opened_at", "2024-05-01T16:13:00Z"}};
            return boot;
        };
        Rig rig;
        PosWorkModeStorage::write(9, PosWorkMode::register_);
        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session(42, true));
        rig.answerMe(profileJson(rights, true));
        rig.answerBootstrap(branch(openBefore));
        // No poll of the away modes reads the bootstrap in the meantime.
        PosControllerTimings timings = sale_fixture::saleTimings();
        // Polls an hour apart cannot run within the test. If the shift is up to date at the end,
        // entering the register must have read it.
        timings.revisionPoll = std::chrono::hours(1);
        timings.waiterPoll = std::chrono::hours(1);
        PosController &controller = rig.make(timings);
        posWait(controller.initialize());
        QCOMPARE(controller.phase(), PosAppPhase::ready);
        QCOMPARE(controller.bootstrap()->currentShift.has_value(), openBefore);
        // The line goes into the cart before the device leaves the register, so the test can see
        // that the fresh bootstrap does not empty it.
        controller.addToCart(sale_fixture::menuLine(controller, 13));

        posWait(controller.switchWorkMode(away));
        QCOMPARE(controller.workMode(), away);
        // The server's answer changes only after the device is in the other mode. Until it goes
        // back, the controller holds the old shift.
        rig.answerBootstrap(branch(!openBefore));
        if (throughThePicker) {
            posWait(controller.clearWorkModeAndPick());
            posWait(controller.selectWorkMode(PosWorkMode::register_));
        } else {
            posWait(controller.switchWorkMode(PosWorkMode::register_));
        }
        QCOMPARE(controller.phase(), PosAppPhase::ready);
        QCOMPARE(controller.workMode(), PosWorkMode::register_);
        QCOMPARE(controller.bootstrap()->currentShift.has_value(), !openBefore);
        // For a shift that was open before, the register now finds none and the gate is closed.
        // For one opened elsewhere the gate has opened.
        QCOMPARE(controller.bootstrap()->shiftGateClosed(), openBefore);
        QCOMPARE(controller.cart().size(), 1);
    }

    // With one allowed mode there is nothing to choose, so the call leaves the phase and the mode
    // alone. A picker with a single entry would only be in the way.
    void clearingTheOnlyModeDoesNothing()
    {
        Rig rig;
        rig.startSignedIn({"access_pos"});
        posWait(rig.controller->clearWorkModeAndPick());
        QCOMPARE(rig.controller->phase(), PosAppPhase::ready);
        QCOMPARE(rig.controller->workMode(), PosWorkMode::register_);
    }

    void refreshingRightsOnThePicker()
    {
        Rig rig;
        PosController &controller = rig.make();
        signInFresh(rig, {"access_pos", "access_pos_captain"});
        QVERIFY(controller.canUseRegister());

        // The register right is taken away on the server while the user looks at the picker. The
        // refresh reads the profile and the entry closes without a new sign-in.
        rig.answerMe(profileJson({"access_pos_captain"}));
        posWait(controller.refreshWorkspacePermissions());
        QVERIFY(!controller.canUseRegister());
        QVERIFY(controller.canUseCaptain());
        QVERIFY(!controller.isRefreshingWorkspace());
        QVERIFY(!controller.hasErrorMessage());

        rig.server.setReply("GET", mePath, FakeReply::json(500, QJsonObject{{"message", "boom"}}));
        posWait(controller.refreshWorkspacePermissions());
        // A failed refresh reports its error but keeps the rights it had, and the busy flag goes
        // down on this path as well. Dropping the profile would empty the picker over a passing
        // fault.
        QVERIFY(controller.hasErrorMessage());
        QVERIFY(controller.canUseCaptain()); // the profile in hand stays
        QVERIFY(!controller.isRefreshingWorkspace());

        // Away from the picker nothing is fetched.
        rig.answerBootstrap(bootstrapJson({"access_pos_captain"}));
        // Choosing a mode leaves the picker, which makes the next refresh call a call from the
        // wrong place. It must return without a request.
        posWait(controller.selectWorkMode(PosWorkMode::waiter));
        QCOMPARE(controller.phase(), PosAppPhase::ready);
        const int fetches = rig.requestsTo("GET", mePath);
        posWait(controller.refreshWorkspacePermissions());
        QCOMPARE(rig.requestsTo("GET", mePath), fetches);
    }

    // ------------------------------------------------------------ location

    void resumeChoosesTheLocation_data()
    {
        // Three sources can name the branch. The session names 9, the remembered choice 10 and the
        // pairing 9, so the third row shows that the pairing beats the remembered branch.
        QTest::addColumn<bool>("paired");
        QTest::addColumn<bool>("remembered");
        QTest::addColumn<qint64>("branch");
        QTest::newRow("session's own") << false << false << qint64(9);
        QTest::newRow("remembered for this server and user") << false << true << qint64(10);
        QTest::newRow("the pairing comes first") << true << true << qint64(9);
    }

    void resumeChoosesTheLocation()
    {
        QFETCH(bool, paired);
        QFETCH(bool, remembered);
        QFETCH(qint64, branch);

        const QStringList keys{"access_pos"};
        Rig rig;
        // All stores are filled before the controller is made, because the location is settled
        // during initialize() and a value written later would come too late.
        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session());
        if (paired) {
            PosDeviceBinding binding;
            binding.restaurantId = 3;
            binding.branchId = 9;
            PosDeviceBindingStorage::save(binding);
        }
        if (remembered)
            PosLocationStorage::write(10, 3, rig.server.url(), 42);
        rig.answerMe(multiProfile(keys));
        // The profile returned is already at the branch asked for, as a real switch would leave
        // it, so the controller and the server agree on the place afterwards.
        rig.server.setHandler("POST", switchBranchPath, [keys](const RecordedRequest &request) {
            return FakeReply::json(200, wrapped(multiProfile(keys, 3, request.jsonBody().value("branch_id").toInt())));
        });
        answerBootstrapPerLocation(rig, keys);

        PosController &controller = rig.make();
        posWait(controller.initialize());
        QCOMPARE(controller.phase(), PosAppPhase::ready);
        QCOMPARE(controller.session()->branchId, branch);
        QCOMPARE(controller.bootstrap()->branch.id, branch);
        // Staying at branch 9 costs no switch, because the session is already there. Only the
        // remembered branch 10 has to be asked for, once.
        QCOMPARE(rig.requestsTo("POST", switchBranchPath), branch == 9 ? 0 : 1);
        QCOMPARE(rig.storedSession()->branchId, branch);
        // The branch that was opened is remembered for this server and user even where nothing was
        // stored before, and the stored session names it as well.
        const std::optional<PosLocationPreference> kept = PosLocationStorage::read(rig.server.url(), 42);
        QVERIFY(kept.has_value());
        QCOMPARE(kept->branchId, branch);
    }

    // Both rows expect the same end. A 403 on the restaurant switch does not stop the move, as
    // long as the branch switch and the profile answer for the new place.
    void choosingARestaurantWithOneBranch_data()
    {
        QTest::addColumn<int>("switchStatus");
        QTest::newRow("server switches") << 200;
        QTest::newRow("server refuses with 403") << 403;
    }

    void choosingARestaurantWithOneBranch()
    {
        QFETCH(int, switchStatus);

        const QStringList keys{"access_pos"};
        Rig rig;
        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session());
        rig.answerMe(multiProfile(keys));
        answerBootstrapPerLocation(rig, keys);
        PosController &controller = rig.make();
        posWait(controller.initialize());
        QCOMPARE(controller.phase(), PosAppPhase::ready);
        QVERIFY(controller.canChangeLocation());

        if (switchStatus == 200)
            rig.server.setReply("POST", switchRestaurantPath, FakeReply::json(200, wrapped(multiProfile(keys, 5, 20))));
        else
            rig.server.setReply("POST", switchRestaurantPath, FakeReply::json(403, QJsonObject{{"message", "No"}}));
        rig.server.setReply("POST", switchBranchPath, FakeReply::json(200, wrapped(multiProfile(keys, 5, 20))));
        rig.answerMe(multiProfile(keys, 5, 20));

        // Restaurant 5 has branch 20 only, so choosing it settles the branch as well and leads
        // straight into the app, without a second question.
        posWait(controller.selectRestaurant(5));
        QCOMPARE(controller.phase(), PosAppPhase::ready);
        QVERIFY(!controller.hasErrorMessage());
        QCOMPARE(controller.session()->restaurantId, qint64(5));
        QCOMPARE(controller.session()->branchId, qint64(20));
        QCOMPARE(rig.storedSession()->restaurantId, qint64(5));
        QCOMPARE(controller.bootstrap()->branch.id, qint64(20));
        const QList<RecordedRequest> switches = rig.server.requestsTo("POST", switchRestaurantPath);
        // The restaurant switch is asked for once in both rows; a refusal is not tried again.
        QCOMPARE(switches.size(), 1);
        QCOMPARE(switches.first().jsonBody().value("restaurant_id").toInt(), 5);
        QCOMPARE(PosLocationStorage::read(rig.server.url(), 42), (PosLocationPreference{5, 20}));
    }

    // Two choices must not leave the picker: the restaurant already in use, which needs no switch,
    // and a branch that the profile does not list.
    void pickerChoicesThatStayOnThePicker()
    {
        const QStringList keys{"access_pos"};
        Rig rig;
        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session());
        rig.answerMe(multiProfile(keys));
        answerBootstrapPerLocation(rig, keys);
        PosController &controller = rig.make();
        posWait(controller.initialize());
        QCOMPARE(controller.phase(), PosAppPhase::ready);

        posWait(controller.openLocationPicker());
        QCOMPARE(controller.phase(), PosAppPhase::contextPicker);

        // The current restaurant again only shows its branches.
        posWait(controller.selectRestaurant(3));
        QCOMPARE(controller.phase(), PosAppPhase::contextPicker);
        QCOMPARE(rig.requestsTo("POST", switchRestaurantPath), 0);

        posWait(controller.selectBranch(77));
        QCOMPARE(controller.phase(), PosAppPhase::contextPicker);
        QCOMPARE(controller.errorMessageText(), QStringLiteral("This account is not assigned to that restaurant or branch."));
        // The refused branch 77 leaves the session where it was, so the user can still go on
        // working at branch 9.
        QCOMPARE(controller.session()->branchId, qint64(9));
    }

    // With a single location there is nothing to pick. The app stays on its screen and says so,
    // instead of opening a picker with one entry.
    void noOtherLocationToOpen()
    {
        Rig rig;
        rig.startSignedIn({"access_pos"});
        posWait(rig.controller->openLocationPicker());
        QCOMPARE(rig.controller->phase(), PosAppPhase::ready);
        QCOMPARE(rig.controller->errorMessageText(),
                 QStringLiteral("No other restaurant or branch is available for this account."));
    }

    // A ticket built at one branch is never priced or sold at another: the
    // switch sets it aside for its branch and a switch back brings it again.
    void aTicketStaysWithItsBranch()
    {
        const QStringList keys{"access_pos"};
        Rig rig;
        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session());
        // Stands for the server's own idea of the current branch. The server keeps copies of both
        // handlers, so they share the number through a pointer: a switch changes it and the next
        // profile read agrees.
        auto current = std::make_shared<qint64>(9);
        rig.server.setHandler("GET", mePath, [keys, current](const RecordedRequest &) {
            return FakeReply::json(200, wrapped(multiProfile(keys, 3, *current)));
        });
        rig.server.setHandler("POST", switchBranchPath, [keys, current](const RecordedRequest &request) {
            *current = request.jsonBody().value("branch_id").toInt();
            return FakeReply::json(200, wrapped(multiProfile(keys, 3, *current)));
        });
        answerBootstrapPerLocation(rig, keys);
        PosController &c = rig.make();
        posWait(c.initialize());
        QCOMPARE(c.phase(), PosAppPhase::ready);

        // Every move goes through the picker and ends in a loaded branch, so the cart checks that
        // follow run only after the ticket was put aside or brought back.
        const auto goTo = [&](qint64 branch) {
            posWait(c.openLocationPicker());
            QCOMPARE(c.phase(), PosAppPhase::contextPicker);
            posWait(c.selectBranch(branch));
            QCOMPARE(c.phase(), PosAppPhase::ready);
            QCOMPARE(c.bootstrap()->branch.id, branch);
        };
        const auto line = [](qint64 id, const QString &name) {
            CartLine l;
            l.item.id = id;
            l.item.name = name;
            l.item.price = 10.0;
            return l;
        };
        const auto names = [&c] {
            QStringList list;
            for (const CartLine &l : c.cart())
                list << l.item.name;
            return list;
        };

        c.addToCart(line(1, "Dosa"));
        c.setCustomer(7, "Ravi");
        c.setTableId(4, QStringLiteral("T4"));
        // Choosing the branch already in use is no move, and the ticket must come through it
        // unchanged.
        goTo(9);
        QCOMPARE(names(), QStringList{"Dosa"});

        goTo(10);
        QVERIFY(c.cart().isEmpty());
        // Customer and table belong to the ticket and leave with the lines. A table number of
        // branch 9 would mean another table at branch 10.
        QVERIFY(!c.customerName() && !c.tableId());
        c.addToCart(line(2, "Chai"));

        goTo(9);
        QCOMPARE(names(), QStringList{"Dosa"});
        QCOMPARE(c.customerName(), std::optional<QString>("Ravi"));
        QCOMPARE(c.tableId(), std::optional<qint64>(4));
        // The second ticket was put aside too. It comes back with its own line and without the
        // customer of branch 9, so the two branches do not mix.
        goTo(10);
        QCOMPARE(names(), QStringList{"Chai"});
        QVERIFY(!c.customerName());
    }

    // ------------------------------------------------------------ terminals

    void terminalChoice_data()
    {
        // Terminals are those of the branch, stored is the code this device used there before, and
        // paired is the code from its binding. An empty selected text means that no terminal is
        // chosen.
        QTest::addColumn<QStringList>("terminals");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("paired");
        QTest::addColumn<PosAppPhase>("phase");
        QTest::addColumn<QString>("selected");

        QTest::newRow("no terminals") << QStringList{} << "" << "" << PosAppPhase::ready << "";
        QTest::newRow("the only terminal") << QStringList{"T1"} << "" << "" << PosAppPhase::ready << "T1";
        QTest::newRow("stored code") << QStringList{"T1", "T2"} << "T2" << "" << PosAppPhase::ready << "T2";
        // A stored code that the branch does not list is not trusted to mean anything. With two
        // terminals to choose from, the user is asked.
        QTest::newRow("stored code of another branch's terminal")
            << QStringList{"T1", "T2"} << "X9" << "" << PosAppPhase::terminalPicker << "";
        QTest::newRow("paired terminal on first sign-in")
            << QStringList{"T1", "T2"} << "" << "t2" << PosAppPhase::ready << "T2";
    }

    void terminalChoice()
    {
        QFETCH(QStringList, terminals);
        QFETCH(QString, stored);
        QFETCH(QString, paired);
        QFETCH(PosAppPhase, phase);
        QFETCH(QString, selected);

        Rig rig;
        if (!stored.isEmpty())
            PosTerminalStorage::writeTerminalCode(9, stored);
        if (!paired.isEmpty()) {
            PosDeviceBinding binding;
            binding.restaurantId = 3;
            binding.branchId = 9;
            // The row gives the code in lower case and the binding holds it in upper case, so "t2"
            // is saved as "T2" and matches the branch's list.
            binding.terminalCode = paired.toUpper();
            PosDeviceBindingStorage::save(binding);
        }
        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session());
        rig.answerMe(profileJson({"access_pos"}));
        answerBootstrapPerLocation(rig, {"access_pos"}, terminals);
        PosController &controller = rig.make();
        posWait(controller.initialize());

        QCOMPARE(controller.phase(), phase);
        QCOMPARE(controller.terminalCodeText(), selected);
        QCOMPARE(controller.selectedTerminal().has_value(), !selected.isEmpty());
        // However the terminal was found, its code is stored for the branch, so the next start
        // finds it without the pairing or a question.
        if (!selected.isEmpty())
            QCOMPARE(PosTerminalStorage::readTerminalCode(9), selected);
    }

    // Follows one device through a first pick, a change of mind and a way back. Two terminals and
    // no stored code force the picker at the start.
    void pickingAndChangingTheTerminal()
    {
        Rig rig;
        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session());
        rig.answerMe(profileJson({"access_pos"}));
        answerBootstrapPerLocation(rig, {"access_pos"}, {"T1", "T2"});
        PosController &controller = rig.make();
        posWait(controller.initialize());
        QCOMPARE(controller.phase(), PosAppPhase::terminalPicker);
        QVERIFY(!controller.canReturnFromPicker()); // the first choice after sign-in

        // The request returns before the terminal is open, so the phase is polled. The code is
        // matched without regard to case and stored as the server writes it.
        controller.requestSelectTerminal(QStringLiteral("t2"));
        QTRY_COMPARE(controller.phase(), PosAppPhase::ready);
        QCOMPARE(controller.selectedTerminal()->name, QStringLiteral("Till T2"));
        QCOMPARE(PosTerminalStorage::readTerminalCode(9), QStringLiteral("T2"));
        QVERIFY(controller.isRevisionPolling());

        // The server's cart mirror of the old terminal is cleared before the picker shows.
        rig.server.setReply("DELETE", "/api/v1/displays/sync/9/T2", FakeReply::json(200, QJsonObject{}));
        posWait(controller.changeTerminal());
        QCOMPARE(controller.phase(), PosAppPhase::terminalPicker);
        QCOMPARE(rig.requestsTo("DELETE", "/api/v1/displays/sync/9/T2"), 1);
        // Polling stops while the picker is up, since there is no open register to keep current.
        // Its return is checked in the picker tests further down.
        QVERIFY(!controller.isRevisionPolling());
        QVERIFY(!controller.claimPrinterSetupForSession());

        // Skipping the choice means going back, not going without: T2 was still held while the
        // picker showed, and it stays the terminal in use.
        posWait(controller.skipTerminalSelection());
        QCOMPARE(controller.phase(), PosAppPhase::ready);
        QCOMPARE(controller.terminalCodeText(), QStringLiteral("T2")); // left as it was
    }

    // A paired device switched to another register by hand names that one from
    // then on (the sign-in card reads the binding); the pairing's place stays.
    void aRegisterPickedByHandBecomesTheBoundOne()
    {
        Rig rig;
        PosDeviceBinding paired;
        paired.restaurantId = 3;
        paired.branchId = 9;
        paired.terminalCode = QStringLiteral("T1");
        paired.branchName = QStringLiteral("Main Street");
        paired.terminalName = QStringLiteral("Till T1");
        PosDeviceBindingStorage::save(paired);
        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session());
        rig.answerMe(profileJson({"access_pos"}));
        answerBootstrapPerLocation(rig, {"access_pos"}, {"T1", "T2"});
        PosController &controller = rig.make();
        // The binding names T1, so the register opens without a picker although the branch has two
        // and no code is stored.
        posWait(controller.initialize());
        QCOMPARE(controller.terminalCodeText(), QStringLiteral("T1"));

        rig.server.setReply("DELETE", "/api/v1/displays/sync/9/T1", FakeReply::json(200, QJsonObject{}));
        posWait(controller.changeTerminal());
        controller.requestSelectTerminal(QStringLiteral("T2"));
        QTRY_COMPARE(controller.phase(), PosAppPhase::ready);
        // Only the code and the name of the terminal may change. Comparing the whole binding shows
        // that restaurant, branch and branch name are left as paired.
        PosDeviceBinding expected = paired;
        expected.terminalCode = QStringLiteral("T2");
        expected.terminalName = QStringLiteral("Till T2");
        QCOMPARE(controller.deviceBinding(), std::optional(expected));
        QCOMPARE(PosDeviceBindingStorage::read(), std::optional(expected));
    }

    // A device never paired is bound to the register it opens, and a pick at another
    // location moves the binding there: the sign-in card, right after the first
    // sign-out too, names the register the next sign-in opens.
    void theBindingFollowsTheRegisterThatOpens()
    {
        Rig rig;
        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session());
        rig.answerMe(profileJson({"access_pos"}, true, 42, 2));
        answerBootstrapPerLocation(rig, {"access_pos"}, {"T1", "T2"});
        PosController &controller = rig.make();
        posWait(controller.initialize());
        QCOMPARE(controller.phase(), PosAppPhase::terminalPicker);
        // Nothing is bound while the picker waits; the binding comes with the terminal that opens,
        // not with the sign-in.
        QCOMPARE(controller.deviceBinding(), std::nullopt);
        controller.requestSelectTerminal(QStringLiteral("T2"));
        QTRY_COMPARE(controller.phase(), PosAppPhase::ready);
        QVERIFY(controller.deviceBinding());
        QCOMPARE(controller.deviceBinding()->branchId, qint64(9));
        QCOMPARE(controller.deviceBinding()->terminalCode, QStringLiteral("T2"));
        QCOMPARE(controller.deviceBinding()->terminalName, std::optional<QString>(QStringLiteral("Till T2")));
        // The name comes from the bootstrap, whose test reply calls every branch by its number, so
        // "Branch 9" proves that the binding took it from there.
        QCOMPARE(controller.deviceBinding()->branchName, std::optional<QString>(QStringLiteral("Branch 9")));

        // Change location to the second branch and pick its first register.
        rig.server.setHandler("POST", switchBranchPath, [](const RecordedRequest &) {
            return FakeReply::json(200, wrapped(multiProfile({"access_pos"}, 3, 10)));
        });
        posWait(controller.openLocationPicker());
        // The profile must answer for branch 10 before that branch is chosen, or the read after
        // the switch would name the old place again.
        rig.answerMe(multiProfile({"access_pos"}, 3, 10));
        QCOMPARE(controller.phase(), PosAppPhase::contextPicker);
        posWait(controller.selectBranch(10));
        // The terminal chosen at branch 9 says nothing about branch 10, so the user is asked again
        // although the codes are the same at both.
        QCOMPARE(controller.phase(), PosAppPhase::terminalPicker);
        controller.requestSelectTerminal(QStringLiteral("T1"));
        QTRY_COMPARE(controller.phase(), PosAppPhase::ready);
        QCOMPARE(controller.deviceBinding()->branchId, qint64(10));
        QCOMPARE(controller.deviceBinding()->terminalCode, QStringLiteral("T1"));
        QCOMPARE(controller.deviceBinding()->branchName, std::optional<QString>(QStringLiteral("Branch 10")));
        QCOMPARE(PosDeviceBindingStorage::read(), controller.deviceBinding());

        // Signing out ends the session but not the binding, which belongs to the device. The
        // sign-in card can still name the register.
        posWait(controller.logout());
        QCOMPARE(controller.phase(), PosAppPhase::login);
        QCOMPARE(controller.deviceBinding()->terminalCode, QStringLiteral("T1"));
    }

    // ------------------------------------------------------------ leaving a picker

    // A picker opened from inside the app leads back to the mode, location and
    // register in use, without asking the server for the location again.
    void pickersOpenedInsideTheAppLeadBack_data()
    {
        // Mode is where the user starts, opened the way the picker is reached, and picker the
        // phase expected. Together the rows cover the three pickers from the register and from the
        // other two modes.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<PosAppPhase>("picker");
        QTest::newRow("Change location at the register") << "register" << "location" << PosAppPhase::contextPicker;
        QTest::newRow("Change location in the waiter app") << "waiter" << "location" << PosAppPhase::contextPicker;
        QTest::newRow("Change register") << "register" << "terminal" << PosAppPhase::terminalPicker;
        QTest::newRow("switch to the register from the waiter app") << "waiter" << "switch"
                                                                   << PosAppPhase::terminalPicker;
        QTest::newRow("switch to the register from the kitchen") << "kitchen" << "switch"
                                                                << PosAppPhase::terminalPicker;
        QTest::newRow("Change work mode, then the register, from the waiter app")
            << "waiter" << "changeMode" << PosAppPhase::terminalPicker;
        QTest::newRow("Change work mode in the waiter app") << "waiter" << "modePicker" << PosAppPhase::modePicker;
        QTest::newRow("Change work mode at the register") << "register" << "modePicker" << PosAppPhase::modePicker;
    }

    void pickersOpenedInsideTheAppLeadBack()
    {
        QFETCH(QString, mode);
        QFETCH(QString, opened);
        QFETCH(PosAppPhase, picker);
        const PosWorkMode from = *posWorkModeFromName(mode);
        const QStringList keys{"access_pos", "access_pos_captain", "access_kitchen"};
        // Only a start at the register has a stored terminal. The other modes have none, so
        // entering the register from them must stop at the terminal picker, as there are two to
        // choose from.
        const QString terminal = from == PosWorkMode::register_ ? QStringLiteral("T2") : QString();
        Rig rig;
        PosWorkModeStorage::write(9, from);
        if (!terminal.isEmpty())
            PosTerminalStorage::writeTerminalCode(9, terminal);
        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session());
        rig.answerMe(multiProfile(keys));
        answerBootstrapPerLocation(rig, keys, {"T1", "T2"});
        // Leaving terminal T2 clears its mirror on the server, so the route needs a reply for the
        // rows that start at the register.
        rig.server.setReply("DELETE", "/api/v1/displays/sync/9/T2", FakeReply::json(200, QJsonObject{}));
        PosController &controller = rig.make();
        posWait(controller.initialize());
        QCOMPARE(controller.phase(), PosAppPhase::ready);
        QCOMPARE(controller.workMode(), from);
        QCOMPARE(controller.terminalCodeText(), terminal);
        QVERIFY(!controller.canReturnFromPicker());

        if (opened == u"location")
            posWait(controller.openLocationPicker());
        else if (opened == u"terminal")
            posWait(controller.changeTerminal());
        else if (opened == u"modePicker")
            posWait(controller.clearWorkModeAndPick());
        else if (opened == u"changeMode") {
            // Two pickers follow each other here. Back must lead past both to the mode the user
            // came from, not to the first picker.
            posWait(controller.clearWorkModeAndPick());
            posWait(controller.selectWorkMode(PosWorkMode::register_));
        } else
            posWait(controller.switchWorkMode(PosWorkMode::register_));
        QCOMPARE(controller.phase(), picker);
        QVERIFY(controller.canReturnFromPicker());
        // The way back leads into the app. The other kind of return, to the choice of a workspace,
        // is kept for someone on the way in.
        QVERIFY(!controller.canReturnToWorkspaceChoice());

        const int bootstraps = rig.requestsTo("GET", bootstrapPath);
        posWait(controller.returnFromPicker());
        QCOMPARE(controller.phase(), PosAppPhase::ready);
        QCOMPARE(controller.workMode(), from);
        QCOMPARE(PosWorkModeStorage::read(9), from);
        QCOMPARE(controller.terminalCodeText(), terminal);
        // The stored terminal must be restored as well: T2 for the register, and still nothing for
        // a mode that had none, so that looking at the picker leaves no trace.
        QCOMPARE(PosTerminalStorage::readTerminalCode(9), terminal.isEmpty() ? std::nullopt : std::optional(terminal));
        QCOMPARE(controller.session()->branchId, qint64(9));
        QCOMPARE(controller.bootstrap()->branch.id, qint64(9));
        // Entering the register from the mode picker reads its shift afresh.
        const bool reentered = opened == u"modePicker" && from == PosWorkMode::register_;
        // Coming back costs no bootstrap, except in the one row that left the register for the
        // mode picker: entering it again reads the shift once.
        QCOMPARE(rig.requestsTo("GET", bootstrapPath), bootstraps + (reentered ? 1 : 0));
        QCOMPARE(rig.requestsTo("POST", switchBranchPath), 0);
        QVERIFY(controller.isRevisionPolling());
        QVERIFY(!controller.hasErrorMessage());
        QVERIFY(!controller.canReturnFromPicker());
        // The place to return to is used up by the first return. A second call finds none and
        // leaves the app as it is.
        posWait(controller.returnFromPicker()); // nothing to go back to
        QCOMPARE(controller.phase(), PosAppPhase::ready);
    }

    // The register picked on the mode picker after "Change work mode" is a
    // switch: its shift card leads back to the mode left, and the printer
    // offer of a fresh sign-in is not made again.
    void theRegisterPickedAfterChangeWorkModeLeadsBack()
    {
        const QStringList keys{"access_pos", "access_pos_captain"};
        Rig rig;
        signInFresh(rig, keys);
        PosController &controller = *rig.controller;
        rig.answerBootstrap(bootstrapJson(keys));
        posWait(controller.selectWorkMode(PosWorkMode::waiter));
        QCOMPARE(controller.phase(), PosAppPhase::ready);
        // The first choice after the sign-in is no switch, so there is no earlier mode to lead
        // back to.
        QCOMPARE(controller.registerEnteredFrom(), std::nullopt);

        posWait(controller.clearWorkModeAndPick());
        posWait(controller.selectWorkMode(PosWorkMode::register_));
        QCOMPARE(controller.phase(), PosAppPhase::ready);
        // Choosing the mode on the picker would look like a first choice. The controller must
        // still know that the user came from the waiter mode.
        QCOMPARE(controller.registerEnteredFrom(), std::optional(PosWorkMode::waiter));
        QVERIFY(!controller.claimPrinterSetupForSession());
        // Leaving the shift card takes the user back to the waiter mode without going through the
        // picker again.
        posWait(controller.returnFromRegister());
        QCOMPARE(controller.workMode(), PosWorkMode::waiter);

        // The first pick after a sign-in is no switch: nothing to lead back to.
        posWait(controller.logout());
        signInFresh(rig, keys);
        posWait(controller.selectWorkMode(PosWorkMode::register_));
        QCOMPARE(controller.phase(), PosAppPhase::ready);
        QCOMPARE(controller.registerEnteredFrom(), std::nullopt);
        // The offer comes back with the new sign-in. That shows it was held back above because of
        // the switch, not because it had been used up for good.
        QVERIFY(controller.claimPrinterSetupForSession());
    }

    // The location asked for after the workspace choice leads back to the
    // chooser, never into the app.
    void theLocationOnTheWayInLeadsOnlyToTheChooser()
    {
        const QStringList keys{"access_pos", "access_pos_captain"};
        Rig rig;
        rig.storeServer(rig.server.url());
        // The login reply lists several locations, so the sign-in cannot settle on one by itself
        // and asks after the mode is chosen.
        QJsonObject reply = multiProfile(keys);
        reply.insert("token", "fresh-token");
        rig.server.setReply("POST", loginPath, FakeReply::json(200, wrapped(reply)));
        rig.answerMe(multiProfile(keys));
        PosController &controller = rig.make();
        posWait(controller.initialize());
        posWait(controller.login(QStringLiteral("asha@example.test"), QStringLiteral("pw")));
        posWait(controller.selectWorkMode(PosWorkMode::register_));
        QCOMPARE(controller.phase(), PosAppPhase::contextPicker);
        QVERIFY(controller.canReturnToWorkspaceChoice());
        QVERIFY(!controller.canReturnFromPicker());
        // The app has not been open yet, so there is no state to return to. The call must leave
        // the picker standing and not open a branch that nobody chose.
        posWait(controller.returnFromPicker());
        QCOMPARE(controller.phase(), PosAppPhase::contextPicker);
    }

    // A Continue that failed half-way (the switch to the other branch, or the
    // branch's data) leaves the location in doubt: Back confirms the one the
    // picker was opened from, and waits on the picker while the server is away.
    void backAfterAFailedContinueRestoresTheLocation_data()
    {
        QTest::addColumn<qint64>("chosen");
        QTest::addColumn<QByteArray>("failing");
        // Going from 9 to 10 needs a switch on the server, and that request is the one that fails.
        QTest::newRow("the switch to another branch fails") << qint64(10) << switchBranchPath;
        // Choosing branch 9 again needs no switch, so the failure is put on the profile read that
        // follows.
        QTest::newRow("the same branch's data fails") << qint64(9) << mePath;
    }

    void backAfterAFailedContinueRestoresTheLocation()
    {
        QFETCH(qint64, chosen);
        QFETCH(QByteArray, failing);
        const QStringList keys{"access_pos"};
        Rig rig;
        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session());
        // The server's current branch is shared by both handlers. At the end it tells whether the
        // server, and not only the controller, is back at branch 9.
        auto current = std::make_shared<qint64>(9);
        const auto me = [keys, current](const RecordedRequest &) {
            return FakeReply::json(200, wrapped(multiProfile(keys, 3, *current)));
        };
        const auto switchBranch = [keys, current](const RecordedRequest &request) {
            *current = request.jsonBody().value("branch_id").toInt();
            return FakeReply::json(200, wrapped(multiProfile(keys, 3, *current)));
        };
        rig.server.setHandler("GET", mePath, me);
        rig.server.setHandler("POST", switchBranchPath, switchBranch);
        answerBootstrapPerLocation(rig, keys);
        PosController &controller = rig.make();
        posWait(controller.initialize());
        posWait(controller.openLocationPicker());
        QCOMPARE(controller.phase(), PosAppPhase::contextPicker);

        // The failing reply takes the place of the handler on that one route; the other keeps
        // working. The handlers are put back below, when the server recovers.
        rig.server.setReply(failing == mePath ? "GET" : "POST", failing,
                            FakeReply::json(500, QJsonObject{{"message", "Server unavailable"}}));
        posWait(controller.selectBranch(chosen));
        QCOMPARE(controller.phase(), PosAppPhase::contextPicker);
        QVERIFY(controller.hasErrorMessage());
        // The doubt is real at this point: either no branch data are held or the session no longer
        // names branch 9. Back cannot simply show the old screen again.
        QVERIFY(!controller.bootstrap() || controller.session()->branchId != 9);
        QVERIFY(controller.canReturnFromPicker());

        // Still away: Back asks again, the picker stays with the failure, and Back stays offered.
        const int asked = rig.requestsTo(failing == mePath ? "GET" : "POST", failing);
        posWait(controller.returnFromPicker());
        // Back repeats the request that failed. For the first row this means asking for a switch
        // even though it returns to branch 9, as the earlier attempt may have moved the server.
        QCOMPARE(rig.requestsTo(failing == mePath ? "GET" : "POST", failing), asked + 1);
        QCOMPARE(controller.phase(), PosAppPhase::contextPicker);
        QVERIFY(controller.hasErrorMessage());
        QVERIFY(controller.canReturnFromPicker());

        rig.server.setHandler("GET", mePath, me);
        rig.server.setHandler("POST", switchBranchPath, switchBranch);
        posWait(controller.returnFromPicker());
        QCOMPARE(controller.phase(), PosAppPhase::ready);
        QVERIFY(!controller.hasErrorMessage());
        QCOMPARE(controller.session()->branchId, qint64(9));
        QCOMPARE(rig.storedSession()->branchId, qint64(9));
        QCOMPARE(controller.bootstrap()->branch.id, qint64(9));
        // The server itself stands at branch 9 again. Checking the session alone would miss a
        // device that shows one branch while the server books on another.
        QCOMPARE(*current, qint64(9));
        QVERIFY(!controller.canReturnFromPicker());
    }

    // ------------------------------------------------------------ kitchen token

    void kitchenTokenIsIssuedOncePerLocation()
    {
        const QStringList keys{"access_pos", "access_kitchen"};
        Rig rig;
        // Numbering the tokens makes them tell their age: "kitchen-1" given twice means it was
        // kept, and "kitchen-2" that a new one was fetched.
        int issued = 0;
        rig.server.setHandler("POST", scopedTokenPath, [&issued](const RecordedRequest &) {
            ++issued;
            return FakeReply::json(200, QJsonObject{{"token", QStringLiteral("kitchen-%1").arg(issued)}});
        });
        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session());
        rig.answerMe(multiProfile(keys));
        answerBootstrapPerLocation(rig, keys);
        PosWorkModeStorage::write(9, PosWorkMode::register_);
        PosController &controller = rig.make();
        posWait(controller.initialize());
        QCOMPARE(controller.phase(), PosAppPhase::ready);

        QCOMPARE(posWait(controller.ensureKitchenApiToken()), QStringLiteral("kitchen-1"));
        // The second call must answer from the token in hand. Only one was issued, and it was
        // asked for with the kitchen ability alone.
        QCOMPARE(posWait(controller.ensureKitchenApiToken()), QStringLiteral("kitchen-1"));
        QCOMPARE(issued, 1);
        QCOMPARE(rig.server.requestsTo("POST", scopedTokenPath).first().jsonBody().value("token_ability").toString(),
                 QStringLiteral("kitchen"));

        rig.server.setHandler("POST", switchBranchPath, [keys](const RecordedRequest &) {
            return FakeReply::json(200, wrapped(multiProfile(keys, 3, 10)));
        });
        rig.answerMe(multiProfile(keys, 3, 10));
        posWait(controller.selectBranch(10));
        QCOMPARE(controller.session()->branchId, qint64(10));
        // A token is tied to the location it was issued for. After the move to branch 10 the old
        // one is dropped and the next call fetches another.
        QCOMPARE(posWait(controller.ensureKitchenApiToken()), QStringLiteral("kitchen-2"));
        QCOMPARE(issued, 2);
    }

    void kitchenTokenNeedsTheRight()
    {
        Rig rig;
        rig.startSignedIn({"access_pos"});
        try {
            // The wait passes the task's exception on, so the line after it is reached only if a
            // token was given. The refusal comes before any request, as the count shows.
            posWait(rig.controller->ensureKitchenApiToken());
            QFAIL("a token without kitchen rights");
        } catch (const PosStateError &error) {
            QCOMPARE(error.message(), QStringLiteral("Kitchen access is not permitted."));
        }
        QCOMPARE(rig.requestsTo("POST", scopedTokenPath), 0);
    }

    // Kitchen-only staff keep no bootstrap; the kitchen's own one is fetched with its token.
    void kitchenOnlyStaffLoadTheKitchenBootstrap()
    {
        Rig rig;
        rig.server.setReply("POST", scopedTokenPath, FakeReply::json(200, QJsonObject{{"token", "kitchen-token"}}));
        rig.server.setReply("GET", kitchenBootstrapPath, FakeReply::json(200, wrapped(QJsonObject{{"kitchens", QJsonArray()}})));
        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session());
        // The kitchen key is the only one, so the mode is settled without a picker and the
        // ordinary bootstrap is not asked for.
        rig.answerMe(profileJson({"access_kitchen"}));
        PosController &controller = rig.make();
        posWait(controller.initialize());

        QCOMPARE(controller.phase(), PosAppPhase::ready);
        QCOMPARE(controller.workMode(), PosWorkMode::kitchen);
        QVERIFY(!controller.bootstrap().has_value());
        QCOMPARE(rig.requestsTo("GET", bootstrapPath), 0);
        const QList<RecordedRequest> kitchen = rig.server.requestsTo("GET", kitchenBootstrapPath);
        QCOMPARE(kitchen.size(), 1);
        // The kitchen route must be called with the token issued for it, not with the one of the
        // session.
        QCOMPARE(kitchen.first().header("Authorization"), QByteArray("Bearer kitchen-token"));
        // The poll watches the register's bootstrap, and there is none to watch here.
        QVERIFY(!controller.isRevisionPolling());
    }

    // After a server restart the kept kitchen token is refused once: it is
    // renewed and the load goes through.
    void kitchenOnlyLoadRenewsARefusedToken()
    {
        Rig rig;
        int issued = 0;
        rig.server.setHandler("POST", scopedTokenPath, [&issued](const RecordedRequest &) {
            ++issued;
            return FakeReply::json(200, QJsonObject{{"token", QStringLiteral("kitchen-%1").arg(issued)}});
        });
        // Accepts only the token with the latest number. Raising the counter from outside is
        // therefore enough to make the token in hand worthless, as a restarted server would.
        rig.server.setHandler("GET", kitchenBootstrapPath, [&issued](const RecordedRequest &request) {
            if (request.header("Authorization") != "Bearer kitchen-" + QByteArray::number(issued))
                return FakeReply::json(401, QJsonObject{{"message", "Unauthenticated."}});
            return FakeReply::json(200, wrapped(QJsonObject{{"kitchens", QJsonArray()}}));
        });
        rig.storeServer(rig.server.url());
        rig.storeSession(rig.session());
        rig.answerMe(profileJson({"access_kitchen"}));
        PosController &controller = rig.make();
        posWait(controller.initialize());
        QCOMPARE(controller.phase(), PosAppPhase::ready);
        QCOMPARE(issued, 1);

        ++issued; // the restarted server knows only a token it has not given yet
        posWait(controller.refreshBootstrap());
        // The counter went from 1 to 2 by hand, so "kitchen-1" is refused. The renewal makes it 3,
        // and the repeat with "kitchen-3" is accepted.
        QCOMPARE(issued, 3);
        QCOMPARE(posWait(controller.ensureKitchenApiToken()), QStringLiteral("kitchen-3"));
        const QList<RecordedRequest> kitchen = rig.server.requestsTo("GET", kitchenBootstrapPath);
        // Three requests in all: the load at the start, the refused one and its repeat. A fourth
        // would mean that the controller tried more than once after the refusal.
        QCOMPARE(kitchen.size(), 3);
        QCOMPARE(kitchen.last().header("Authorization"), QByteArray("Bearer kitchen-3"));
    }
};

QTEST_GUILESS_MAIN(TestPosControllerAccess)
#include "tst_pos_controller_access.moc"
