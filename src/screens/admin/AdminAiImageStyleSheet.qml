import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Admin
import "qrc:/widgets"

// The style of a generated photo; closes with {style, keywords}.
PosMobileSheetFrame {
    id: root
    objectName: "adminAiImageStyleSheet"
    property string itemName: ""
    property string chosen: "catalog"
    readonly property var styles: [["catalog", "Catalog"], ["hero", "Hero"], ["bright", "Bright"], ["flatlay", "Flat lay"],
        ["indian_thali", "Thali"], ["tandoor", "Tandoor"], ["street_chaat", "Street"], ["spice_kadhai", "Kadhai"],
        ["fresh_juice", "Juice"], ["custom", "Custom"]]
    implicitWidth: 520
    implicitHeight: content.implicitHeight + 48

    // The sheet fills its slot with this holder; the padding lives inside it.
    Item {
        Column {
            id: content
            x: 20; y: 24
            width: parent.width - 40
            spacing: 12
            PosText { text: "Generate an image"; font.pixelSize: 17; font.weight: Font.Bold }
            PosText { width: parent.width; text: root.itemName; color: Theme.inkMuted; elide: Text.ElideRight }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: root.styles
                    delegate: Item {
                        required property var modelData
                        objectName: "style_" + modelData[0]
                        width: chip.implicitWidth + 24
                        height: 34
                        PosBox {
                            anchors.fill: parent; radius: 17
                            color: root.chosen === modelData[0] ? Theme.alpha(Theme.primary, 0.16) : Theme.surfaceMuted
                            borderWidth: 1; borderColor: Theme.border
                        }
                        PosText { id: chip; anchors.centerIn: parent; text: modelData[1]; font.weight: Font.DemiBold }
                        MouseArea { anchors.fill: parent; onClicked: root.chosen = modelData[0] }
                    }
                }
            }
            PosText {
                objectName: "styleWordsLabel"
                visible: root.chosen === "custom"
                text: "Describe the photo"
                font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted
            }
            TextField {
                id: words
                objectName: "styleWords"
                visible: root.chosen === "custom"
                width: parent.width
                placeholderText: "Gold bowl, steam, dark wood"
            }
            PosDialogButton {
                objectName: "generateStyle"
                width: parent.width
                text: "Generate"
                onClicked: {
                    const refusal = AdminMenuKit.styleRefusal(root.chosen, words.text)
                    if (refusal.length > 0) {
                        Toasts.show(refusal, 4000, true)
                        return
                    }
                    Overlays.closeFrom(root, { style: root.chosen, keywords: words.text.trim() })
                }
            }
        }
    }
}
