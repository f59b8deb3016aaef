import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The donut of the first slices and a bar per slice, or the empty line.
Column {
    id: root
    property var body: ({})
    readonly property color muted: Theme.dark ? "#94A3B8" : "#64748B"
    spacing: 8

    PosText {
        visible: root.body.empty === true
        text: "Nothing in this range."
        color: root.muted
    }
    ReportShareDonut {
        visible: root.body.empty !== true
        width: parent.width
        height: visible ? 180 : 0
        slices: root.body.donut || []
    }
    Repeater {
        model: root.body.empty === true ? [] : (root.body.bars || [])
        delegate: ReportBarRow {
            required property var modelData
            width: root.width
            label: modelData.label
            amount: modelData.amount
            fraction: modelData.fraction
        }
    }
}
