import QtQuick
import Kovra.Kit
import "qrc:/widgets"

Rectangle {
    id: link
    property string icon: ""
    property string title: ""
    property string subtitle: ""
    signal clicked()
    width: parent ? parent.width : 0
    height: 68
    radius: 16
    color: mouse.containsMouse ? Theme.alpha(Theme.primary, 0.05) : Theme.surface
    border.width: 1
    border.color: Theme.border
    Rectangle {
        id: linkTile
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 40; height: 40; radius: 12
        color: Theme.softBackground(Theme.primary, Theme.dark)
        PosIcon {
            anchors.centerIn: parent
            width: 22; height: 22
            name: link.icon
            color: Theme.softForeground(Theme.primary, Theme.dark)
        }
    }
    Column {
        anchors.left: linkTile.right
        anchors.leftMargin: 12
        anchors.right: chevron.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        PosText { width: parent.width; text: link.title; font.pixelSize: 15; font.weight: Font.Bold }
        PosText { width: parent.width; text: link.subtitle; font.pixelSize: 13; color: Theme.inkMuted }
    }
    PosIcon {
        id: chevron
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 20; height: 20
        name: "chevron_right"
        color: Theme.inkFaint
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: link.clicked()
    }
}
