import QtQuick
import "qrc:/screens/waiter"

// The bill of T2, split into three equal parts with a note.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.5 }
    BillPreviewDialog {
        id: dialog
        anchors.fill: parent
        order: waiterOrders ? waiterOrders[0] : null
        tableId: 102
        tableName: "T2"
        Component.onCompleted: { dialog.bill.mode = "equal"; dialog.bill.stepParts(1) }
    }
}
