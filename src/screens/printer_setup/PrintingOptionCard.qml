import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// One printing option: icon, title, text and, when it has a value, a switch.
SetupCard {
    id: root
    property color accent: Theme.primary
    property string icon: "receipt"
    property string title: ""
    property string message: ""
    property bool hasSwitch: true
    property bool checked: false
    property string switchName: ""
    signal toggled(bool value)

    Item {
        width: parent.width
        height: Math.max(44, texts.implicitHeight)
        Rectangle {
            id: tile
            width: 44
            height: 44
            radius: 12
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.softBackground(root.accent, Theme.dark)
            PosIcon { anchors.centerIn: parent; width: 22; height: 22; name: root.icon; color: Theme.softForeground(root.accent, Theme.dark) }
        }
        Column {
            id: texts
            anchors.left: tile.right
            anchors.leftMargin: 12
            anchors.right: toggle.visible ? toggle.left : parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            PosText { width: parent.width; text: root.title; font.pixelSize: 15; font.weight: 800; wrapMode: Text.Wrap }
            PosText { width: parent.width; text: root.message; font.pixelSize: 12; color: Theme.inkMuted; wrapMode: Text.Wrap }
        }
        Switch {
            id: toggle
            objectName: root.switchName
            visible: root.hasSwitch
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            checked: root.checked
            onToggled: {
                root.toggled(checked)
                checked = Qt.binding(function() { return root.checked })
            }
        }
    }
}
