import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// Creating or renaming an area; closes with {name} on Save.
AdminPanelFrame {
    id: root
    property string name: ""
    property bool editing: false

    // After the overlay has focused the panel itself.
    Component.onCompleted: Qt.callLater(function() { if (nameField) nameField.forceActiveFocus() })

    PosDialogShell {
        anchors.fill: parent
        fullScreen: true
        maxWidth: 420
        icon: "grid_view"
        title: root.editing ? L10n.text("adminEditArea", L10n.revision) : L10n.text("adminNewArea", L10n.revision)
        closeAction: function() { Overlays.dismissFrom(root) }

        Column {
            width: parent.width
            spacing: 4
            PosText { text: L10n.text("adminName", L10n.revision); font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
            TextField {
                id: nameField
                objectName: "nameField"
                width: parent.width
                text: root.name
                onTextEdited: root.name = text
            }
        }

        footer: PosDialogActionFooter {
            confirmLabel: L10n.text("commonSave", L10n.revision)
            onCancelled: Overlays.dismissFrom(root)
            onConfirmed: Overlays.closeFrom(root, { name: root.name })
        }
    }
}
