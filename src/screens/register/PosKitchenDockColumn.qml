import QtQuick
import Kovra.Kit
import "qrc:/widgets"
import "qrc:/screens/kitchen"

// The kitchen panel docked in the desktop row, with a thin line on each side.
Rectangle {
    id: root
    objectName: "kitchenDock"
    property bool compact: true
    property var controller: typeof PosController !== "undefined" ? PosController : null
    property var kitchen: typeof KitchenController !== "undefined" ? KitchenController : null
    signal closeRequested()

    color: Theme.canvas

    KitchenDockPanel {
        x: 1
        width: parent.width - 2
        height: parent.height
        compact: root.compact
        controller: root.controller
        kitchen: root.kitchen
        onCloseRequested: root.closeRequested()
    }
    Rectangle { width: 1; height: parent.height; color: Theme.border }
    Rectangle { x: parent.width - 1; width: 1; height: parent.height; color: Theme.border }
}
