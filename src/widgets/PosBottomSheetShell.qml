import QtQuick
import Kovra.Kit

// The look of a bottom sheet: canvas colour, rounded top, the grabber, and
// the content below it taking the remaining height.
Item {
    id: root
    // Tells the overlay host that this content draws the sheet itself.
    readonly property bool drawsOwnSheet: true
    default property alias content: slot.data

    implicitWidth: slot.children.length > 0 ? slot.children[0].implicitWidth : 0
    implicitHeight: grabber.implicitHeight + (slot.children.length > 0 ? slot.children[0].implicitHeight : 0)

    PosShadow {
        anchors.fill: parent
        anchors.margins: -spread
        topLeftRadius: 22
        topRightRadius: 22
        bottomLeftRadius: 0
        bottomRightRadius: 0
        shadows: [{ "dx": 0, "dy": -12, "blur": 40, "color": Qt.rgba(0, 0, 0, 0.28) },
                  { "dx": 0, "dy": -2, "blur": 10, "color": Qt.rgba(0, 0, 0, 0.10) }]
    }
    PosBox {
        anchors.fill: parent
        topLeftRadius: 22
        topRightRadius: 22
        bottomLeftRadius: 0
        bottomRightRadius: 0
        color: Theme.canvas
        borderWidth: 1
        borderColor: Theme.alpha(Theme.border, 0.85)
    }
    PosSheetGrabber {
        id: grabber
        width: parent.width
    }
    Item {
        id: slot
        anchors.top: grabber.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: 1
        anchors.rightMargin: 1
        clip: true
        // The content fills the space below the grabber.
        onChildrenChanged: {
            for (let i = 0; i < children.length; ++i)
                children[i].anchors.fill = slot
        }
    }
}
