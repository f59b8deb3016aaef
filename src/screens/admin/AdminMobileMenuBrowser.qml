import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Admin
import "qrc:/widgets"

// A strip of category chips over compact sections of item rows.
Item {
    id: root
    objectName: "adminMobileMenuBrowser"
    property QtObject state: null

    ListView {
        id: chips
        objectName: "categoryChips"
        width: parent.width
        height: 52
        orientation: ListView.Horizontal
        spacing: 8
        leftMargin: 12
        rightMargin: 12
        clip: true
        model: root.state ? root.state.mobileChips : []
        delegate: Item {
            required property var modelData
            width: Math.min(148, label.implicitWidth) + 28
            height: 52
            PosBox {
                anchors.centerIn: parent
                width: parent.width
                height: 36
                radius: 18
                color: modelData.selected ? Theme.softBackground(Theme.primary, Theme.dark) : Theme.surface
                borderWidth: modelData.selected ? 1.4 : 1
                borderColor: modelData.selected ? Theme.primary : Theme.border
            }
            PosText { id: label; anchors.centerIn: parent; width: Math.min(148, implicitWidth); text: modelData.name; elide: Text.ElideRight; font.weight: Font.Bold }
            MouseArea { anchors.fill: parent; onClicked: root.state.selectCategory(modelData.id) }
        }
    }
    ListView {
        id: sections
        objectName: "menuSections"
        anchors.top: chips.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        // Pull down past the top to reload the menu.
        onDragEnded: if (verticalOvershoot < -60) root.state.refresh()
        model: root.state ? root.state.mobileSections : []
        delegate: Column {
            id: section
            required property var modelData
            width: sections.width
            Item {
                width: parent.width
                height: 48
                PosText {
                    x: 14
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 150
                    elide: Text.ElideRight
                    text: section.modelData.name
                    font.pixelSize: 16
                    font.weight: Font.ExtraBold
                    color: section.modelData.active ? Theme.ink : Theme.inkMuted
                }
                Row {
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    PosText { anchors.verticalCenter: parent.verticalCenter; text: section.modelData.active ? "On" : "Off"; color: Theme.inkMuted }
                    Switch {
                        visible: root.state.canToggle
                        checked: section.modelData.active
                        enabled: !section.modelData.busy
                        onToggled: root.state.toggleCategory(section.modelData.id)
                    }
                }
            }
            PosText {
                visible: section.modelData.items.length === 0
                x: 14
                height: 40
                verticalAlignment: Text.AlignVCenter
                text: L10n.text("adminNoItemsInCategory", L10n.revision)
                color: Theme.inkMuted
            }
            Repeater {
                model: section.modelData.items
                delegate: Item {
                    required property var modelData
                    width: section.width
                    height: 72
                    MouseArea {
                        anchors.fill: parent
                        enabled: root.state.canEditItems && !modelData.busy
                        onClicked: root.state.editItem(modelData.id, section.modelData.id)
                    }
                    Column {
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 14 - trailing.width - 16
                        PosText { width: parent.width; text: modelData.name; elide: Text.ElideRight; font.weight: Font.Bold; color: modelData.available ? Theme.ink : Theme.inkMuted }
                        PosText { text: modelData.price; color: Theme.inkMuted }
                    }
                    Row {
                        id: trailing
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        Switch {
                            visible: root.state.canToggle
                            anchors.verticalCenter: parent.verticalCenter
                            checked: modelData.available
                            enabled: !modelData.busy
                            onToggled: root.state.toggleItem(modelData.id)
                        }
                        AdminMenuThumb { edge: 52; source: modelData.imageUrl; fallbackIcon: "restaurant" }
                        PosIconButton {
                            visible: root.state.canManageItems
                            anchors.verticalCenter: parent.verticalCenter
                            width: 36; height: 36
                            icon: "delete"
                            color: "#DC2626"
                            tooltip: L10n.text("adminDelete", L10n.revision)
                            enabled: !modelData.busy
                            onClicked: root.state.deleteItem(modelData.id)
                        }
                    }
                    Rectangle { anchors.bottom: parent.bottom; x: 14; width: parent.width - 28; height: 1; color: Theme.border }
                }
            }
        }
    }
}
