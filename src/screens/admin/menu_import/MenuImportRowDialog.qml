import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// "Review menu item": the row's 16 values as labelled single-line fields; answers them edited.
Item {
    id: root
    objectName: "menuImportRowDialog"
    property var row: ({})
    readonly property var keys: ["category_name", "item_name", "price", "item_type", "is_available",
        "item_description", "variant_name", "variant_price", "modifier_name", "modifier_type",
        "modifier_is_required", "modifier_min_selections", "modifier_max_selections", "option_name",
        "option_price_adjustment", "image_url"]
    property var edited: ({})

    PosDialogShell {
        anchors.fill: parent
        maxWidth: 500
        icon: "edit"
        title: "Review menu item"
        closeAction: function() { Overlays.dismissFrom(root) }

        Repeater {
            model: root.keys
            delegate: Column {
                required property string modelData
                required property int index
                width: parent ? parent.width : 0
                spacing: 4
                PosText { objectName: "rowLabel_" + modelData; text: modelData.replace(/_/g, " ")
                          font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
                TextField {
                    objectName: "rowField_" + modelData
                    width: parent.width
                    text: root.row[modelData] !== undefined && root.row[modelData] !== null ? String(root.row[modelData]) : ""
                    onTextChanged: root.edited[modelData] = text
                    // After the overlay has focused the dialog itself.
                    Component.onCompleted: if (index === 0) Qt.callLater(forceActiveFocus)
                }
            }
        }

        footer: PosDialogActionFooter {
            objectName: "rowDialogFooter"
            confirmLabel: "Save changes"
            cancelLabel: "Cancel"
            onCancelled: Overlays.dismissFrom(root)
            onConfirmed: {
                var answer = {}
                for (var i = 0; i < root.keys.length; ++i) {
                    var key = root.keys[i]
                    answer[key] = root.edited[key] !== undefined ? root.edited[key]
                                 : (root.row[key] !== undefined && root.row[key] !== null ? String(root.row[key]) : "")
                }
                Overlays.closeFrom(root, answer)
            }
        }
    }
}
