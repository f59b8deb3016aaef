import QtQuick
import QtQuick.Layouts

// The usual cancel-and-confirm pair of a dialog footer: side by side with
// equal widths, or stacked (cancel above confirm) when the footer is narrow
// or the text is scaled up.
GridLayout {
    id: root

    property string confirmLabel: L10n.text("commonConfirm", L10n.revision)
    property string cancelLabel: L10n.text("commonCancel", L10n.revision)
    property bool destructive: false
    // While the confirmed action runs the confirm button spins and takes no taps.
    property bool confirmBusy: false
    property real textScale: 1.0

    signal cancelled()
    signal confirmed()

    readonly property bool stacked: Kit.footerStacked(width, textScale)

    width: parent ? parent.width : implicitWidth
    columns: stacked ? 1 : 2
    rowSpacing: 10
    columnSpacing: 10

    PosDialogButton {
        objectName: "footerCancel"
        // A notice with nothing to decline has no cancel.
        visible: root.cancelLabel.length > 0
        kind: "outlined"
        text: root.cancelLabel
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        onClicked: root.cancelled()
    }
    PosDialogButton {
        objectName: "footerConfirm"
        kind: "filled"
        text: root.confirmLabel
        fill: root.destructive ? "#DC2626" : Theme.primary
        textColor: "white"
        textWeight: 800
        Layout.fillWidth: true
        Layout.preferredWidth: 1
        busy: root.confirmBusy
        onClicked: root.confirmed()
    }
}
