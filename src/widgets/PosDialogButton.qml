import QtQuick
import Kovra.Kit

// The dialog action button: "filled", "tonal" or "outlined"; at least 48 px
// high, corners 12, text centred.
Item {
    id: root
    property string text: ""
    property string kind: "filled"
    property color fill: Theme.primary
    property color textColor: kind === "outlined" ? Theme.inkMuted : "white"
    property int textWeight: kind === "outlined" ? 700 : 800
    property real textSize: 15
    signal clicked()

    implicitHeight: Math.max(48, label.implicitHeight + 20)
    implicitWidth: label.implicitWidth + 40
    activeFocusOnTab: true

    PosBox {
        anchors.fill: parent
        radius: 12
        color: root.kind === "outlined" ? "transparent" : root.fill
        borderWidth: root.kind === "outlined" ? 1 : 0
        borderColor: Theme.border
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: root.kind === "outlined" ? Theme.ink : "white"
        opacity: mouse.pressed ? 0.12 : (mouse.containsMouse || root.activeFocus ? 0.05 : 0)
    }
    PosText {
        id: label
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        text: root.text
        color: root.textColor
        font.pixelSize: root.textSize
        font.weight: root.textWeight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
    Keys.onReturnPressed: clicked()
    Keys.onSpacePressed: clicked()
}
