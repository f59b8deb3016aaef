import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// The opening form's fields, shared by the overlay and the dialog.
Column {
    id: root
    required property var form
    property alias amountField: amount
    spacing: 8

    function focusAmount() {
        amount.forceActiveFocus()
        amount.selectAll()
    }

    Rectangle {
        width: parent.width
        height: infoRow.implicitHeight + 20
        radius: 12
        color: Theme.softBackground(Theme.primary, Theme.dark)
        Row {
            id: infoRow
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 24
            spacing: 8
            PosIcon {
                name: "store"
                width: 18
                height: 18
                color: Theme.softForeground(Theme.primary, Theme.dark)
                anchors.verticalCenter: parent.verticalCenter
            }
            PosText {
                objectName: "shiftFloatFor"
                width: parent.width - 26
                text: root.form ? root.form.floatForText : ""
                color: Theme.softForeground(Theme.primary, Theme.dark)
                font.pixelSize: 13
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
        }
    }
    Item { width: 1; height: 4 }
    PosText {
        text: L10n.text("shiftOpeningFloat", L10n.revision)
        font.pixelSize: 13
        font.weight: Font.Bold
        color: Theme.inkMuted
    }
    TextField {
        id: amount
        objectName: "shiftAmount"
        width: parent.width
        text: root.form ? root.form.amountText : ""
        enabled: root.form ? !root.form.busy : false
        placeholderText: "0.00"
        font.pixelSize: 26
        font.weight: Font.Bold
        inputMethodHints: Qt.ImhFormattedNumbersOnly
        leftPadding: prefix.implicitWidth + 20
        onTextEdited: {
            if (!root.form)
                return
            root.form.amountText = text
            // A refused edit leaves the form's text as it was: show that again, still bound.
            if (text !== root.form.amountText)
                text = Qt.binding(function() { return root.form ? root.form.amountText : "" })
        }
        // The untouched "0" is replaced by what is typed, however the field got
        // the focus; the card may be gone by the time the call runs.
        onActiveFocusChanged: if (activeFocus && text === "0") Qt.callLater(function() { if (amount && amount.text === "0") amount.selectAll() })
        onAccepted: if (root.form) root.form.submit()
        PosText {
            id: prefix
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            text: root.form ? root.form.currency : ""
            font.pixelSize: 16
            font.weight: Font.Bold
            color: Theme.inkMuted
        }
    }
    PosFieldNote {
        objectName: "shiftAmountNote"
        width: parent.width
        text: root.form ? root.form.amountNote : ""
    }
    PosText {
        width: parent.width
        text: L10n.text("shiftOpeningFloatHelp", L10n.revision)
        font.pixelSize: 12
        color: Theme.inkFaint
        wrapMode: Text.Wrap
    }
    Item { width: 1; height: 4 }
    PosText {
        text: L10n.text("shiftNotes", L10n.revision)
        font.pixelSize: 13
        font.weight: Font.Bold
        color: Theme.inkMuted
    }
    ShiftNotesField {
        objectName: "shiftNotes"
        width: parent.width
        Component.onCompleted: text = root.form ? root.form.notesText : ""
        enabled: root.form ? !root.form.busy : false
        placeholderText: L10n.text("shiftOpenNotesHint", L10n.revision)
        enterSubmits: root.form ? root.form.notesEnterSubmits : false
        onEdited: (t) => { if (root.form) root.form.notesText = t }
        onSubmitted: if (root.form) root.form.submit()
    }
}
