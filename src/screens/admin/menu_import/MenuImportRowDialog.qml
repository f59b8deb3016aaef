import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// "Review menu item": the row's 16 values as single-line fields; answers them edited.
Rectangle {
    id: root
    objectName: "menuImportRowDialog"
    property var row: ({})
    readonly property var keys: ["category_name", "item_name", "price", "item_type", "is_available",
        "item_description", "variant_name", "variant_price", "modifier_name", "modifier_type",
        "modifier_is_required", "modifier_min_selections", "modifier_max_selections", "option_name",
        "option_price_adjustment", "image_url"]
    property var edited: ({})
    implicitWidth: 500
    implicitHeight: Math.min(640, content.implicitHeight + 120)
    radius: 20
    color: Theme.surface

    PosText { id: heading; x: 20; y: 18; text: "Review menu item"; font.pixelSize: 18; font.bold: true }
    Flickable {
        anchors.top: heading.bottom
        anchors.topMargin: 12
        anchors.bottom: footer.top
        anchors.bottomMargin: 8
        width: parent.width
        contentHeight: content.implicitHeight
        clip: true
        Column {
            id: content
            x: 20
            width: parent.width - 40
            spacing: 8
            Repeater {
                model: root.keys
                delegate: TextField {
                    required property string modelData
                    objectName: "rowField_" + modelData
                    width: content.width
                    placeholderText: modelData.replace(/_/g, " ")
                    text: root.row[modelData] !== undefined ? String(root.row[modelData]) : ""
                    onTextChanged: root.edited[modelData] = text
                }
            }
        }
    }
    Row {
        id: footer
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        spacing: 8
        Button { objectName: "rowDialogCancel"; text: "Cancel"; flat: true; onClicked: Overlays.dismissFrom(root) }
        Button {
            objectName: "rowDialogSave"
            text: "Save changes"
            highlighted: true
            onClicked: {
                var answer = {}
                for (var i = 0; i < root.keys.length; ++i) {
                    var key = root.keys[i]
                    answer[key] = root.edited[key] !== undefined ? root.edited[key]
                                 : (root.row[key] !== undefined ? String(root.row[key]) : "")
                }
                Overlays.closeFrom(root, answer)
            }
        }
    }
}
