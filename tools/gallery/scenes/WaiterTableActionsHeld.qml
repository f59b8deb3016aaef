import QtQuick
import "qrc:/screens/waiter"

// The table actions on a phone for a round held, not sent: the hint says so
// and no bill is offered yet.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.5 }
    TableActionsSheet {
        width: Math.min(480, parent.width)
        height: implicitHeight
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        status: "occupied"
        order: waiterOrders ? waiterOrders[3] : null
        capacity: 4
        tableName: "T3"
        unsentLabel: "2 items not sent"
        nothingSent: true
    }
}
