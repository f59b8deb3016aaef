import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// Numbered tiles with a drag handle; a drop reports (from, to) with the moved tile counted in place.
ListView {
    id: list
    property bool draggable: false
    property bool tappable: false
    signal moved(int from, int to)
    signal tapped(int id)
    spacing: 8
    clip: true
    delegate: Item {
        id: tile
        required property var modelData
        required property int index
        width: list.width
        height: 56
        property real dragY: 0
        z: handle.pressed ? 2 : 1
        transform: Translate { y: tile.dragY }
        PosBox {
            anchors.fill: parent
            radius: 12
            color: modelData.selected ? Theme.softBackground(Theme.primary, Theme.dark) : Theme.surface
            borderWidth: 1
            borderColor: modelData.selected ? Theme.alpha(Theme.primary, 0.5) : Theme.border
        }
        MouseArea { anchors.fill: parent; enabled: list.tappable; onClicked: list.tapped(modelData.id) }
        Rectangle {
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 28; height: 28; radius: 8
            color: Theme.surfaceMuted
            PosText { anchors.centerIn: parent; text: modelData.position; font.weight: Font.Bold; font.pixelSize: 12 }
        }
        Column {
            x: 48
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 48 - 40
            PosText { width: parent.width; text: modelData.title; elide: Text.ElideRight; font.weight: Font.Bold; color: modelData.muted ? Theme.inkMuted : Theme.ink }
            PosText { width: parent.width; text: modelData.subtitle; elide: Text.ElideRight; font.pixelSize: 12; color: Theme.inkMuted }
        }
        Item {
            visible: list.draggable
            anchors.right: parent.right
            width: 40; height: parent.height
            PosIcon { anchors.centerIn: parent; width: 20; height: 20; name: "drag_indicator"; color: Theme.inkMuted }
            AdminDragHandle {
                id: handle
                objectName: "reorderHandle"
                anchors.fill: parent
                tileItem: tile
                listView: list
                at: tile.index
                onMoved: function(from, to) { list.moved(from, to) }
            }
        }
    }
}
