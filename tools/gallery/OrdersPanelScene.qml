import QtQuick
import "qrc:/widgets"
import "qrc:/screens/pos_orders_sheet"

// The orders sheet as the register shows it on a wide window: a side panel
// over the dimmed register.
Item {
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.45 }
    PosOrdersSheet {
        state: ordersSheet
        width: 520
        height: parent.height - 16
        x: parent.width - 8 - width
        y: 8
    }
}
