import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A failure above data that stays on screen; the close button dismisses it.
Item {
    id: root
    property string message: ""
    signal dismissed()
    readonly property color ink: Theme.dark ? "#FCA5A5" : "#991B1B"

    implicitHeight: Math.max(44, text.implicitHeight + 20)

    Rectangle {
        anchors.fill: parent
        color: Theme.dark ? "#3F1D1D" : "#FEF2F2"
    }
    PosIcon {
        id: mark
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 20
        height: 20
        name: "error_outline"
        color: root.ink
    }
    PosText {
        id: text
        x: 46
        anchors.verticalCenter: parent.verticalCenter
        width: root.width - 46 - 48
        text: root.message
        color: root.ink
        font.pixelSize: 13
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
    }
    PosIconButton {
        objectName: "dismissError"
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 36
        icon: "close"
        iconSize: 18
        color: root.ink
        onClicked: root.dismissed()
    }
}
