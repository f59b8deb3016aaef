import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Waiter
import "qrc:/widgets"

// A table's status, facts and the actions that fit them; closes with the
// chosen action's name, or with nothing.
Item {
    id: root
    objectName: "tableActionsSheet"
    property string currency: "USD"
    property var order: null
    property var capacity: null
    property string status: "available"
    property string tableName: ""
    property string unsentLabel: ""
    property bool nothingSent: false
    property bool sidePanel: false
    readonly property bool drawsOwnSheet: !sidePanel
    readonly property alias sheet: sheetState

    implicitWidth: sidePanel ? 420 : Math.min(480, Window.width)
    implicitHeight: sidePanel ? 640 : Overlays.sheetHeight(Window.height, 0, 0.78)

    WaiterTableActionsState {
        id: sheetState
        status: root.status
        order: root.order
        capacity: root.capacity
        currency: root.currency
        unsentLabel: root.unsentLabel
        nothingSent: root.nothingSent
    }

    function choose(action) { Overlays.closeFrom(root, action) }

    Loader {
        anchors.fill: parent
        sourceComponent: root.sidePanel ? sideFrame : sheetFrame
    }
    Component {
        id: sideFrame
        PosSidePanelShell {
            TableActionsSheetBody {
                actions: sheetState; tableName: root.tableName
                onChose: function(action) { root.choose(action) }
                onCloseRequested: Overlays.dismissFrom(root)
            }
        }
    }
    Component {
        id: sheetFrame
        PosMobileSheetFrame {
            TableActionsSheetBody {
                implicitHeight: 400
                actions: sheetState; tableName: root.tableName
                onChose: function(action) { root.choose(action) }
                onCloseRequested: Overlays.dismissFrom(root)
            }
        }
    }
}
