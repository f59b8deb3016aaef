import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Ticket
import "qrc:/widgets"

// "Select table": no table, the areas' tables and the tables without area.
Item {
    id: root
    property QtObject state: null
    readonly property color accent: Theme.primary

    Connections {
        target: root.state
        function onPicked() { Overlays.closeFrom(root, true) }
    }
    // Taps beside the sheet close it without a pick.
    MouseArea { anchors.fill: parent; onClicked: Overlays.dismissFrom(root) }

    Rectangle {
        id: sheet
        objectName: "tablePickerSheet"
        width: Math.min(root.width - (root.width >= 1100 ? 48 : 24), 1280)
        height: Math.min(root.height - 16, Math.max(200, root.height * 0.97 - 8))
        x: (root.width - width) / 2
        y: root.height - height
        radius: 24
        color: Theme.surface
        border.width: root.width >= 900 ? 1 : 0
        border.color: Theme.border
        clip: true
        MouseArea { anchors.fill: parent }

        Item {
            id: header
            width: parent.width
            height: 72
            Rectangle {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                radius: 12
                color: Theme.softBackground(root.accent, Theme.dark)
                PosIcon { anchors.centerIn: parent; width: 22; height: 22; name: "table_restaurant"; color: Theme.softForeground(root.accent, Theme.dark) }
            }
            Column {
                x: 68
                width: parent.width - 68 - 56
                anchors.verticalCenter: parent.verticalCenter
                PosText { text: L10n.text("cartSelectTable", L10n.revision); font.pixelSize: 18; font.weight: Font.ExtraBold }
                PosText { width: parent.width; text: L10n.text("cartTablesLegend", L10n.revision); font.pixelSize: 12; color: Theme.inkMuted; elide: Text.ElideRight }
            }
            PosIconButton {
                objectName: "tablePickerClose"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                icon: "close"
                onClicked: Overlays.dismissFrom(root)
            }
        }
        Rectangle { id: divider; anchors.top: header.bottom; width: parent.width; height: 1; color: Theme.border }
        PosTableStatusLegend {
            id: legend
            anchors.top: divider.bottom
            anchors.topMargin: 8
            x: 16
            width: parent.width - 32
        }

        Flickable {
            anchors.top: legend.bottom
            anchors.topMargin: 8
            anchors.bottom: parent.bottom
            width: parent.width
            contentHeight: content.implicitHeight + 24
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: content
                x: 16
                width: parent.width - 32

                Rectangle {
                    objectName: "noTable"
                    readonly property bool selected: root.state && root.state.noTableSelected
                    width: parent.width
                    height: 52
                    radius: 14
                    color: selected ? Theme.softBackground(root.accent, Theme.dark) : Theme.surfaceMuted
                    border.color: selected ? root.accent : Theme.border
                    border.width: selected ? 2 : 1
                    Row {
                        x: 14
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        PosIcon { width: 20; height: 20; name: "no_table"; color: Theme.inkMuted; anchors.verticalCenter: parent.verticalCenter }
                        PosText { text: L10n.text("cartNoTable", L10n.revision); font.weight: Font.Bold; anchors.verticalCenter: parent.verticalCenter }
                    }
                    PosIcon { visible: parent.selected; anchors.right: parent.right; anchors.rightMargin: 14; anchors.verticalCenter: parent.verticalCenter; width: 20; height: 20; name: "check"; color: root.accent }
                    MouseArea { anchors.fill: parent; onClicked: if (root.state) root.state.pickNone() }
                }

                Repeater {
                    model: root.state ? root.state.areas : []
                    Column {
                        required property var modelData
                        width: content.width
                        Item { width: 1; height: 14 }
                        PosText { text: modelData.caption; font.pixelSize: 11; font.weight: Font.Bold; font.letterSpacing: 1.2; color: Theme.inkMuted }
                        Item { width: 1; height: 8 }
                        PosTableGrid {
                            width: parent.width
                            tables: modelData.tables
                            selectedTableId: root.state ? root.state.currentTableId : null
                            onTableTapped: function(table) { if (root.state) root.state.pickTable(table) }
                        }
                    }
                }

                Column {
                    visible: root.state && root.state.tablesWithoutArea.length > 0
                    width: content.width
                    Item { width: 1; height: 14 }
                    PosText {
                        visible: root.state && root.state.showOtherCaption
                        text: L10n.text("cartTablesOther", L10n.revision)
                        font.pixelSize: 11
                        font.weight: Font.Bold
                        font.letterSpacing: 1.2
                        color: Theme.inkMuted
                    }
                    Item { width: 1; height: root.state && root.state.showOtherCaption ? 8 : 0 }
                    PosTableGrid {
                        width: parent.width
                        tables: root.state ? root.state.tablesWithoutArea : []
                        selectedTableId: root.state ? root.state.currentTableId : null
                        onTableTapped: function(table) { if (root.state) root.state.pickTable(table) }
                    }
                }

                Item {
                    visible: root.state && root.state.loading && root.state.areas.length === 0 && root.state.tablesWithoutArea.length === 0
                    width: parent.width
                    height: visible ? 120 : 0
                    PosSpinner { anchors.centerIn: parent; width: 28; height: 28; color: root.accent }
                }
                PosEmptyState {
                    objectName: "noTables"
                    visible: root.state && root.state.empty
                    width: parent.width
                    height: visible ? 260 : 0
                    icon: "table_restaurant"
                    title: L10n.text("cartNoTablesTitle", L10n.revision)
                    message: L10n.text("cartNoTablesSubtitle", L10n.revision)
                    accent: root.accent
                    availableHeight: 260
                }
            }
        }
    }
}
