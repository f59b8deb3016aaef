import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// "Arrange quick pay": drag rows by their handle, switch methods on or off.
PosDialogShell {
    id: root
    property QtObject state: null

    maxWidth: 460
    icon: "tune"
    title: L10n.posText("cartQuickPayLayout", "Arrange quick pay", L10n.revision)
    subtitle: L10n.posText("cartQuickPayLayoutHint",
                           "Drag to reorder. Hide methods you do not use. At least one of Cash, UPI, or Card stays visible.",
                           L10n.revision)
    closeAction: function() { Overlays.dismissFrom(root) }

    Item {
        id: list
        width: parent.width
        height: 380
        readonly property real rowHeight: 64
        readonly property real step: rowHeight + 8
        readonly property int count: root.state ? root.state.rows.length : 0
        // The row under the pointer's handle and where it would drop now.
        property int dragFrom: -1
        property int dragOnto: -1

        Repeater {
            model: root.state ? root.state.rows : []
            Item {
                id: entry
                required property var modelData
                required property int index
                readonly property bool dragged: list.dragFrom === index
                objectName: "layoutRow_" + modelData.key
                width: list.width
                height: list.rowHeight
                // The dragged row follows the pointer; the others make room where it would drop.
                y: dragged ? index * list.step + dragOffset
                           : root.state.shownRow(index, list.dragFrom, list.dragOnto) * list.step
                Behavior on y {
                    enabled: !entry.dragged && list.dragFrom >= 0
                    NumberAnimation { duration: 120; easing.type: Easing.OutCubic }
                }
                z: dragged ? 2 : 1
                property real dragOffset: 0
                readonly property color ink: modelData.visible ? Theme.ink : Theme.inkFaint

                Rectangle {
                    anchors.fill: parent
                    radius: 14
                    color: entry.dragged ? Theme.softBackground(Theme.primary, Theme.dark) : Theme.surfaceMuted
                    border.color: Theme.border
                }
                Rectangle {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 26
                    height: 26
                    radius: 7
                    color: Theme.surface
                    PosText { anchors.centerIn: parent; text: entry.modelData.position; font.pixelSize: 12; font.weight: Font.Bold }
                }
                PosIcon { x: 46; anchors.verticalCenter: parent.verticalCenter; width: 22; height: 22; name: entry.modelData.icon; color: entry.modelData.visible ? Theme.primary : Theme.inkFaint }
                Column {
                    x: 78
                    width: parent.width - 78 - 110
                    anchors.verticalCenter: parent.verticalCenter
                    PosText { width: parent.width; text: entry.modelData.label; font.weight: Font.Bold; color: entry.ink; elide: Text.ElideRight }
                    PosText { visible: text.length > 0; width: parent.width; text: entry.modelData.description; font.pixelSize: 12; color: Theme.inkMuted; elide: Text.ElideRight; maximumLineCount: 1 }
                }
                Switch {
                    objectName: "switch_" + entry.modelData.key
                    anchors.right: handle.left
                    anchors.verticalCenter: parent.verticalCenter
                    checked: entry.modelData.visible
                    enabled: entry.modelData.switchEnabled
                    onToggled: root.state.setVisible(entry.modelData.key, checked)
                }
                Item {
                    id: handle
                    objectName: "handle_" + entry.modelData.key
                    anchors.right: parent.right
                    width: 40
                    height: parent.height
                    PosIcon { anchors.centerIn: parent; width: 22; height: 22; name: "drag_handle"; color: Theme.inkMuted }
                    MouseArea {
                        id: dragArea
                        anchors.fill: parent
                        cursorShape: Qt.SizeVerCursor
                        preventStealing: true
                        property real startY: 0
                        onPressed: function(mouse) {
                            startY = mapToItem(null, mouse.x, mouse.y).y
                            entry.dragOffset = 0
                            list.dragOnto = entry.index
                            list.dragFrom = entry.index
                        }
                        onPositionChanged: function(mouse) {
                            entry.dragOffset = mapToItem(null, mouse.x, mouse.y).y - startY
                            list.dragOnto = root.state.dropRow(entry.index, entry.dragOffset / list.step)
                        }
                        onReleased: {
                            const from = entry.index
                            const onto = list.dragOnto
                            list.dragFrom = -1
                            list.dragOnto = -1
                            entry.dragOffset = 0
                            root.state.moveRow(from, onto)
                        }
                        onCanceled: {
                            list.dragFrom = -1
                            list.dragOnto = -1
                            entry.dragOffset = 0
                        }
                    }
                }
            }
        }
    }

    footer: Row {
        width: parent ? parent.width : 0
        spacing: 10
        PosDialogButton {
            objectName: "layoutReset"
            width: (parent.width - 10) / 2
            kind: "outlined"
            text: L10n.text("commonReset", L10n.revision)
            onClicked: root.state.reset()
        }
        PosDialogButton {
            objectName: "layoutDone"
            width: (parent.width - 10) / 2
            kind: "filled"
            text: L10n.text("commonDone", L10n.revision)
            onClicked: Overlays.closeFrom(root, true)
        }
    }
}
