import QtQuick
import "qrc:/screens/waiter"

// T4's bill, already with the register as an equal split.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.5 }
    BillPreviewDialog {
        anchors.fill: parent
        order: waiterOrders ? waiterOrders[1] : null
        tableId: 104
        tableName: "T4"
    }
}
