import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// One printer of a list; the whole tile chooses it.
Item {
    id: root
    property color accent: Theme.primary
    property string name: ""
    property string detail: ""
    property bool bluetooth: false
    property bool selected: false
    signal tapped()

    implicitHeight: 68

    PosShadow {
        anchors.fill: parent
        anchors.margins: -spread
        radius: 16
        shadows: root.selected ? Theme.cardShadows(root.accent) : Theme.cardShadows()
    }
    PosBox {
        anchors.fill: parent
        radius: 16
        color: Theme.surface
        borderWidth: root.selected ? 2 : 1
        borderColor: root.selected ? root.accent : Theme.border
        Behavior on borderWidth { NumberAnimation { duration: 160 } }
    }
    Rectangle {
        id: iconTile
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 40
        height: 40
        radius: 12
        color: root.selected ? Theme.softBackground(root.accent, Theme.dark) : Theme.surfaceMuted
        Behavior on color { ColorAnimation { duration: 160 } }
        PosIcon {
            anchors.centerIn: parent
            width: 22
            height: 22
            name: root.bluetooth ? "bluetooth" : "print"
            color: root.selected ? Theme.softForeground(root.accent, Theme.dark) : Theme.inkMuted
        }
    }
    Column {
        anchors.left: iconTile.right
        anchors.leftMargin: 12
        anchors.right: trailing.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        PosText { width: parent.width; text: root.name; font.pixelSize: 15; font.weight: 800; elide: Text.ElideRight }
        PosText { width: parent.width; text: root.detail; font.pixelSize: 12; color: Theme.inkMuted; elide: Text.ElideRight }
    }
    Item {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: root.selected ? pill.width : 22
        height: 26
        Rectangle {
            id: pill
            visible: root.selected
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: pillText.implicitWidth + 18
            height: 26
            radius: 13
            color: Theme.softBackground(root.accent, Theme.dark)
            PosText {
                id: pillText
                anchors.centerIn: parent
                text: L10n.text("printerSelected", L10n.revision)
                font.pixelSize: 12
                font.weight: 800
                color: Theme.softForeground(root.accent, Theme.dark)
            }
        }
        PosIcon {
            visible: !root.selected
            anchors.centerIn: parent
            width: 22
            height: 22
            name: "chevron_right"
            color: Theme.inkFaint
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
