import QtQuick
import Kovra.Kit

// The look of a right-hand side panel: canvas colour, corners 20 on the left
// and 16 on the right, shadows thrown to the left.
Item {
    id: root
    default property alias content: slot.data

    implicitWidth: slot.children.length > 0 ? slot.children[0].implicitWidth : 0
    implicitHeight: slot.children.length > 0 ? slot.children[0].implicitHeight : 0

    PosShadow {
        anchors.fill: parent
        anchors.margins: -spread
        topLeftRadius: 20
        bottomLeftRadius: 20
        topRightRadius: 16
        bottomRightRadius: 16
        shadows: [{ "dx": -8, "dy": 0, "blur": 32, "color": Qt.rgba(0, 0, 0, 0.18) },
                  { "dx": -2, "dy": 0, "blur": 8, "color": Qt.rgba(0, 0, 0, 0.06) }]
    }
    PosBox {
        anchors.fill: parent
        topLeftRadius: 20
        bottomLeftRadius: 20
        topRightRadius: 16
        bottomRightRadius: 16
        color: Theme.canvas
    }
    Item {
        id: slot
        anchors.fill: parent
        clip: true
        // The content fills the shell.
        onChildrenChanged: {
            for (let i = 0; i < children.length; ++i)
                children[i].anchors.fill = slot
        }
    }
}
