import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The kitchen panel docked in the desktop row, with a thin line on each side.
Rectangle {
    id: root
    objectName: "kitchenDock"
    property bool compact: true
    signal closeRequested()

    color: Theme.surface

    Rectangle { width: 1; height: parent.height; color: Theme.border }
    Rectangle { x: parent.width - 1; width: 1; height: parent.height; color: Theme.border }

    Item {
        id: bar
        x: 12
        width: parent.width - 24
        height: root.compact ? 44 : 52
        PosText {
            anchors.verticalCenter: parent.verticalCenter
            text: L10n.text("kitchenDockTitle", L10n.revision)
            font.pixelSize: root.compact ? 15 : 17
            font.weight: Font.ExtraBold
        }
        PosIconButton {
            objectName: "kitchenDockClose"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            icon: "close"
            onClicked: root.closeRequested()
        }
    }
    PosShellSlot {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        text: "The kitchen panel is not available yet."
    }
}
