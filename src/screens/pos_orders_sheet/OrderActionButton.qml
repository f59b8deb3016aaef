import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A button of the order card's action bar: filled in its colour with white
// text (a faded fill when disabled), or outlined; one bold line, cut with an
// ellipsis; a white ring in place of the icon while busy.
Item {
    id: root
    property string text: ""
    property string icon: ""
    property color color: Theme.primary
    property bool outlined: false
    property color foreground: outlined ? Theme.inkFor(color, Theme.dark) : "white"
    property color fill: outlined ? "transparent" : Theme.fillFor(color)
    property color borderColor: color
    property bool busy: false
    signal clicked()

    implicitHeight: 40
    implicitWidth: row.implicitWidth + 24
    opacity: enabled ? 1 : (outlined ? 0.5 : 1)
    activeFocusOnTab: enabled

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: root.outlined ? root.fill : (root.enabled ? root.fill : Theme.alpha(root.color, 0.45))
        border.width: root.outlined ? 1 : 0
        border.color: root.borderColor
    }
    Rectangle {
        anchors.fill: parent
        radius: 10
        color: root.foreground
        opacity: mouse.pressed ? 0.16 : (mouse.containsMouse || root.activeFocus ? 0.07 : 0)
        visible: root.enabled
    }
    Row {
        id: row
        anchors.centerIn: parent
        width: Math.min(implicitWidth, root.width - 16)
        spacing: 6
        PosSpinner {
            visible: root.busy
            width: 16
            height: 16
            color: root.foreground
            anchors.verticalCenter: parent.verticalCenter
        }
        PosIcon {
            visible: !root.busy && root.icon.length > 0
            width: 16
            height: 16
            name: root.icon
            color: root.foreground
            anchors.verticalCenter: parent.verticalCenter
        }
        PosText {
            id: label
            width: Math.min(implicitWidth, root.width - 16 - (root.busy || root.icon.length > 0 ? 22 : 0))
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            color: root.foreground
            font.pixelSize: 13
            font.weight: Font.ExtraBold
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: root.enabled
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.clicked()
    }
    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onSpacePressed: if (enabled) clicked()
}
