import QtQuick
import Kovra.Kit
import Kovra.Input
import "qrc:/widgets"

// Type or scan an order number to print its receipt. Opens with "ORD-"
// typed in; answers the trimmed text, never "" or "ORD-".
PosDialogShell {
    id: root
    objectName: "scanToPrintDialog"

    title: "Print a receipt"
    subtitle: "Scan or type the order number"
    icon: "print"
    maxWidth: 420
    closeAction: function() { Overlays.dismissFrom(root) }

    PosScanToPrintDialogState { id: dialogState }

    function submit() {
        if (dialogState.canSubmit)
            Overlays.closeFrom(root, dialogState.submitValue())
    }

    Item {
        width: parent.width
        height: 52
        PosBox {
            anchors.fill: parent
            radius: 12
            color: Theme.surfaceMuted
            borderWidth: field.activeFocus ? 1.5 : 1
            borderColor: field.activeFocus ? Theme.alpha(Theme.primary, 0.55) : Theme.border
        }
        TextInput {
            id: field
            objectName: "scanToPrintField"
            anchors.fill: parent
            anchors.leftMargin: 14
            anchors.rightMargin: 14
            verticalAlignment: TextInput.AlignVCenter
            text: dialogState.text
            font.family: Theme.fontFamily
            font.pixelSize: 17
            font.weight: 700
            color: Theme.ink
            selectByMouse: true
            focus: true
            onTextEdited: dialogState.text = text
            onAccepted: root.submit()
            Component.onCompleted: { forceActiveFocus(); cursorPosition = text.length }
        }
    }

    footer: PosDialogActionFooter {
        confirmLabel: "Print"
        onCancelled: Overlays.dismissFrom(root)
        onConfirmed: root.submit()
    }
}
