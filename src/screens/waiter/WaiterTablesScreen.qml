import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Waiter
import "qrc:/widgets"
import "qrc:/screens/cart"
import "qrc:/screens/register/header"

// The Tables tab: the floor by zone with counts, status, zone and my-tables
// filters and a name search. A tap opens the table's actions.
Item {
    id: root
    objectName: "waiterTablesScreen"
    property var controller: typeof PosController !== "undefined" ? PosController : null
    readonly property alias tables: tablesState
    signal openOrderEntry()

    readonly property real margin: width >= 800 ? 24 : 16
    readonly property real contentWidth: {
        const w = root.Window.width
        const max = w >= 1600 ? 1320 : w >= 1400 ? 1200 : w >= 1100 ? 1080 : width - 2 * margin
        return Math.min(max, width - 2 * margin)
    }

    WaiterTablesState {
        id: tablesState
        controller: root.controller
        onOpenOrderEntry: root.openOrderEntry()
        onSearchCleared: search.text = ""
    }
    Component.onCompleted: Qt.callLater(tablesState.refresh)
    Component.onDestruction: tablesState.dispose()

    // Tiles lie in each section's grid, under the page's column. The floor
    // keeps its zones in place; no pill tells of one that joins, so none waits.
    PosRowHold { rows: tablesState.sectionModel; view: list; cardDepth: 4; waitsForTop: false }

    Flickable {
        id: list
        anchors.fill: parent
        contentHeight: column.height + 32
        clip: true
        boundsBehavior: Flickable.DragOverBounds
        // Set by a pull far enough to refresh; the indicator stays until the floor is in.
        property bool pulled: false
        onDragEnded: if (contentY < -72) { pulled = true; tablesState.refresh() }
        Connections {
            target: tablesState
            function onChanged() { if (!tablesState.loading) list.pulled = false }
        }

        Column {
            id: column
            x: (root.width - root.contentWidth) / 2
            y: 16
            width: root.contentWidth
            spacing: 12

            Item {
                width: parent.width
                // Taller when the summary needs a second line beside the
                // offline chip: it reads whole.
                height: Math.max(52, titleColumn.implicitHeight)
                Column {
                    id: titleColumn
                    anchors.left: parent.left
                    anchors.right: actions.left
                    anchors.verticalCenter: parent.verticalCenter
                    PosText { text: L10n.text("waiterNavTables", L10n.revision); font.pixelSize: 26; font.weight: Font.ExtraBold }
                    PosText {
                        objectName: "waiterTablesSummary"
                        width: parent.width
                        text: tablesState.summary
                        color: Theme.inkMuted
                        font.pixelSize: 13
                        wrapMode: Text.WordWrap
                    }
                }
                Row {
                    id: actions
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    OfflineStatusIndicator { anchors.verticalCenter: parent.verticalCenter }
                    PosAppBarThemeButton { anchors.verticalCenter: parent.verticalCenter }
                    PosDialogButton {
                        objectName: "waiterClearFilters"
                        visible: tablesState.filterActive
                        kind: "text"
                        text: L10n.text("waiterClearFilters", L10n.revision)
                        onClicked: tablesState.clearFilters()
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Item {
                        width: 40; height: 40
                        anchors.verticalCenter: parent.verticalCenter
                        BusyIndicator { anchors.centerIn: parent; width: 22; height: 22; running: tablesState.loading; visible: running }
                        PosIconButton {
                            objectName: "waiterTablesRefresh"
                            anchors.fill: parent
                            visible: !tablesState.loading
                            icon: "refresh"
                            tooltip: L10n.text("commonRefresh", L10n.revision)
                            onClicked: tablesState.refresh()
                        }
                    }
                }
            }

            WaiterSearchField {
                id: search
                objectName: "waiterTablesSearch"
                width: parent.width
                placeholder: L10n.text("waiterSearchTables", L10n.revision)
                onEdited: function(text) { tablesState.search = text }
                onCleared: tablesState.search = ""
            }

            Flickable {
                width: parent.width
                height: 36
                contentWidth: statusRow.width
                flickableDirection: Flickable.HorizontalFlick
                clip: true
                Row {
                    id: statusRow
                    spacing: 8
                    Repeater {
                        model: tablesState.statusChips
                        WaiterFilterChip {
                            required property var modelData
                            objectName: "waiterStatusChip_" + modelData.key
                            label: modelData.label
                            count: modelData.count
                            accent: modelData.color
                            selected: modelData.selected
                            onTapped: modelData.key === "all" ? tablesState.tapAll()
                                    : modelData.key === "mine" ? tablesState.tapMyTables()
                                    : tablesState.tapStatus(modelData.key)
                        }
                    }
                }
            }

            Flickable {
                visible: tablesState.zoneChips.length > 0
                width: parent.width
                height: visible ? 36 : 0
                contentWidth: zoneRow.width
                flickableDirection: Flickable.HorizontalFlick
                clip: true
                Row {
                    id: zoneRow
                    spacing: 8
                    Repeater {
                        model: tablesState.zoneChips
                        WaiterFilterChip {
                            required property var modelData
                            objectName: "waiterZoneChip_" + (modelData.key === "" ? "all" : modelData.key)
                            label: modelData.label
                            accent: Theme.primary
                            selected: modelData.selected
                            onTapped: tablesState.tapZone(modelData.key)
                        }
                    }
                }
            }

            PosEmptyState {
                objectName: "waiterTablesEmpty"
                visible: tablesState.emptyKind !== ""
                width: parent.width
                icon: tablesState.emptyKind === "noTables" ? "table_restaurant" : "search_off"
                title: tablesState.emptyKind === "noTables" ? L10n.text("cartNoTablesTitle", L10n.revision)
                                                            : L10n.text("waiterNoFilterMatchesTitle", L10n.revision)
                message: tablesState.emptyKind === "noTables" ? L10n.text("cartNoTablesSubtitle", L10n.revision)
                                                              : L10n.text("waiterNoFilterMatchesSubtitle", L10n.revision)
                action: tablesState.emptyKind === "noMatch" && tablesState.filterActive ? clearAction : null
            }

            Repeater {
                model: tablesState.sectionModel
                // A section made before the column's next layout sits at its
                // top, where the held list would take it for a card that then
                // moved down and scroll after it (the first floor after a
                // start): the column places it at once.
                onItemAdded: column.forceLayout()
                Column {
                    id: sectionItem
                    objectName: "waiterTablesSection"
                    required property var section
                    readonly property var modelData: section
                    width: column.width
                    spacing: 10
                    Row {
                        width: parent.width
                        spacing: 8
                        PosText {
                            id: sectionTitle
                            text: sectionItem.modelData.title
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            font.weight: Font.ExtraBold
                            font.letterSpacing: 0.8
                            color: Theme.inkMuted
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Rectangle {
                            width: Math.max(22, sectionCount.implicitWidth + 10); height: 20; radius: 10
                            color: Theme.surfaceMuted
                            anchors.verticalCenter: parent.verticalCenter
                            PosText { id: sectionCount; anchors.centerIn: parent; text: String(sectionItem.modelData.count); font.pixelSize: 11; font.weight: Font.Bold; color: Theme.inkMuted }
                        }
                        Rectangle {
                            visible: root.Window.width >= 700
                            width: Math.max(0, parent.width - sectionTitle.width - 60)
                            height: 1
                            color: Theme.border
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                    PosTableGrid {
                        width: parent.width
                        tables: sectionItem.modelData.tables
                        billRequestedTableIds: tablesState.billRequestedIds
                        highlightedTableIds: tablesState.openTicketIds
                        warnOccupiedWithoutOrder: true
                        floorInfoFor: function(table) { return tablesState.floorInfoFor(table) }
                        statusHintFor: function(status, table) { return tablesState.statusHintFor(status, table) }
                        onTableTapped: function(table) { tablesState.tapTable(table) }
                    }
                }
            }
        }
    }

    // Pull to refresh: shown while pulling and while the pulled refresh runs.
    Rectangle {
        objectName: "waiterTablesPullIndicator"
        visible: list.contentY < -24 || (list.pulled && tablesState.loading)
        anchors.horizontalCenter: parent.horizontalCenter
        y: Math.max(8, Math.min(48, -list.contentY / 2))
        width: 36; height: 36; radius: 18
        color: Theme.surface
        border.color: Theme.border
        BusyIndicator { anchors.centerIn: parent; width: 24; height: 24; running: parent.visible }
    }

    Component {
        id: clearAction
        PosDialogButton {
            kind: "text"
            text: L10n.text("waiterClearFilters", L10n.revision)
            onClicked: tablesState.clearFilters()
        }
    }
}
