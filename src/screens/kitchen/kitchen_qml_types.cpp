/*
 * Makes the kitchen state classes creatable from QML under one import at version 1.0, so it has to
 * run before a QML file with that import is loaded.
 */
#include "screens/kitchen/kitchen_qml_types.h"

#include <QQmlEngine>

#include "screens/kitchen/kitchen_board_state.h"
#include "screens/kitchen/kitchen_dock_panel_state.h"
#include "screens/kitchen/kitchen_filter_carousel_state.h"
#include "screens/kitchen/kitchen_filter_state.h"
#include "screens/kitchen/kitchen_order_card_state.h"
#include "screens/kitchen/kitchen_shell_state.h"
#include "screens/kitchen/kot_filter_order_dialog_state.h"

void registerKitchenQmlTypes()
{
    // The static flag outlives the call, so a repeated call returns before it registers anything.
    static bool done = false;
    if (done)
        return;
    done = true;
    // Run-time registration lets queued signal connections carry the order struct as an argument.
    qRegisterMetaType<KitchenBoardOrder>();
    const char *uri = "Kovra.Kitchen";
    qmlRegisterType<KitchenOrderCardState>(uri, 1, 0, "KitchenOrderCardState");
    qmlRegisterType<KitchenBoardState>(uri, 1, 0, "KitchenBoardState");
    qmlRegisterType<KitchenDockPanelState>(uri, 1, 0, "KitchenDockPanelState");
    qmlRegisterType<KitchenFilterState>(uri, 1, 0, "KitchenFilterState");
    qmlRegisterType<KitchenFilterCarouselState>(uri, 1, 0, "KitchenFilterCarouselState");
    qmlRegisterType<KotFilterOrderDialogState>(uri, 1, 0, "KotFilterOrderDialogState");
    qmlRegisterType<KitchenShellState>(uri, 1, 0, "KitchenShellState");
}
