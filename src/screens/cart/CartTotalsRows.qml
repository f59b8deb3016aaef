import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// Label left, amount right in tabular figures; highlighted rows in red.
Column {
    id: root
    property var rows: []
    spacing: 4
    Repeater {
        model: root.rows
        Item {
            id: totalRow
            required property var modelData
            width: root.width
            height: 20 + (modelData.gap ? 4 : 0)
            PosText {
                anchors.bottom: parent.bottom
                text: totalRow.modelData.label
                color: totalRow.modelData.highlight ? Theme.inkFor("#DC2626", Theme.dark) : Theme.inkMuted
                font.pixelSize: 13
            }
            PosText {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                text: totalRow.modelData.value
                color: totalRow.modelData.highlight ? Theme.inkFor("#DC2626", Theme.dark) : Theme.ink
                font.pixelSize: 13
            }
        }
    }
}
