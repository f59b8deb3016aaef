import QtQuick

// "How did they pay?" for an order marked paid by hand (Dialogs.markPaidMethod).
PosDialogShell {
    id: root

    property QtObject state: null

    maxWidth: 420
    title: root.state ? root.state.title : ""
    subtitle: root.state ? root.state.subtitle : ""
    icon: "payments"
    accent: "#047857"

    Flow {
        width: parent.width
        spacing: 8
        Repeater {
            model: root.state ? root.state.methods : []
            PosChoiceChip {
                required property int index
                required property string modelData
                objectName: "method_" + modelData
                text: root.state.labels[index]
                selected: root.state.selected === modelData
                accent: "#047857"
                onTapped: root.state.select(modelData)
            }
        }
    }

    footer: Column {
        width: parent ? parent.width : implicitWidth
        spacing: 8
        PosDialogButton {
            objectName: "markPaid"
            width: parent.width
            kind: "filled"
            fill: "#059669"
            text: root.state ? root.state.confirmLabel : ""
            onClicked: Overlays.closeFrom(root, root.state.selected)
        }
        PosDialogButton {
            objectName: "markPaidCancel"
            width: parent.width
            kind: "outlined"
            text: L10n.text("commonCancel", L10n.revision)
            onClicked: Overlays.dismissFrom(root)
        }
    }
}
