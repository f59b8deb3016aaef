import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Waiter
import "qrc:/widgets"
import "qrc:/screens/register/header"

// The Orders tab: open floor orders with their kitchen progress, what needs
// the waiter first, filters and search, and each order's actions.
Item {
    id: root
    objectName: "waiterOrdersScreen"
    property var controller: typeof PosController !== "undefined" ? PosController : null
    readonly property alias orders: ordersState
    signal openOrderEntry()

    readonly property real margin: width >= 800 ? 24 : 16

    WaiterOrdersState {
        id: ordersState
        controller: root.controller
        onOpenOrderEntry: root.openOrderEntry()
        onSearchCleared: search.text = ""
    }
    Component.onCompleted: Qt.callLater(ordersState.refresh)
    Component.onDestruction: ordersState.dispose()

    // The cards lie in the column under the heading.
    PosRowHold { id: listHold; rows: ordersState.cardModel; view: ordersList; cardDepth: 2 }

    Flickable {
        id: ordersList
        anchors.fill: parent
        contentHeight: column.height + 32
        clip: true
        boundsBehavior: Flickable.DragOverBounds
        onDragEnded: if (contentY < -72) ordersState.refresh()

        Column {
            id: column
            objectName: "ordersColumn"
            // Centred on a wide window, as the Tables tab is.
            x: (root.width - width) / 2
            y: 16
            width: Math.min(root.width - 2 * root.margin, 900)
            spacing: 12

            Item {
                width: parent.width
                height: Math.max(52, titleColumn.implicitHeight)
                Column {
                    id: titleColumn
                    anchors.left: parent.left
                    anchors.right: actions.left
                    anchors.verticalCenter: parent.verticalCenter
                    PosText { text: L10n.text("waiterNavOrders", L10n.revision); font.pixelSize: 26; font.weight: Font.ExtraBold }
                    PosText { objectName: "waiterOrdersSummary"; width: parent.width; text: ordersState.summary; color: Theme.inkMuted; font.pixelSize: 13; wrapMode: Text.WordWrap }
                }
                Row {
                    id: actions
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    OfflineStatusIndicator { anchors.verticalCenter: parent.verticalCenter }
                    PosAppBarThemeButton { anchors.verticalCenter: parent.verticalCenter }
                    BusyIndicator { width: 22; height: 22; running: ordersState.loading; visible: running; anchors.verticalCenter: parent.verticalCenter }
                    PosIconButton {
                        objectName: "waiterOrdersRefresh"
                        width: 40; height: 40
                        icon: "refresh"
                        tooltip: L10n.text("commonRefresh", L10n.revision)
                        onClicked: ordersState.refresh()
                    }
                }
            }

            Row {
                visible: ordersState.hasOrders
                width: parent.width
                spacing: 8
                Repeater {
                    model: ordersState.chips.slice(2)
                    Rectangle {
                        required property var modelData
                        objectName: "summaryTile_" + modelData.key
                        width: (column.width - 16) / 3
                        height: 44
                        radius: 12
                        color: modelData.selected ? Theme.softBackground(modelData.color, Theme.dark) : Theme.surface
                        border.color: modelData.selected ? modelData.color : Theme.border
                        Row {
                            anchors.centerIn: parent
                            spacing: 6
                            Rectangle { width: 8; height: 8; radius: 4; color: modelData.color; anchors.verticalCenter: parent.verticalCenter }
                            PosText { text: modelData.tile; font.pixelSize: 13; font.weight: Font.Bold; color: modelData.selected ? modelData.color : Theme.ink }
                        }
                        MouseArea { anchors.fill: parent; onClicked: ordersState.setFilter(modelData.key) }
                    }
                }
            }

            WaiterSearchField {
                id: search
                objectName: "waiterOrdersSearch"
                visible: ordersState.hasOrders
                width: parent.width
                placeholder: L10n.text("waiterOrdersSearchHint", L10n.revision)
                clearTooltip: L10n.text("waiterClearFilters", L10n.revision)
                onEdited: function(text) { ordersState.query = text }
                onCleared: ordersState.query = ""
            }

            Flickable {
                visible: ordersState.hasOrders
                width: parent.width
                height: visible ? 36 : 0
                contentWidth: chipRow.width
                flickableDirection: Flickable.HorizontalFlick
                clip: true
                Row {
                    id: chipRow
                    spacing: 8
                    Repeater {
                        model: ordersState.chips
                        WaiterFilterChip {
                            required property var modelData
                            objectName: "ordersChip_" + modelData.key
                            label: modelData.label
                            count: modelData.count
                            accent: modelData.color
                            selected: modelData.selected
                            onTapped: modelData.key === "all" ? ordersState.tapAll() : ordersState.setFilter(modelData.key)
                        }
                    }
                }
            }

            PosEmptyState {
                objectName: "waiterOrdersEmpty"
                visible: ordersState.cardModel.count === 0
                width: parent.width
                icon: ordersState.hasOrders ? "filter_alt" : "receipt"
                title: ordersState.hasOrders ? L10n.text("waiterOrdersNoFilterMatchesTitle", L10n.revision) : L10n.text("waiterOrdersEmptyTitle", L10n.revision)
                message: ordersState.hasOrders ? L10n.text("waiterOrdersNoFilterMatchesSubtitle", L10n.revision) : L10n.text("waiterOrdersEmptySubtitle", L10n.revision)
                action: ordersState.hasOrders && ordersState.canClearFilters ? clearAction : null
            }

            Repeater {
                model: ordersState.cardModel
                WaiterOrderCard {
                    // Gone from the floor, kept in its place until the list rests.
                    required property bool leaving
                    enabled: !leaving
                    opacity: leaving ? 0.45 : 1
                    width: column.width
                    required card
                    onToggle: if (card.id !== null && card.id !== undefined) ordersState.toggleExpanded(card.id)
                    onAddMore: ordersState.addMore(card.order)
                    onRunFood: ordersState.markServed(card.order, null)
                    onServeTicket: function(ticketId) { ordersState.markServed(card.order, ticketId) }
                    onBill: ordersState.openBill(card.order)
                    onClearBill: ordersState.clearBill(card.order)
                }
            }
        }
    }
    PosNewAbovePill { hold: listHold; view: ordersList }

    Component {
        id: clearAction
        PosDialogButton {
            kind: "text"
            text: L10n.text("waiterClearFilters", L10n.revision)
            onClicked: ordersState.clearFilters()
        }
    }
}
