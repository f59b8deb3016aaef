import QtQuick
import Kovra.Kit
import Kovra.Printing

// Print an order's receipt by scanning the barcode on its slip or typing its
// number. Opens with "ORD-" typed in; answers the trimmed text, never "" or
// the untouched "ORD-".
PosDialogShell {
    id: root
    objectName: "scanToPrintDialog"

    title: "Scan to print"
    subtitle: "Scan a barcode or enter the order number, then print."
    icon: "scanner"
    maxWidth: 440
    accent: Theme.primary
    closeAction: function() { Overlays.dismissFrom(root) }

    PosScanToPrintDialogState { id: dialogState }

    function submit() {
        if (dialogState.canSubmit)
            Overlays.closeFrom(root, dialogState.submitValue())
    }

    Column {
        width: parent.width
        spacing: 6

        Item {
            width: parent.width
            height: 64
            PosBox {
                id: outline
                y: 8
                width: parent.width
                height: 56
                radius: 12
                color: "transparent"
                borderWidth: field.activeFocus ? 2 : 1
                borderColor: field.activeFocus ? Theme.primary : Theme.alpha(Theme.ink, 0.28)
            }
            // The label sits on the outline, on the dialog's own colour.
            Rectangle {
                x: 12
                y: 1
                width: fieldLabel.implicitWidth + 8
                height: 15
                color: Theme.surface
                PosText {
                    id: fieldLabel
                    anchors.centerIn: parent
                    text: "Order number"
                    font.pixelSize: 12
                    font.weight: 600
                    color: field.activeFocus ? Theme.primary : Theme.inkMuted
                }
            }
            PosIcon {
                x: 14
                anchors.verticalCenter: outline.verticalCenter
                width: 22
                height: 22
                name: "receipt"
                color: Theme.inkMuted
            }
            TextInput {
                id: field
                objectName: "scanToPrintField"
                x: 48
                width: parent.width - 62
                anchors.verticalCenter: outline.verticalCenter
                text: dialogState.text
                font.family: Theme.fontFamily
                font.pixelSize: 17
                font.weight: 700
                color: Theme.ink
                selectByMouse: true
                focus: true
                clip: true
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                EnterKey.type: Qt.EnterKeyDone
                onTextEdited: dialogState.text = text
                onAccepted: root.submit()
                // Focused once it lies in the window, so a scanner types here at once.
                Component.onCompleted: Qt.callLater(function() {
                    if (!field)
                        return
                    field.forceActiveFocus()
                    field.cursorPosition = field.text.length
                })

                PosText {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: field.text.length === 0
                    text: "ORD-20260730110050"
                    font.pixelSize: 17
                    color: Theme.inkFaint
                }
            }
        }
        PosText {
            objectName: "scanToPrintNote"
            x: 14
            width: parent.width - 14
            text: "USB scanners type into this field automatically."
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Theme.inkMuted
        }
    }

    footer: PosDialogActionFooter {
        cancelLabel: L10n.text("commonCancel", L10n.revision)
        confirmLabel: L10n.text("commonPrint", L10n.revision)
        onCancelled: Overlays.dismissFrom(root)
        onConfirmed: root.submit()
    }
}
