import QtQuick
import QtQuick.Controls
import "qrc:/widgets"
import "qrc:/screens/admin"

// The ⋮ menu of the back office, open, with a checked entry.
Item {
    anchors.fill: parent
    PosIconButton {
        id: more
        x: 280; y: 16
        width: 40; height: 40
        icon: "more_vert"
        AdminActionMenu {
            id: menu
            MenuItem { height: 48; text: "Edit" }
            MenuSeparator {}
            MenuItem { height: 48; text: "available"; checkable: true }
            MenuItem { height: 48; text: "occupied"; checkable: true; checked: true }
            MenuItem { height: 48; text: "reserved"; checkable: true }
            MenuSeparator {}
            MenuItem { height: 48; text: "Delete" }
        }
    }
    Timer {
        running: more.Window.window !== null
        interval: 50
        onTriggered: { menu.open(); menu.currentIndex = 2 }
    }
}
