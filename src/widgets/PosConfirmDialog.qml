import QtQuick

// The standard yes/no question (Dialogs.confirm). Answers true on confirm
// and false on cancel or close; the barrier answers nothing, read as false.
PosDialogShell {
    id: root

    property string message: ""
    property string confirmLabel: L10n.text("commonConfirm", L10n.revision)
    property string cancelLabel: L10n.text("commonCancel", L10n.revision)
    property bool destructive: false

    maxWidth: 420
    subtitle: destructive ? L10n.text("confirmDestructiveSubtitle", L10n.revision) : ""
    icon: destructive ? "warning" : "help_outline"
    accent: destructive ? "#B91C1C" : Theme.primary
    // A destructive question keeps its red header in the dark theme too, where
    // the accent tone would turn it the blue of every other dialog.
    tone: destructive && Theme.dark ? "danger" : "accent"
    closeAction: function() { Overlays.closeFrom(root, false) }

    PosText {
        width: parent.width
        text: root.message
        font.pixelSize: 15
        font.weight: 500
        lineHeight: 1.45
        wrapMode: Text.Wrap
        color: Theme.ink
    }

    footer: PosDialogActionFooter {
        confirmLabel: root.confirmLabel
        cancelLabel: root.cancelLabel
        destructive: root.destructive
        onCancelled: Overlays.closeFrom(root, false)
        onConfirmed: Overlays.closeFrom(root, true)
    }
}
