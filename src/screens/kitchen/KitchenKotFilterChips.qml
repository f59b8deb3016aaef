import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// One chip per KOT filter, in the user's order, with its ticket count; in a
// wrapping flow or in one row.
Item {
    id: root
    property var filters: null
    property bool compact: false
    property bool wrap: true
    readonly property var model: filters ? filters.chips : []

    implicitWidth: wrap ? flow.implicitWidth : row.implicitWidth
    implicitHeight: wrap ? flow.implicitHeight : row.implicitHeight
    height: implicitHeight

    Flow {
        id: flow
        visible: root.wrap
        width: root.width
        spacing: root.compact ? 6 : 8
        Repeater {
            model: root.wrap ? root.model : []
            KitchenKotChip { compact: root.compact; filters: root.filters }
        }
    }
    Row {
        id: row
        visible: !root.wrap
        spacing: root.compact ? 6 : 8
        Repeater {
            model: root.wrap ? [] : root.model
            KitchenKotChip { compact: root.compact; filters: root.filters }
        }
    }

}
