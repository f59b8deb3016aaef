import QtQuick
import "qrc:/screens/kitchen"
import "qrc:/widgets"

// The ticket card in its four looks: board, panel, dock and dock split-compact,
// with an urgent ticket (+3, notes, more items), served, ready and cooking
// lines, a second KOT round and the ready lane.
Row {
    id: root
    anchors.fill: parent
    anchors.margins: 16
    spacing: 16

    function pick(keys) {
        const out = []
        for (const key of keys)
            for (const entry of galleryCardEntries)
                if (entry.ticketKey === key)
                    out.push(entry)
        return out
    }

    Repeater {
        model: [
            { title: "board", density: "board", split: false, width: 430, keys: [1, 4] },
            { title: "panel", density: "panel", split: false, width: 360, keys: [3, 5] },
            { title: "dock", density: "dock", split: false, width: 340, keys: [4, 2] },
            { title: "dock, split-compact", density: "dock", split: true, width: 320, keys: [1, 3, 5, 2] },
        ]
        Column {
            required property var modelData
            width: modelData.width
            spacing: 12
            PosText { text: parent.modelData.title; font.pixelSize: 15; font.weight: Font.ExtraBold; color: Theme.inkMuted }
            Repeater {
                model: root.pick(parent.modelData.keys)
                KitchenOrderCard {
                    required property var modelData
                    width: parent.width
                    entry: modelData
                    density: parent.modelData.density
                    splitCompact: parent.modelData.split
                }
            }
        }
    }
}
