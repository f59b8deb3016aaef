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
        // While a row is dragged the others make room where it would land,
        // so no gap stays at the place it left.
        property int dragFrom: -1
        property int dragTo: -1
        function shiftOf(index) {
            if (dragFrom < 0 || index === dragFrom)
                return 0
            // A move down is given as the slot after the row it lands on.
            const landing = dragTo > dragFrom ? dragTo - 1 : dragTo
            if (landing > dragFrom && index > dragFrom && index <= landing)
                return -step
            if (landing < dragFrom && index >= landing && index < dragFrom)
                return step
            return 0
        }

        Repeater {
            model: dialogState.rows
            Item {
                id: entry
                required property var modelData
                required property int index
                objectName: "filterRow_" + modelData.key
                width: list.width
                height: list.rowHeight
                y: index * list.step + (drag.active ? drag.translation.y : list.shiftOf(index))
                z: drag.active ? 2 : 1
                Behavior on y { enabled: !drag.active && list.dragFrom >= 0; NumberAnimation { duration: 120 } }

                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    color: drag.active ? Theme.softBackground(Theme.primary, Theme.dark) : Theme.surfaceMuted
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
                        onTranslationChanged: {
                            if (active)
                                list.dragTo = dialogState.dropIndex(entry.index, translation.y, list.step)
                        }
                        onActiveChanged: {
                            if (active) {
                                list.dragFrom = entry.index
                                list.dragTo = entry.index
                                return
                            }
                            const from = entry.index
                            const to = dialogState.dropIndex(from, translation.y, list.step)
                            list.dragFrom = -1
                            list.dragTo = -1
                            dialogState.move(from, to)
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
