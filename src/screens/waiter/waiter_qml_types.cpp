/*
 * Makes the waiter state classes available to QML as creatable types, so that a screen can declare
 * its own state object.
 */
#include "screens/waiter/waiter_qml_types.h"

#include <QQmlEngine>

#include "screens/waiter/waiter_bill_state.h"
#include "screens/waiter/waiter_order_entry_state.h"
#include "screens/waiter/waiter_orders_state.h"
#include "screens/waiter/waiter_sheets_state.h"
#include "screens/waiter/waiter_shell_state.h"
#include "screens/waiter/waiter_tables_state.h"

void registerWaiterQmlTypes()
{
    // Kept across calls, so a second call returns before registering anything again.
    static bool done = false;
    if (done)
        return;
    done = true;
    const char *uri = "Kovra.Waiter";
    // QML creates these objects itself, which needs a constructor callable without arguments and
    // the full class definition, hence the includes above.
    qmlRegisterType<WaiterShellState>(uri, 1, 0, "WaiterShellState");
    qmlRegisterType<WaiterTablesState>(uri, 1, 0, "WaiterTablesState");
    qmlRegisterType<WaiterOrdersState>(uri, 1, 0, "WaiterOrdersState");
    qmlRegisterType<WaiterBillState>(uri, 1, 0, "WaiterBillState");
    qmlRegisterType<WaiterOrderEntryState>(uri, 1, 0, "WaiterOrderEntryState");
    qmlRegisterType<WaiterProfileState>(uri, 1, 0, "WaiterProfileState");
    qmlRegisterType<WaiterShiftState>(uri, 1, 0, "WaiterShiftState");
    qmlRegisterType<WaiterTableActionsState>(uri, 1, 0, "WaiterTableActionsState");
    qmlRegisterType<WaiterOpenTableState>(uri, 1, 0, "WaiterOpenTableState");
    qmlRegisterType<WaiterKotSentState>(uri, 1, 0, "WaiterKotSentState");
}
