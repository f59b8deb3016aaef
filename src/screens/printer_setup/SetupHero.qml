import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The banner at the top: a printer tile and what to do here.
Item {
    id: root
    property color accent: Theme.primary
    property string title: ""
    property string message: ""

    implicitHeight: Math.max(64, texts.implicitHeight) + 32

    PosBox {
        anchors.fill: parent
        radius: 20
        gradient: Theme.softCanvas(root.accent)
        borderWidth: 1
        borderColor: Theme.alpha(root.accent, 0.18)
    }
    Rectangle {
        id: tile
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        width: 52
        height: 52
        radius: 16
        color: Theme.softBackground(root.accent, Theme.dark)
        PosIcon {
            anchors.centerIn: parent
            width: 26
            height: 26
            name: "print"
            color: Theme.softForeground(root.accent, Theme.dark)
        }
    }
    Column {
        id: texts
        anchors.left: tile.right
        anchors.leftMargin: 14
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        PosText {
            width: parent.width
            text: root.title
            font.pixelSize: 18
            font.weight: 800
            elide: Text.ElideRight
        }
        PosText {
            width: parent.width
            text: root.message
            color: Theme.inkMuted
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }
}
