import QtQuick
import "qrc:/screens/waiter"

// T7 paid at the register while its food is still coming: no ticket left to
// bill, the table waits to be cleared.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.5 }
    TableActionsSheet {
        width: Math.min(480, parent.width)
        height: implicitHeight
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        status: "billing"
        order: null
        capacity: 4
        tableName: "T7"
    }
}
