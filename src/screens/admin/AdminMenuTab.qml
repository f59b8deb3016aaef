import QtQuick
import Kovra.Kit
import Kovra.Admin
import "qrc:/widgets"

// The handheld register's Menu tab: the menu editor over a back-office controller of its own.
Rectangle {
    id: root
    objectName: "adminMenuTab"
    property QtObject posController: null
    color: Theme.canvas
    AdminMenuHost { id: host; posController: root.posController }
    AdminMenuScreen { anchors.fill: parent; state: host.state }
}
