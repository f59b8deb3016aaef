import QtQuick
import Kovra.Kit
import "qrc:/widgets"
import "qrc:/screens/admin"

// The hub of a staff member with back-office access and no section: the lock pane.
Rectangle {
    anchors.fill: parent
    color: Theme.canvas
    AdminPageBar { id: bar; width: parent.width; title: "Manage" }
    AdminHub {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        state: QtObject { property var tiles: [] }
    }
}
