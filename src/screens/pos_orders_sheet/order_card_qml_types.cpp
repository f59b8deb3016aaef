/*
 * Makes PosOrderCardState creatable from QML; a static flag turns repeated calls into no-ops.
 */
#include "screens/pos_orders_sheet/order_card_qml_types.h"

#include <QQmlEngine>

#include "screens/pos_orders_sheet/order_card_state.h"

void registerOrderCardQmlTypes()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    qmlRegisterType<PosOrderCardState>("Kovra.OrderCard", 1, 0, "PosOrderCardState");
}
