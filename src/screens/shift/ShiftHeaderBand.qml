import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The coloured band on top of the shift surfaces.
PosBox {
    id: root
    property string tone: "success"
    property string icon: "lock_open"
    property color iconColor: "#047857"
    property string title: ""
    property string subtitle: ""
    height: titles.implicitHeight + 36
    topLeftRadius: 22
    topRightRadius: 22
    bottomLeftRadius: 0
    bottomRightRadius: 0
    gradient: Theme.modalHeader(root.tone)

    Rectangle {
        id: tile
        x: 18
        anchors.verticalCenter: parent.verticalCenter
        width: 48
        height: 48
        radius: 12
        color: "white"
        PosIcon {
            anchors.centerIn: parent
            width: 24
            height: 24
            name: root.icon
            color: root.iconColor
        }
    }
    Column {
        id: titles
        anchors.left: tile.right
        anchors.leftMargin: 14
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        PosText {
            objectName: "shiftTitle"
            width: parent.width
            text: root.title
            color: "white"
            font.pixelSize: 18
            font.weight: 900
            wrapMode: Text.Wrap
        }
        PosText {
            width: parent.width
            text: root.subtitle
            color: "white"
            font.pixelSize: 13
            font.weight: 600
            wrapMode: Text.Wrap
        }
    }
}
