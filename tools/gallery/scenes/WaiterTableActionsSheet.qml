import QtQuick
import "qrc:/screens/waiter"

// The table actions as a bottom sheet (959 wide): a billing table with its ticket.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.5 }
    TableActionsSheet {
        width: Math.min(480, parent.width)
        height: implicitHeight
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        status: "billing"
        order: waiterOrders ? waiterOrders[1] : null
        capacity: 4
        tableName: "T4"
    }
}
