import QtQuick
import "qrc:/widgets"
import "qrc:/screens/pos_orders_sheet"

// The orders sheet on a narrow window: a bottom sheet over the dimmed register.
Item {
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.5 }
    PosOrdersSheet {
        id: sheet
        state: ordersSheet
        width: Math.min(parent.width, 640)
        height: implicitHeight
        x: (parent.width - width) / 2
        y: parent.height - height
    }
}
