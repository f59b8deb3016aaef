import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A flat bordered card; taps only when given a tap action.
Item {
    id: root
    property var tapAction: null
    property real padding: 14
    property real leftPadding: padding
    property real rightPadding: padding
    property real topPadding: padding
    property real bottomPadding: padding
    default property alias content: slot.data
    readonly property bool tappable: typeof tapAction === "function"

    implicitWidth: slot.childrenRect.width + leftPadding + rightPadding
    implicitHeight: slot.childrenRect.height + topPadding + bottomPadding
    clip: true

    PosBox {
        anchors.fill: parent
        radius: 16
        color: Theme.surface
        borderWidth: 1
        borderColor: Theme.border
    }
    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Theme.primary
        opacity: mouse.pressed ? 0.08 : (mouse.containsMouse ? 0.04 : 0)
        visible: root.tappable
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: root.tappable && root.enabled
        hoverEnabled: true
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.tapAction()
    }
    Item {
        id: slot
        x: root.leftPadding
        y: root.topPadding
        width: root.width - root.leftPadding - root.rightPadding
        height: root.height - root.topPadding - root.bottomPadding
    }
}
