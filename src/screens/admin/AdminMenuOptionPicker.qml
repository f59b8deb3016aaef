import QtQuick
import Kovra.Kit
import Kovra.Admin
import "qrc:/widgets"

// Cards with check boxes for time slots or modifier groups; taps go to the owner.
Column {
    id: root
    property string title: ""
    property string help: ""
    property string emptyText: ""
    property var options: []
    property int count: 0
    signal tapped(int id)
    spacing: 8

    Row {
        spacing: 8
        PosText { text: root.title; font.weight: Font.Bold }
        Rectangle {
            visible: root.options.length > 0
            width: countLabel.implicitWidth + 14
            height: 20
            radius: 10
            color: Theme.softBackground(Theme.primary, Theme.dark)
            PosText { id: countLabel; anchors.centerIn: parent; text: root.count; font.pixelSize: 11; font.weight: Font.Bold; color: Theme.primaryInk }
        }
    }
    PosText { width: parent.width; text: root.help; font.pixelSize: 12; color: Theme.inkMuted; wrapMode: Text.Wrap }
    Rectangle {
        visible: root.options.length === 0
        width: parent.width
        height: emptyLabel.implicitHeight + 20
        radius: 10
        color: Theme.surfaceMuted
        PosText { id: emptyLabel; x: 10; y: 10; width: parent.width - 20; text: root.emptyText; color: Theme.inkMuted; wrapMode: Text.Wrap; font.pixelSize: 13 }
    }
    Repeater {
        model: root.options
        delegate: Item {
            required property var modelData
            width: root.width
            height: body.implicitHeight + 20
            PosBox {
                anchors.fill: parent
                radius: 12
                color: modelData.selected ? Theme.softBackground(Theme.primary, Theme.dark) : Theme.surfaceMuted
                borderWidth: 1
                borderColor: modelData.selected ? Theme.alpha(Theme.primary, 0.5) : Theme.border
            }
            Rectangle {
                x: 10; y: 12
                width: 18; height: 18; radius: 4
                color: modelData.selected ? Theme.primary : "transparent"
                border.width: modelData.selected ? 0 : 1.5
                border.color: Theme.inkMuted
                PosIcon { visible: modelData.selected; anchors.centerIn: parent; width: 14; height: 14; name: "check"; color: "white" }
            }
            Column {
                id: body
                x: 38; y: 10
                width: parent.width - 48
                spacing: 2
                Row {
                    spacing: 8
                    // A long name wraps inside the card instead of running past its edge.
                    PosText { width: Math.min(implicitWidth, body.width - (liveBadge.visible ? liveBadge.width + 8 : 0))
                              text: modelData.title; font.weight: Font.Bold; wrapMode: Text.Wrap }
                    AdminChip { id: liveBadge; objectName: "liveBadge"; visible: modelData.live; look: Object.assign({}, AdminKit.statusChip("ready"), { label: L10n.text("adminLive", L10n.revision) }) }
                }
                PosText { visible: modelData.detail.trim().length > 0; width: parent.width; text: modelData.detail; font.pixelSize: 12; color: Theme.inkMuted; wrapMode: Text.Wrap }
            }
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: root.tapped(modelData.id) }
        }
    }
}
