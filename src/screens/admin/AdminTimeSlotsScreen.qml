import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Admin
import "qrc:/widgets"

// Menu time slots, as a page over the back office. Every rule lives in AdminTimeSlotsState.
Rectangle {
    id: root
    objectName: "adminTimeSlotsScreen"
    property QtObject state: null
    readonly property bool manage: state ? state.canManage : false
    readonly property bool busy: state ? state.busy : false
    readonly property var dayLabels: ["Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"]

    color: Theme.canvas
    Component.onCompleted: Qt.callLater(function() { if (root && root.state) root.state.start() })

    AdminPageBar {
        id: bar
        width: parent.width
        title: L10n.text("adminTimeSlots", L10n.revision)
        onClose: Overlays.dismissFrom(root)
    }

    Item {
        id: body
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        PosSpinner {
            visible: root.state !== null && root.state.showSpinner
            anchors.centerIn: parent
            width: 32
            height: 32
            color: Theme.primary
        }
        AdminErrorPane {
            objectName: "slotsErrorPane"
            visible: root.state !== null && root.state.showErrorPane
            anchors.fill: parent
            message: root.state ? root.state.error : ""
            onRetry: root.state.refresh()
        }

        Column {
            id: main
            visible: root.state !== null && !root.state.showSpinner && !root.state.showErrorPane
            anchors.fill: parent

            AdminToolbar {
                id: toolbar
                width: parent.width
                leading: Item {
                    // Never wider than the bar.
                    width: Math.min(280, toolbar.width - 24)
                    height: 44
                    PosBox { anchors.fill: parent; radius: 12; color: Theme.surfaceMuted; borderWidth: 1; borderColor: Theme.border }
                    PosIcon { x: 12; anchors.verticalCenter: parent.verticalCenter; width: 18; height: 18; name: "search"; color: Theme.inkMuted }
                    TextField {
                        id: search
                        objectName: "slotSearch"
                        x: 36
                        width: parent.width - 36 - (clearButton.visible ? 36 : 4)
                        anchors.verticalCenter: parent.verticalCenter
                        placeholderText: L10n.text("adminTimeSlotsSearch", L10n.revision)
                        placeholderTextColor: Theme.inkMuted
                        background: null
                        text: root.state ? root.state.query : ""
                        onTextEdited: root.state.query = text
                    }
                    PosIconButton {
                        id: clearButton
                        objectName: "clearSearch"
                        visible: search.text.length > 0
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: 36
                        height: 36
                        icon: "close"
                        tooltip: L10n.text("commonClear", L10n.revision)
                        onClicked: root.state.query = ""
                    }
                }
                actions: [
                    PosIconButton {
                        objectName: "refreshButton"
                        readonly property bool loading: root.state !== null && root.state.loading
                        width: 48
                        height: 44
                        icon: "refresh"
                        // A small ring stands in for the icon while the menu loads.
                        iconSize: loading ? 0 : 18
                        background: Theme.surfaceMuted
                        tooltip: L10n.text("commonRefresh", L10n.revision)
                        enabled: root.state ? !root.state.loading : false
                        opacity: enabled ? 1 : 0.5
                        onClicked: root.state.refresh()
                        PosSpinner {
                            objectName: "refreshSpinner"
                            visible: parent.loading
                            anchors.centerIn: parent
                            width: 18
                            height: 18
                            color: Theme.primary
                        }
                    },
                    PosDialogButton {
                        objectName: "newSlotButton"
                        visible: root.manage
                        icon: "add"
                        text: L10n.text("adminNewTimeSlot", L10n.revision)
                        enabled: !root.busy
                        onClicked: root.state.edit(-1)
                    }
                ]
            }
            PosText {
                id: summary
                objectName: "slotSummary"
                visible: text.length > 0
                x: 14
                height: visible ? 32 : 0
                verticalAlignment: Text.AlignVCenter
                text: root.state ? root.state.summary : ""
                color: Theme.inkMuted
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            AdminInlineError {
                id: inlineError
                objectName: "slotsInlineError"
                parent: body
                floating: true
                visible: main.visible && root.state !== null && root.state.error.length > 0
                message: root.state ? root.state.error : ""
                onDismissed: root.state.clearError()
            }
            Item {
                width: parent.width
                height: main.height - toolbar.height - summary.height

                AdminEmptyPane {
                    objectName: "slotsEmptyPane"
                    visible: root.state !== null && root.state.emptyKind.length > 0
                    anchors.fill: parent
                    icon: root.state && root.state.emptyKind === "nomatch" ? "search_off" : "schedule"
                    title: root.state && root.state.emptyKind === "nomatch" ? L10n.text("adminTimeSlotsNoMatch", L10n.revision)
                                                                            : L10n.text("adminTimeSlotsEmpty", L10n.revision)
                    message: root.state && root.state.emptyKind === "nomatch" ? L10n.text("adminTimeSlotsNoMatchHint", L10n.revision)
                                                                              : L10n.text("adminTimeSlotsEmptyHint", L10n.revision)
                    action: root.manage && root.state && root.state.emptyKind === "none" ? newAction : null
                    onDragEnded: if (contentY < -60) root.state.refresh()
                }
                Component {
                    id: newAction
                    PosDialogButton {
                        icon: "add"
                        text: L10n.text("adminNewTimeSlot", L10n.revision)
                        enabled: !root.busy
                        onClicked: root.state.edit(-1)
                    }
                }

                Flickable {
                    id: grid
                    objectName: "slotGrid"
                    visible: root.state !== null && root.state.emptyKind.length === 0
                    anchors.fill: parent
                    contentHeight: flow.height + 40
                    boundsBehavior: Flickable.DragOverBounds
                    clip: true
                    onDragEnded: if (contentY < -60) root.state.refresh()
                    readonly property int columns: AdminKit.timeSlotColumns(width)
                    readonly property real cardWidth: AdminKit.gridCardWidth(width, columns)
                    Flow {
                        id: flow
                        x: 14
                        y: 12
                        width: grid.width - 28
                        spacing: 12
                        Repeater {
                            model: root.state ? root.state.cards : []
                            delegate: AdminTimeSlotCard {
                                required property var modelData
                                width: grid.cardWidth
                                card: modelData
                                manage: root.manage
                                busy: root.busy
                                onEditRequested: root.state.edit(modelData.id)
                                onDeleteRequested: root.state.remove(modelData.id)
                            }
                        }
                    }
                }
            }
        }
    }
}
