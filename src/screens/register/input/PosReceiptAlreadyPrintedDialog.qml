import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// Says that a scanned order's receipt was printed before; prints nothing.
PosDialogShell {
    id: root
    objectName: "receiptAlreadyPrintedDialog"

    property string message: ""

    title: "Receipt already printed"
    icon: "info_outline"
    accent: "#D97706"
    maxWidth: 420
    closeAction: function() { Overlays.closeFrom(root, true) }

    PosText {
        width: parent.width
        text: root.message
        textFormat: Text.PlainText
        font.pixelSize: 15
        font.weight: 500
        lineHeight: 1.45
        wrapMode: Text.Wrap
        color: Theme.ink
    }

    footer: PosDialogButton {
        objectName: "alreadyPrintedClose"
        width: parent ? parent.width : implicitWidth
        kind: "filled"
        fill: "#D97706"
        text: "Close"
        onClicked: Overlays.closeFrom(root, true)
    }
}
