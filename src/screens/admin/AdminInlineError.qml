import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A failure above data that stays on screen; the close button dismisses it.
// Floating, it lies over the foot of its parent as a card: its coming and
// going moves nothing under the pointer.
Item {
    id: root
    property string message: ""
    property bool floating: false
    signal dismissed()
    readonly property color ink: Theme.dark ? "#FCA5A5" : "#991B1B"

    implicitHeight: Math.max(44, text.implicitHeight + 20)
    z: floating ? 50 : 0
    anchors.bottom: floating && parent ? parent.bottom : undefined
    anchors.bottomMargin: floating ? 12 : 0
    anchors.horizontalCenter: floating && parent ? parent.horizontalCenter : undefined
    width: floating && parent ? Math.min(parent.width - 24, 640) : implicitWidth
    height: implicitHeight

    PosShadow {
        visible: root.floating
        anchors.fill: parent
        anchors.margins: -spread
        radius: 12
        shadows: [{ "dx": 0, "dy": 4, "blur": 16, "color": Qt.rgba(0, 0, 0, 0.18) }]
    }
    Rectangle {
        anchors.fill: parent
        radius: root.floating ? 12 : 0
        color: Theme.dark ? "#3F1D1D" : "#FEF2F2"
        border.width: root.floating ? 1 : 0
        border.color: Theme.alpha(root.ink, 0.28)
    }
    // A tap on the card is its own, never the row beneath.
    MouseArea {
        anchors.fill: parent
        enabled: root.floating
        acceptedButtons: Qt.AllButtons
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
