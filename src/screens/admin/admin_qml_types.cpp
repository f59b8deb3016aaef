/*
 * Makes the back office's C++ objects known to QML under one import name, version 1.0. Shared
 * singletons are handed over as existing instances, while state objects are registered by type
 * only, because C++ builds them and passes them to pages as properties. It has to run before any
 * QML that imports the module is loaded. The catalog and menu import registrations are pulled in
 * from here too, so one call covers them.
 */
#include "screens/admin/admin_qml_types.h"

#include <QQmlEngine>

#include "providers/pos_admin_controller.h"
#include "screens/admin/admin_kit.h"
#include "screens/admin/admin_menu_edit_form.h"
#include "screens/admin/admin_menu_reorder_state.h"
#include "screens/admin/admin_menu_rules.h"
#include "screens/admin/admin_menu_screen_state.h"
#include "screens/admin/admin_modifiers_state.h"
#include "screens/admin/admin_photo_camera.h"
#include "screens/admin/admin_opening_hours_state.h"
#include "screens/admin/admin_order_detail_state.h"
#include "screens/admin/admin_orders_state.h"
#include "screens/admin/admin_shell_state.h"
#include "screens/admin/admin_tables_state.h"
#include "screens/admin/admin_time_slots_state.h"
#include "screens/register/catalog/catalog_qml_types.h"
#include "screens/admin/menu_import/admin_menu_import_state.h"

void registerAdminQmlTypes()
{
    // Lets several callers ask for the types without registering them twice: the second call
    // returns at the guard.
    static bool done = false;
    if (done)
        return;
    done = true;
    registerCatalogQmlTypes(); // the item type badge of the menu tables
    const char *uri = "Kovra.Admin";
    // C++ ownership is set before the instance is exposed, so the QML engine never
    // garbage-collects an object that C++ code still reaches through instance().
    QQmlEngine::setObjectOwnership(AdminKit::instance(), QQmlEngine::CppOwnership);
    qmlRegisterSingletonInstance(uri, 1, 0, "AdminKit", AdminKit::instance());
    QQmlEngine::setObjectOwnership(AdminOpeners::instance(), QQmlEngine::CppOwnership);
    qmlRegisterSingletonInstance(uri, 1, 0, "AdminOpeners", AdminOpeners::instance());
    // QML reports this text when it tries to create one of the uncreatable types; it can still use
    // their properties, signals and invokables.
    const QString made = QStringLiteral("Made by the back office's openers");
    qmlRegisterUncreatableType<PosAdminController>(uri, 1, 0, "PosAdminController", made);
    qmlRegisterUncreatableType<AdminShellState>(uri, 1, 0, "AdminShellState", made);
    qmlRegisterUncreatableType<AdminTablesState>(uri, 1, 0, "AdminTablesState", made);
    qmlRegisterUncreatableType<AdminTimeSlotsState>(uri, 1, 0, "AdminTimeSlotsState", made);
    qmlRegisterUncreatableType<AdminOpeningHoursState>(uri, 1, 0, "AdminOpeningHoursState", made);
    QQmlEngine::setObjectOwnership(AdminMenuKit::instance(), QQmlEngine::CppOwnership);
    qmlRegisterSingletonInstance(uri, 1, 0, "AdminMenuKit", AdminMenuKit::instance());
    // Registered as creatable, unlike the state types around it, so QML may declare one itself.
    qmlRegisterType<AdminMenuHost>(uri, 1, 0, "AdminMenuHost");
    qmlRegisterUncreatableType<AdminMenuScreenState>(uri, 1, 0, "AdminMenuScreenState", made);
    qmlRegisterUncreatableType<AdminMenuEditForm>(uri, 1, 0, "AdminMenuEditForm", made);
    qmlRegisterUncreatableType<AdminModifiersState>(uri, 1, 0, "AdminModifiersState", made);
    qmlRegisterUncreatableType<AdminModifierEditForm>(uri, 1, 0, "AdminModifierEditForm", made);
    qmlRegisterUncreatableType<AdminMenuReorderState>(uri, 1, 0, "AdminMenuReorderState", made);
    qmlRegisterUncreatableType<AdminPhotoCameraState>(uri, 1, 0, "AdminPhotoCameraState", made);
    qmlRegisterUncreatableType<AdminOrdersState>(uri, 1, 0, "AdminOrdersState", made);
    qmlRegisterUncreatableType<AdminOrderDetailState>(uri, 1, 0, "AdminOrderDetailState", made);
    registerMenuImportQmlTypes(uri);
}
