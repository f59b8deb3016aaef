import QtQuick
import "qrc:/screens/waiter"

// Seating guests: the open-table dialog.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.5 }
    OpenTableDialog { anchors.fill: parent; tableName: "T1" }
}
