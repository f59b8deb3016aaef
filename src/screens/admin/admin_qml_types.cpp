#include "screens/admin/admin_qml_types.h"

#include <QQmlEngine>

#include "providers/pos_admin_controller.h"
#include "screens/admin/admin_kit.h"
#include "screens/admin/admin_opening_hours_state.h"
#include "screens/admin/admin_shell_state.h"
#include "screens/admin/admin_tables_state.h"
#include "screens/admin/admin_time_slots_state.h"
#include "screens/admin/menu_import/admin_menu_import_state.h"

void registerAdminQmlTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const char *uri = "Kovra.Admin";
    QQmlEngine::setObjectOwnership(AdminKit::instance(), QQmlEngine::CppOwnership);
    qmlRegisterSingletonInstance(uri, 1, 0, "AdminKit", AdminKit::instance());
    QQmlEngine::setObjectOwnership(AdminOpeners::instance(), QQmlEngine::CppOwnership);
    qmlRegisterSingletonInstance(uri, 1, 0, "AdminOpeners", AdminOpeners::instance());
    const QString made = QStringLiteral("Made by the back office's openers");
    qmlRegisterUncreatableType<PosAdminController>(uri, 1, 0, "PosAdminController", made);
    qmlRegisterUncreatableType<AdminShellState>(uri, 1, 0, "AdminShellState", made);
    qmlRegisterUncreatableType<AdminTablesState>(uri, 1, 0, "AdminTablesState", made);
    qmlRegisterUncreatableType<AdminTimeSlotsState>(uri, 1, 0, "AdminTimeSlotsState", made);
    qmlRegisterUncreatableType<AdminOpeningHoursState>(uri, 1, 0, "AdminOpeningHoursState", made);
    registerMenuImportQmlTypes(uri);
}
