import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// Tip: None, the presets and a custom amount.
Column {
    id: root
    property QtObject state: null
    spacing: 8
    Item {
        width: parent.width
        height: 22
        PosText { text: L10n.text("payTip", L10n.revision); font.weight: Font.Bold }
        PosText { anchors.right: parent.right; text: root.state ? root.state.tipHeaderAmount : ""; color: Theme.primaryInk; font.weight: Font.Bold }
    }
    Flow {
        width: parent.width
        spacing: 8
        Repeater {
            model: root.state ? root.state.tipChips : []
            PayChip {
                required property var modelData
                required property int index
                objectName: "tip_" + index
                text: modelData.label
                selected: modelData.selected
                onTapped: index === 0 ? root.state.chooseTipNone() : root.state.chooseTipPreset(index - 1)
            }
        }
    }
    PosText { objectName: "customTipLabel"; text: L10n.text("payTipCustom", L10n.revision); font.pixelSize: 12; color: Theme.inkMuted }
    MoneyField {
        objectName: "customTip"
        width: parent.width
        text: root.state ? root.state.customTipText : ""
        note: root.state ? root.state.customTipNote : ""
        highlighted: root.state && root.state.customTipActive
        onFocused: root.state.focusCustomTip()
        onEdited: function(t) { root.state.customTipText = t }
    }
}
