import QtQuick
import Kovra.Kit

// A flat text button: bold label in its colour, a faint tint on hover and press.
Item {
    id: root
    property string text: ""
    property color color: Theme.primaryInk
    // An optional leading icon of the kit.
    property string icon: ""
    signal clicked()

    implicitWidth: content.implicitWidth + 20
    implicitHeight: 34
    width: implicitWidth
    height: implicitHeight
    activeFocusOnTab: true

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: root.color
        opacity: mouse.pressed ? 0.16 : (mouse.containsMouse || root.activeFocus ? 0.08 : 0)
    }
    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6
        PosIcon {
            objectName: "actionIcon"
            visible: root.icon.length > 0
            anchors.verticalCenter: parent.verticalCenter
            width: 18
            height: 18
            name: root.icon
            color: root.color
        }
        PosText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            color: root.color
            font.weight: Font.Bold
        }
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
