// The README's back-office walk against the demo restaurant, through the
// whole application object: hub, tables, time slots and hours, and every
// request on the way has a scripted answer.
#include <QtTest>

#include "providers/pos_admin_controller.h"
#include "screens/admin/admin_opening_hours_state.h"
#include "screens/admin/admin_shell_state.h"
#include "screens/admin/admin_tables_state.h"
#include "screens/admin/admin_time_slots_state.h"
#include "support/demo_app_rig.h"
#include "support/preference_sandbox.h"
#include "theme/pos_qml_setup.h"

// One function holds the whole walk because the steps build on each other: the area made early
// takes the later table, and the closing check covers the requests of all steps.
class TestAdminDemoRoad : public QObject
{
    Q_OBJECT

    PreferenceSandbox preferences;

private slots:
    void initTestCase() { posUseMaterialStyle(); }

    void managerWalksTheBackOffice()
    {
        // The menu cache is reset through a static call, so it outlives a single controller; it is
        // emptied before the rig starts.
        QVERIFY(preferences.renew());
        PosAdminController::resetMenuCacheForTesting();
        DemoAppRig app;
        QVERIFY(app.start());
        PosController &c = app.controller();
        app.enterRegisterAsManager();

        // The admin side works through the rig's own client and register controller, which lets
        // the hours step look for its result in the register's bootstrap.
        PosAdminController admin(app.root->api(), &c);
        AdminShellState::Neighbours quiet = AdminShellState::Neighbours::standard();
        quiet.toast = [](QString, bool) {};
        AdminShellState shell(&admin, &c, AdminShellSection::hub, quiet);
        QStringList tiles;
        for (const AdminHubTile &tile : shell.tiles())
            tiles << tile.key;
        QCOMPARE(tiles, (QStringList{"ai_menu", "hours", "menu", "modifiers", "time_slots", "tables", "orders", "reports"}));
        QCOMPARE(shell.venueLine(), QStringLiteral("Kovra Bistro · Main Street"));

        // Tables: a new area, a table in it, a status change.
        AdminTablesState::Neighbours n;
        // The editors answer at once in place of dialogs; a filled optional counts as an accepted
        // edit.
        n.editArea = [](QVariantMap) -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("Garden"); };
        n.editTable = [](QVariantMap initial) -> QCoro::Task<std::optional<AdminTablesState::TableEdit>> {
            AdminTablesState::TableEdit edit;
            edit.name = QStringLiteral("G1");
            edit.capacityText = QStringLiteral("4");
            // The area id comes from the initial values, so the table lands in the new area only
            // if editTableAsync hands that id on to the editor.
            edit.areaId = initial.value("areaId").toLongLong();
            edit.status = QStringLiteral("available");
            co_return edit;
        };
        n.confirm = [](PosConfirmRequest) -> QCoro::Task<bool> { co_return true; };
        AdminTablesState tables(&admin, n);
        posWait(admin.loadTables());
        // Counts are compared with what the demo data already holds, so the check is before + 1
        // and not a fixed number.
        const int before = admin.tablesPayload()->tables.size();
        posWait(tables.editAreaAsync(std::nullopt));
        // The new area is expected at the end of the list; its id is copied because later calls
        // change the payload.
        const qint64 garden = admin.tablesPayload()->tableAreas.last().id;
        QCOMPARE(admin.tablesPayload()->tableAreas.last().name, QStringLiteral("Garden"));
        posWait(tables.editTableAsync(std::nullopt, garden));
        QCOMPARE(admin.tablesPayload()->tables.size(), before + 1);
        // The area was empty until now, so its first table is the one just added.
        const AdminTable added = admin.tablesPayload()->tableAreas.last().tables.first();
        QVERIFY(posWait(admin.updateTableStatus(added.id, QStringLiteral("reserved"))));
        QCOMPARE(admin.tablesPayload()->tableAreas.last().tables.first().status, QStringLiteral("reserved"));

        // Time slots: a new one shows after the menu reload.
        posWait(admin.loadMenu());
        const int slotCount = admin.timeSlots().size();
        AdminTimeSlotsState::SlotEdit dinner{QStringLiteral("Dinner"), QTime(18, 0), QTime(22, 30), {5, 6}, true};
        QVERIFY(posWait(admin.createTimeSlot(AdminTimeSlotsState::slotBody(dinner))));
        QCOMPARE(admin.timeSlots().size(), slotCount + 1);
        QCOMPARE(admin.timeSlots().last().windowLabel(), QStringLiteral("18:00 – 22:30"));

        // Hours: loaded, changed and saved; the register follows the reply.
        auto toasts = std::make_shared<QStringList>();
        // The callback holds its own reference to the list, so either side may go first.
        AdminOpeningHoursState hours(&c, app.root->api(), [toasts](QString message, bool) { toasts->append(message); });
        posWait(hours.loadAsync());
        QVERIFY(hours.canSave());
        hours.copyMondayToWeekdays();
        hours.setAcceptOnlineOrders(false);
        posWait(hours.saveAsync());
        // With no toast at all, value(0) gives an empty string and the comparison fails cleanly
        // instead of reading past the end.
        QCOMPARE(toasts->value(0), QStringLiteral("Hours saved"));
        QCOMPARE(hours.bannerTitle(), QStringLiteral("Guest ordering is paused"));
        QVERIFY(!c.bootstrap()->guestOrdering.acceptOnlineOrders);

        // The rig is stopped before its list is read, and a failure prints one unscripted request
        // per line.
        const QStringList unscripted = app.stopAndListUnscripted();
        QVERIFY2(unscripted.isEmpty(), qPrintable(unscripted.join(u'\n')));
    }
};

QTEST_MAIN(TestAdminDemoRoad)
#include "tst_admin_demo_road.moc"
