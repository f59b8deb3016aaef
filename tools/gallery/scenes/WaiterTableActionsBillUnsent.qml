import QtQuick
import "qrc:/screens/waiter"

// T4 asked for its bill after rounds went to the kitchen, then one more item
// was taken and not sent: the bill request stays the hint, the unsent item a fact.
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
        unsentLabel: "1 item not sent"
        nothingSent: false
    }
}
