import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// Read-only service context: the order type and, for dine-in, the table.
Column {
    id: root
    property QtObject panelState: null
    spacing: 10

    Row {
        spacing: 8
        PosIcon { width: 18; height: 18; name: root.panelState ? root.panelState.lockedOrderTypeIcon : "restaurant"; color: Theme.inkMuted }
        PosText {
            objectName: "lockedOrderType"
            text: root.panelState ? root.panelState.lockedOrderTypeLabel : ""
            font.weight: Font.DemiBold
        }
    }
    Row {
        visible: root.panelState && root.panelState.showLockedTable
        spacing: 8
        PosIcon { width: 18; height: 18; name: "table_restaurant"; color: Theme.inkMuted }
        PosText {
            objectName: "lockedTable"
            text: root.panelState ? root.panelState.tableLabel : ""
            font.weight: Font.DemiBold
        }
    }
}
