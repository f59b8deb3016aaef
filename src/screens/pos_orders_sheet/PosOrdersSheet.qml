import QtQuick
import QtQuick.Window
import Kovra.Kit
import "qrc:/widgets"

// The register's orders list in its frame: the plain canvas when embedded, a
// right-hand side panel, or a bottom sheet that opens at 96 % of the window
// and can be dragged between 55 % and 98 %. Everything it shows and does
// belongs to the state (PosOrdersSheetState).
Item {
    id: root
    objectName: "posOrdersSheet"
    property QtObject state: null
    // The bottom sheet's share of the window height.
    property real sheetFraction: 0.96
    readonly property real windowHeight: Window.height > 0 ? Window.height : 800
    // The overlay host draws no sheet of its own behind this one.
    readonly property bool drawsOwnSheet: root.state !== null && !root.state.preferSidePanel && !root.state.embedded

    implicitWidth: 520
    implicitHeight: root.state && !root.state.preferSidePanel && !root.state.embedded
                    ? Math.round(windowHeight * sheetFraction) : 800

    Connections {
        target: root.state
        function onCloseRequested() {
            if (!root.state.embedded)
                Overlays.dismissFrom(root)
        }
    }

    Loader {
        anchors.fill: parent
        sourceComponent: !root.state ? null
                         : root.state.embedded ? embeddedFrame
                         : root.state.preferSidePanel ? panelFrame : sheetFrame
    }

    Component {
        id: embeddedFrame
        Rectangle {
            color: Theme.canvas
            PosOrdersSheetBody {
                anchors.fill: parent
                state: root.state
            }
        }
    }
    Component {
        id: panelFrame
        PosSidePanelShell {
            PosOrdersSheetBody { state: root.state }
        }
    }
    Component {
        id: sheetFrame
        Item {
            PosBottomSheetShell {
                anchors.fill: parent
                PosOrdersSheetBody { state: root.state }
            }
            // Dragging the grabber area moves the sheet between its bounds.
            MouseArea {
                objectName: "sheetDragArea"
                width: parent.width
                height: 22
                cursorShape: Qt.SizeVerCursor
                property real pressY: 0
                property real pressFraction: 0
                onPressed: function(mouse) {
                    pressY = mapToItem(null, 0, mouse.y).y
                    pressFraction = root.sheetFraction
                }
                onPositionChanged: function(mouse) {
                    const dy = mapToItem(null, 0, mouse.y).y - pressY
                    root.sheetFraction = Math.max(0.55, Math.min(0.98, pressFraction - dy / root.windowHeight))
                }
            }
        }
    }
}
