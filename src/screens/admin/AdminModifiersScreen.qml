import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Admin
import "qrc:/widgets"

// Modifier groups as a page over the back office. Every rule lives in AdminModifiersState.
Rectangle {
    id: root
    objectName: "adminModifiersScreen"
    property QtObject state: null
    property bool showBar: true
    readonly property bool edit: state ? state.canEdit : false
    readonly property bool busy: state ? state.mutating : false
    readonly property string view: state ? state.view : "spinner"
    color: Theme.canvas

    Component.onCompleted: Qt.callLater(function() { if (root && root.state) root.state.start() })

    AdminPageBar {
        id: bar
        visible: root.showBar
        height: visible ? implicitHeight : 0
        width: parent.width
        title: L10n.text("adminModifiers", L10n.revision)
        onClose: Overlays.dismissFrom(root)
    }
    Item {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        PosSpinner { visible: root.view === "spinner"; anchors.centerIn: parent; width: 32; height: 32; color: Theme.primary }
        AdminErrorPane {
            objectName: "modifiersErrorPane"
            visible: root.view === "error"
            anchors.fill: parent
            message: root.state ? root.state.error : ""
            onRetry: root.state.retry()
        }
        Column {
            id: main
            visible: root.view === "list"
            anchors.fill: parent
            AdminToolbar {
                id: toolbar
                width: parent.width
                leading: AdminMenuSearchField {
                    objectName: "modifierSearch"
                    width: Math.min(280, toolbar.width - 24)
                    hint: L10n.posText("adminModifiersSearch", "Search modifiers & options", L10n.revision)
                    clearable: true
                    text: root.state ? root.state.query : ""
                    onEdited: function(text) { root.state.query = text }
                }
                actions: [
                    PosIconButton {
                        objectName: "refreshButton"
                        width: 48; height: 44
                        icon: "refresh"
                        background: Theme.surfaceMuted
                        tooltip: L10n.text("commonRefresh", L10n.revision)
                        busy: root.state !== null && root.state.loading
                        enabled: root.state !== null && !root.state.loading
                        onClicked: root.state.refresh()
                    },
                    PosDialogButton {
                        objectName: "newModifierButton"
                        visible: root.edit
                        icon: "add"
                        text: L10n.posText("adminNewModifier", "New modifier", L10n.revision)
                        enabled: !root.busy
                        onClicked: root.state.edit(-1)
                    }
                ]
            }
            PosText {
                id: summary
                objectName: "modifierSummary"
                visible: text.length > 0
                x: 14
                height: visible ? 32 : 0
                verticalAlignment: Text.AlignVCenter
                text: root.state ? root.state.summary : ""
                color: Theme.inkMuted
                font.pixelSize: 13
            }
            AdminInlineError {
                id: inlineError
                objectName: "modifiersInlineError"
                parent: main.parent
                floating: true
                visible: main.visible && root.state !== null && root.state.error.length > 0
                message: root.state ? root.state.error : ""
                onDismissed: root.state.clearError()
            }
            Item {
                width: parent.width
                height: main.height - toolbar.height - summary.height
                readonly property string kind: root.state ? root.state.emptyKind : "none"
                AdminEmptyPane {
                    visible: parent.kind.length > 0
                    anchors.fill: parent
                    icon: parent.kind === "nomatch" ? "search_off" : "tune"
                    title: parent.kind === "nomatch" ? L10n.posText("adminModifiersNoMatch", "No matches", L10n.revision) : L10n.posText("adminModifiersEmpty", "No modifiers yet.", L10n.revision)
                    message: parent.kind === "nomatch" ? L10n.posText("adminModifiersNoMatchHint", "Try a different search term.", L10n.revision)
                                                       : L10n.posText("adminModifiersEmptyHint", "Add size, toppings, or add-ons for menu items.", L10n.revision)
                    action: root.edit && parent.kind === "none" ? newAction : null
                    onDragEnded: if (contentY < -60) root.state.refresh()
                }
                Component {
                    id: newAction
                    PosDialogButton { icon: "add"; text: L10n.posText("adminNewModifier", "New modifier", L10n.revision); enabled: !root.busy; onClicked: root.state.edit(-1) }
                }
                Flickable {
                    id: grid
                    visible: parent.kind.length === 0
                    anchors.fill: parent
                    contentHeight: flow.height + 40
                    boundsBehavior: Flickable.DragOverBounds
                    clip: true
                    onDragEnded: if (contentY < -60) root.state.refresh()
                    readonly property int columns: AdminMenuKit.modifierColumns(width)
                    readonly property real cardWidth: (width - 28 - (columns - 1) * 12) / columns
                    Flow {
                        id: flow
                        x: 14; y: 12
                        width: grid.width - 28
                        spacing: 12
                        Repeater {
                            model: root.state ? root.state.cards : []
                            delegate: Item {
                                id: card
                                required property var modelData
                                width: grid.cardWidth
                                height: cardColumn.implicitHeight + 24
                                PosBox {
                                    anchors.fill: parent; radius: 16; color: Theme.surface
                                    borderWidth: 1
                                    borderColor: modelData.required ? Theme.alpha(Theme.primary, 0.4) : Theme.border
                                }
                                Rectangle { x: 12; width: parent.width - 24; height: 3; radius: 2; color: modelData.required ? Theme.primary : Theme.inkFaint }
                                MouseArea { anchors.fill: parent; enabled: root.edit && !root.busy; onClicked: root.state.edit(modelData.id) }
                                Column {
                                    id: cardColumn
                                    x: 12; y: 14
                                    width: parent.width - 24
                                    spacing: 10
                                    Row {
                                        width: parent.width
                                        spacing: 10
                                        // Accent tile for a required group, a soft one for an optional group.
                                        Rectangle {
                                            width: 36; height: 36; radius: 10
                                            color: modelData.required ? Theme.primary : Theme.softBackground(Theme.primary, Theme.dark)
                                            PosIcon { anchors.centerIn: parent; width: 20; height: 20; name: "tune"; color: modelData.required ? "white" : Theme.primary }
                                        }
                                        Column {
                                            width: parent.width - 46 - (actions.visible ? actions.width + 10 : 0)
                                            Row {
                                                spacing: 6
                                                PosText { text: modelData.name; font.weight: Font.Bold; elide: Text.ElideRight; width: Math.min(implicitWidth, card.width - 200) }
                                                AdminChip {
                                                    objectName: "requiredPill"
                                                    look: modelData.required
                                                          ? { label: L10n.posText("adminRequired", "Required", L10n.revision), background: Theme.softBackground(Theme.primary, Theme.dark), foreground: Theme.primaryInk }
                                                          : { label: L10n.posText("adminOptional", "Optional", L10n.revision), background: Theme.surfaceMuted, foreground: Theme.inkMuted }
                                                }
                                            }
                                            PosText { width: parent.width; text: modelData.rules; color: Theme.inkMuted; font.pixelSize: 12; elide: Text.ElideRight }
                                        }
                                        Row {
                                            id: actions
                                            visible: root.edit
                                            PosIconButton { width: 32; height: 32; icon: "edit"; tooltip: L10n.text("commonEdit", L10n.revision); enabled: !root.busy; onClicked: root.state.edit(modelData.id) }
                                            PosIconButton { width: 32; height: 32; icon: "delete"; color: "#DC2626"; tooltip: L10n.text("commonDelete", L10n.revision); enabled: !root.busy; onClicked: root.state.remove(modelData.id) }
                                        }
                                    }
                                    Row {
                                        spacing: 6
                                        AdminChip { look: ({ label: modelData.optionCount, background: Theme.surfaceMuted, foreground: Theme.inkMuted }) }
                                        AdminChip { visible: modelData.availableCount.length > 0; look: ({ label: modelData.availableCount, background: Theme.surfaceMuted, foreground: Theme.inkMuted }) }
                                    }
                                    Flow {
                                        width: parent.width
                                        spacing: 6
                                        PosText { visible: modelData.chips.length === 0; text: L10n.posText("adminModifiersNoOptions", "No options yet", L10n.revision); color: Theme.inkMuted; font.pixelSize: 12 }
                                        Repeater {
                                            model: modelData.chips
                                            delegate: Item {
                                                required property var modelData
                                                width: Math.min(180, chipRow.implicitWidth + 16)
                                                height: 26
                                                PosBox { anchors.fill: parent; radius: 13; color: modelData.available ? Theme.surfaceMuted : Theme.alpha(Theme.inkFaint, 0.15) }
                                                Row {
                                                    id: chipRow
                                                    x: 8
                                                    anchors.verticalCenter: parent.verticalCenter
                                                    spacing: 4
                                                    // The name is cut only once the chip is full.
                                                    PosText { objectName: "optionChipName"; text: modelData.name; font.pixelSize: 12; font.strikeout: !modelData.available; color: modelData.available ? Theme.ink : Theme.inkMuted; elide: Text.ElideRight
                                                              width: Math.min(implicitWidth, 180 - 16 - (chipPrice.visible ? chipPrice.implicitWidth + chipRow.spacing : 0)) }
                                                    PosText { id: chipPrice; visible: modelData.price.length > 0; text: modelData.price; font.pixelSize: 12; color: modelData.available ? "#16A34A" : Theme.inkMuted }
                                                }
                                            }
                                        }
                                        Item {
                                            objectName: "moreOptionsChip"
                                            visible: modelData.more.length > 0
                                            width: moreLabel.implicitWidth + 16
                                            height: 26
                                            PosBox { anchors.fill: parent; radius: 13; color: Theme.surfaceMuted }
                                            PosText { id: moreLabel; anchors.centerIn: parent; text: modelData.more; font.pixelSize: 12; font.weight: Font.DemiBold; color: Theme.inkMuted }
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
}
