import QtQuick
import Kovra.Kit
import Kovra.Ticket
import "qrc:/widgets"

// Table tiles in a responsive grid at its full height; the caller scrolls.
// floorInfoFor(table) -> {capacity, amountLabel, seatedLabel} and
// statusHintFor(statusKey, table) -> text are optional functions (the waiter floor).
Item {
    id: root
    property var tables: []
    property var selectedTableId: null
    property var billRequestedTableIds: []
    property var highlightedTableIds: []
    property bool warnOccupiedWithoutOrder: false
    property var floorInfoFor: null
    property var statusHintFor: null
    signal tableTapped(var table)

    PosTableGridRules { id: rules }
    readonly property var grid: rules.layout(width)
    readonly property int rows: tables.length === 0 ? 0 : Math.ceil(tables.length / grid.columns)
    implicitHeight: rows === 0 ? 0 : rows * grid.cardHeight + (rows - 1) * grid.gap
    height: implicitHeight

    Repeater {
        model: root.tables
        PosTableTile {
            required property var modelData
            required property int index
            x: (index % root.grid.columns) * (root.grid.cardWidth + root.grid.gap)
            y: Math.floor(index / root.grid.columns) * (root.grid.cardHeight + root.grid.gap)
            width: root.grid.cardWidth
            height: root.grid.cardHeight
            // Left a held list (the waiter floor's filter), kept in its place until it rests.
            enabled: modelData.leaving !== true
            opacity: enabled ? 1 : 0.45
            tile: rules.tileFor(modelData, root.selectedTableId, root.billRequestedTableIds, root.highlightedTableIds,
                                root.warnOccupiedWithoutOrder,
                                typeof root.floorInfoFor === "function" ? root.floorInfoFor(modelData) : undefined,
                                typeof root.statusHintFor === "function"
                                    ? root.statusHintFor(rules.statusOf(modelData, root.billRequestedTableIds), modelData)
                                    : undefined,
                                Theme.dark)
            onTapped: root.tableTapped(modelData)
        }
    }
}
