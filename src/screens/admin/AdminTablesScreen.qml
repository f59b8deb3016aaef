import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Admin
import "qrc:/widgets"

// The tables section of the back office. Every rule lives in AdminTablesState.
Item {
    id: root
    objectName: "adminTablesScreen"
    property QtObject state: null

    readonly property bool manage: state ? state.canManage : false
    readonly property bool busy: state ? state.busy : false

    Component.onCompleted: Qt.callLater(function() { if (root && root.state) root.state.start() })

    PosSpinner {
        objectName: "tablesSpinner"
        visible: root.state !== null && root.state.showSpinner
        anchors.centerIn: parent
        width: 32
        height: 32
        color: Theme.primary
    }

    AdminErrorPane {
        objectName: "tablesErrorPane"
        visible: root.state !== null && root.state.showErrorPane
        anchors.fill: parent
        message: root.state ? root.state.error : ""
        onRetry: root.state.refresh()
    }

    Column {
        id: content
        visible: root.state !== null && !root.state.showSpinner && !root.state.showErrorPane
        anchors.fill: parent

        AdminToolbar {
            id: toolbar
            width: parent.width
            actions: [
                PosDialogButton {
                    objectName: "newAreaButton"
                    visible: root.manage
                    kind: "tonal"
                    fill: Theme.softBackground(Theme.primary, Theme.dark)
                    textColor: Theme.softForeground(Theme.primary, Theme.dark)
                    icon: "layers"
                    text: L10n.text("adminNewArea", L10n.revision)
                    enabled: !root.busy
                    onClicked: root.state.editArea(-1)
                },
                PosDialogButton {
                    objectName: "newTableButton"
                    visible: root.manage
                    icon: "add"
                    text: L10n.text("adminNewTable", L10n.revision)
                    enabled: !root.busy
                    onClicked: root.state.editTable(-1, -1)
                },
                PosIconButton {
                    objectName: "refreshButton"
                    width: 48
                    height: 48
                    icon: "refresh"
                    tooltip: L10n.text("commonRefresh", L10n.revision)
                    background: Theme.surfaceMuted
                    enabled: root.state ? !root.state.loading : false
                    opacity: enabled ? 1 : 0.5
                    onClicked: root.state.refresh()
                }
            ]
        }

        AdminInlineError {
            id: inlineError
            objectName: "tablesInlineError"
            parent: content.parent
            floating: true
            visible: content.visible && root.state !== null && root.state.error.length > 0
            message: root.state ? root.state.error : ""
            onDismissed: root.state.clearError()
        }

        Flickable {
            id: chipBar
            visible: root.state !== null && root.state.hasFilterBar
            width: parent.width
            height: visible ? 52 : 0
            contentWidth: chipRow.width + 28
            flickableDirection: Flickable.HorizontalFlick
            clip: true
            Row {
                id: chipRow
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Repeater {
                    model: root.state ? root.state.filterChips : []
                    delegate: PosChoiceChip {
                        required property var modelData
                        objectName: "areaChip_" + modelData.key
                        text: modelData.label
                        selected: modelData.selected
                        onTapped: root.state.setFilter(modelData.key)
                    }
                }
            }
        }

        Item {
            width: parent.width
            height: content.height - toolbar.height - chipBar.height

            AdminEmptyPane {
                objectName: "tablesEmptyPane"
                visible: root.state !== null && root.state.isEmpty
                anchors.fill: parent
                icon: "table_restaurant"
                title: L10n.text("adminTablesEmpty", L10n.revision)
                message: L10n.text("adminTablesEmptyHint", L10n.revision)
                action: root.manage ? emptyAction : null
                onDragEnded: if (contentY < -60) root.state.refresh()
            }
            Component {
                id: emptyAction
                PosDialogButton {
                    icon: "add"
                    text: L10n.text("adminNewTable", L10n.revision)
                    enabled: !root.busy
                    onClicked: root.state.editTable(-1, -1)
                }
            }

            ListView {
                id: list
                objectName: "tableSections"
                visible: root.state !== null && !root.state.isEmpty
                anchors.fill: parent
                anchors.margins: 14
                clip: true
                spacing: 16
                model: root.state ? root.state.sectionModel : null
                boundsBehavior: Flickable.DragOverBounds
                onDragEnded: if (contentY < -60) root.state.refresh()
                delegate: Column {
                    id: section
                    required property var row
                    readonly property var modelData: row
                    width: list.width
                    spacing: 10
                    Row {
                        width: parent.width
                        spacing: 8
                        PosText {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - badge.width - areaMenuButton.width - 16
                            text: section.modelData.title
                            font.pixelSize: 16
                            font.weight: Font.ExtraBold
                            elide: Text.ElideRight
                        }
                        AdminCountBadge { id: badge; anchors.verticalCenter: parent.verticalCenter; count: section.modelData.count }
                        PosIconButton {
                            id: areaMenuButton
                            objectName: "areaMenu_" + section.modelData.areaId
                            visible: root.manage && section.modelData.areaId >= 0
                            width: visible ? 36 : 0
                            height: 36
                            icon: "more_vert"
                            onClicked: areaMenu.open()
                            AdminActionMenu {
                                id: areaMenu
                                AdminActionMenuItem { text: L10n.text("adminEdit", L10n.revision); onTriggered: root.state.editArea(section.modelData.areaId) }
                                AdminActionMenuItem { text: L10n.text("adminDelete", L10n.revision); onTriggered: root.state.deleteArea(section.modelData.areaId) }
                            }
                        }
                    }
                    PosText {
                        visible: section.modelData.count === 0
                        text: L10n.text("adminNoTablesInArea", L10n.revision)
                        color: Theme.inkMuted
                        font.pixelSize: 13
                    }
                    Flow {
                        width: parent.width
                        spacing: 10
                        Repeater {
                            model: section.modelData.tables
                            delegate: AdminSurfaceCard {
                                id: card
                                required property var modelData
                                objectName: "tableCard_" + modelData.id
                                width: 176
                                leftPadding: 12
                                topPadding: 12
                                bottomPadding: 12
                                rightPadding: 8
                                implicitHeight: cardColumn.implicitHeight + 24
                                tapAction: root.manage && !root.busy
                                           ? function() { root.state.editTable(card.modelData.id, section.modelData.areaId) }
                                           : null
                                Column {
                                    id: cardColumn
                                    width: parent.width
                                    spacing: 8
                                    Row {
                                        width: parent.width
                                        PosText {
                                            width: parent.width - (tableMenuButton.visible ? 28 : 0)
                                            text: card.modelData.name
                                            font.pixelSize: 15
                                            font.weight: Font.ExtraBold
                                            elide: Text.ElideRight
                                            maximumLineCount: 1
                                        }
                                        PosIconButton {
                                            id: tableMenuButton
                                            objectName: "tableMenu_" + card.modelData.id
                                            visible: root.manage
                                            width: 28
                                            height: 22
                                            iconSize: 18
                                            icon: "more_vert"
                                            onClicked: tableMenu.open()
                                            AdminActionMenu {
                                                id: tableMenu
                                                AdminActionMenuItem { objectName: "tableMenuEdit_" + card.modelData.id; text: L10n.text("adminEdit", L10n.revision); onTriggered: root.state.tableMenuChosen(card.modelData.id, "edit", section.modelData.areaId) }
                                                MenuSeparator {}
                                                AdminActionMenuItem { text: "available"; checkable: true; checked: card.modelData.status === "available"; onTriggered: root.state.tableMenuChosen(card.modelData.id, "status:available") }
                                                AdminActionMenuItem { text: "occupied"; checkable: true; checked: card.modelData.status === "occupied"; onTriggered: root.state.tableMenuChosen(card.modelData.id, "status:occupied") }
                                                AdminActionMenuItem { text: "reserved"; checkable: true; checked: card.modelData.status === "reserved"; onTriggered: root.state.tableMenuChosen(card.modelData.id, "status:reserved") }
                                                AdminActionMenuItem { text: "cleaning"; checkable: true; checked: card.modelData.status === "cleaning"; onTriggered: root.state.tableMenuChosen(card.modelData.id, "status:cleaning") }
                                                MenuSeparator {}
                                                AdminActionMenuItem { text: L10n.text("adminDelete", L10n.revision); onTriggered: root.state.tableMenuChosen(card.modelData.id, "delete") }
                                            }
                                        }
                                    }
                                    AdminChip {
                                        id: statusChip
                                        objectName: "statusChip_" + card.modelData.id
                                        look: AdminKit.statusChip(card.modelData.status)
                                        enabled: root.manage && !root.busy
                                        opacity: enabled ? 1 : 0.7
                                        MouseArea {
                                            anchors.fill: parent
                                            enabled: parent.enabled
                                            cursorShape: Qt.PointingHandCursor
                                            onClicked: statusMenu.open()
                                        }
                                        HoverHandler { id: statusHover }
                                        PosToolTip {
                                            objectName: "statusTip_" + card.modelData.id
                                            hovered: statusHover.hovered
                                            text: L10n.text("adminStatus", L10n.revision)
                                        }
                                        AdminActionMenu {
                                            id: statusMenu
                                            AdminActionMenuItem { text: "available"; checkable: true; checked: card.modelData.status === "available"; onTriggered: root.state.changeStatus(card.modelData.id, "available") }
                                            AdminActionMenuItem { text: "occupied"; checkable: true; checked: card.modelData.status === "occupied"; onTriggered: root.state.changeStatus(card.modelData.id, "occupied") }
                                            AdminActionMenuItem { text: "reserved"; checkable: true; checked: card.modelData.status === "reserved"; onTriggered: root.state.changeStatus(card.modelData.id, "reserved") }
                                            AdminActionMenuItem { text: "cleaning"; checkable: true; checked: card.modelData.status === "cleaning"; onTriggered: root.state.changeStatus(card.modelData.id, "cleaning") }
                                        }
                                    }
                                    PosText {
                                        text: card.modelData.capacityText
                                        color: Theme.inkMuted
                                        font.pixelSize: 13
                                        font.weight: Font.DemiBold
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
