import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// "Payment method" and one tile per offered method: 3 a row from 420 px, else 2.
Column {
    id: root
    property QtObject state: null
    readonly property int perRow: width >= 420 ? 3 : 2
    spacing: 10
    PosText { text: L10n.text("payMethodLabel", L10n.revision); font.weight: Font.Bold }
    Flow {
        width: parent.width
        spacing: 10
        Repeater {
            model: root.state ? root.state.methods : []
            PayMethodTile {
                required property var modelData
                objectName: "method_" + modelData.id
                width: (root.width - 10 * (root.perRow - 1)) / root.perRow
                icon: modelData.icon
                label: modelData.label
                subtitle: modelData.subtitle
                selected: modelData.selected
                accent: Theme.payAccent
                onTapped: root.state.selectMethod(modelData.id)
            }
        }
    }
}
