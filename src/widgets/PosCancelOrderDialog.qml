import QtQuick
import QtQuick.Controls
import Kovra.Kit

// Order cancellation with an optional reason and note (Dialogs.cancelOrder).
// Its state lives in C++ (PosCancelOrderDialogState) for as long as it is open.
PosDialogShell {
    id: root

    property QtObject state: null

    maxWidth: 420
    title: L10n.text("ordersCancelTitle", L10n.revision)
    subtitle: L10n.text("confirmDestructiveSubtitle", L10n.revision)
    icon: "warning"
    accent: "#B91C1C"

    PosText {
        width: parent.width
        text: root.state ? root.state.message : ""
        font.pixelSize: 15
        font.weight: 500
        lineHeight: 1.45
        wrapMode: Text.Wrap
        color: Theme.ink
    }
    Item { width: 1; height: 14 }
    PosText {
        width: parent.width
        text: root.state ? root.state.reasonHeading : ""
        font.pixelSize: 12
        font.weight: 700
        color: Theme.inkMuted
    }
    Item { width: 1; height: 8 }
    Flow {
        width: parent.width
        spacing: 8
        Repeater {
            model: root.state ? root.state.reasonCodes : []
            PosChoiceChip {
                required property int index
                required property string modelData
                objectName: "reason_" + modelData
                text: root.state.reasonLabels[index]
                selected: root.state.reason === modelData
                accent: "#B91C1C"
                onTapped: root.state.toggleReason(modelData)
            }
        }
    }
    Item { width: 1; height: 12 }
    Item {
        width: parent.width
        height: noteArea.height + counter.height + 4

        PosBox {
            anchors.fill: noteArea
            radius: 12
            color: "transparent"
            borderWidth: noteArea.activeFocus ? 2 : 1
            borderColor: noteArea.activeFocus ? Theme.primary : Theme.border
        }
        TextArea {
            id: noteArea
            objectName: "cancelNote"
            width: parent.width
            // Up to three visible lines.
            height: Math.min(implicitHeight, font.pixelSize * 1.4 * 3 + topPadding + bottomPadding)
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 14
            color: Theme.ink
            placeholderText: root.state ? root.state.notePlaceholder : ""
            placeholderTextColor: Theme.inkFaint
            leftPadding: 12
            rightPadding: 12
            topPadding: 10
            bottomPadding: 10
            background: null
            text: root.state ? root.state.note : ""
            onTextChanged: {
                if (!root.state)
                    return
                if (text.length > 500) {
                    text = text.substring(0, 500)
                    cursorPosition = text.length
                }
                root.state.note = text
            }
        }
        PosText {
            id: counter
            anchors.top: noteArea.bottom
            anchors.topMargin: 4
            anchors.right: parent.right
            anchors.rightMargin: 12
            text: noteArea.text.length + "/500"
            font.pixelSize: 12
            color: Theme.inkMuted
        }
    }

    footer: Column {
        width: parent ? parent.width : implicitWidth
        spacing: 8
        PosDialogButton {
            objectName: "cancelAndRefund"
            visible: root.state ? root.state.paid : false
            width: parent.width
            kind: "filled"
            fill: "#DC2626"
            text: L10n.text("ordersCancelAndRefund", L10n.revision)
            onClicked: Overlays.closeFrom(root, root.state.result("cancelAndRefund"))
        }
        PosDialogButton {
            objectName: "cancelOrder"
            width: parent.width
            kind: "tonal"
            fill: Theme.softBackground("#B91C1C", Theme.dark)
            textColor: Theme.dark ? Theme.softForeground("#B91C1C", Theme.dark) : "#B91C1C"
            text: L10n.text("ordersCancelConfirm", L10n.revision)
            onClicked: Overlays.closeFrom(root, root.state.result("cancel"))
        }
        PosDialogButton {
            objectName: "keepOrder"
            width: parent.width
            kind: "outlined"
            text: L10n.text("ordersCancelKeep", L10n.revision)
            onClicked: Overlays.dismissFrom(root)
        }
    }
}
