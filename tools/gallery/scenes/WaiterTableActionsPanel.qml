import QtQuick
import "qrc:/screens/waiter"

// The table actions as a side panel (960 wide): an available table.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.45 }
    TableActionsSheet {
        sidePanel: true
        width: 420
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.margins: 12
        status: "available"
        capacity: 4
        tableName: "T1"
    }
}
