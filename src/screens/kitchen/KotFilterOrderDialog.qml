import QtQuick
import Kovra.Kit
import Kovra.Kitchen
import "qrc:/widgets"

// "Rearrange KOT filters": rows move only by their handle; every drop and
// the reset are stored at once.
PosDialogShell {
    id: root
    property QtObject filterOrder: typeof KitchenKotFilterOrder !== "undefined" ? KitchenKotFilterOrder : null
    readonly property alias dialogState: dialogState

    maxWidth: 460
    icon: "tune"
    title: L10n.posText("kotRearrangeFilters", "Rearrange KOT filters", L10n.revision)
    subtitle: L10n.posText("kotRearrangeFiltersHint", "Drag filters to change how they appear on kitchen screens.", L10n.revision)
    closeAction: function() { Overlays.dismissFrom(root) }

    KotFilterOrderDialogState {
        id: dialogState
        filterOrder: root.filterOrder
    }

    Item {
        id: list
        objectName: "filterOrderList"
        width: parent.width
        height: 420
        readonly property real rowHeight: 56
        readonly property real step: rowHeight + 4

        Repeater {
            model: dialogState.rows
            Item {
                id: entry
                required property var modelData
                required property int index
                objectName: "filterRow_" + modelData.key
                width: list.width
                height: list.rowHeight
                y: index * list.step + (drag.active ? drag.translation.y : 0)
                z: drag.active ? 2 : 1

                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    color: drag.active ? Theme.softBackground(Theme.primary) : Theme.surfaceMuted
                    border.width: 1
                    border.color: Theme.border
                }
                Rectangle {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 26; height: 26; radius: 7
                    color: Theme.surface
                    PosText { anchors.centerIn: parent; text: entry.modelData.position; color: Theme.inkMuted; font.pixelSize: 12; font.weight: Font.ExtraBold }
                }
                Rectangle {
                    x: 46
                    anchors.verticalCenter: parent.verticalCenter
                    width: 36; height: 36; radius: 10
                    color: entry.modelData.tile
                    PosIcon { anchors.centerIn: parent; width: 20; height: 20; name: entry.modelData.icon; color: entry.modelData.color }
                }
                Column {
                    x: 92
                    width: parent.width - 92 - handle.width
                    anchors.verticalCenter: parent.verticalCenter
                    PosText { width: parent.width; text: entry.modelData.label; font.weight: Font.ExtraBold; elide: Text.ElideRight }
                    PosText { width: parent.width; text: entry.modelData.description; font.pixelSize: 12; color: Theme.inkMuted; elide: Text.ElideRight; maximumLineCount: 1 }
                }
                Item {
                    id: handle
                    objectName: "filterHandle_" + entry.modelData.key
                    anchors.right: parent.right
                    width: 48
                    height: parent.height
                    PosIcon { anchors.centerIn: parent; width: 24; height: 24; name: "drag_handle"; color: Theme.inkMuted }
                    DragHandler {
                        id: drag
                        target: null
                        yAxis.enabled: true
                        xAxis.enabled: false
                        cursorShape: Qt.SizeVerCursor
                        onActiveChanged: {
                            if (!active)
                                dialogState.move(entry.index, dialogState.dropIndex(entry.index, translation.y, list.step))
                        }
                    }
                }
            }
        }
    }

    footer: PosDialogActionFooter {
        cancelLabel: L10n.posText("kotResetFilterOrder", "Reset order", L10n.revision)
        confirmLabel: L10n.text("commonDone", L10n.revision)
        onCancelled: dialogState.reset()
        onConfirmed: Overlays.closeFrom(root, true)
    }
}
