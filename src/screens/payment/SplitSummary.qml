import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// Amount due, what was paid, the recorded payments and the amount to charge.
Column {
    id: root
    property QtObject state: null
    spacing: 14

    Rectangle {
        width: parent.width
        radius: 16
        color: Theme.softBackground(Theme.payAccent, Theme.dark)
        implicitHeight: due.implicitHeight + 28
        Column {
            id: due
            x: 16
            y: 14
            width: parent.width - 32
            spacing: 6
            PosText { text: L10n.text("payAmountDue", L10n.revision); font.pixelSize: 12; font.weight: Font.Bold; color: Theme.softForeground(Theme.payAccent, Theme.dark) }
            PosText { objectName: "splitRemaining"; text: root.state ? root.state.remainingText : ""; font.pixelSize: 34; font.weight: Font.ExtraBold; color: Theme.softForeground(Theme.payAccent, Theme.dark) }
            Flow {
                visible: root.state && root.state.showPills
                width: parent.width
                spacing: 6
                Repeater {
                    model: root.state ? [root.state.paidSoFarText, root.state.orderTotalText] : []
                    Rectangle {
                        required property string modelData
                        width: pillText.implicitWidth + 18
                        height: 24
                        radius: 12
                        color: Theme.surface
                        PosText { id: pillText; anchors.centerIn: parent; text: parent.modelData; font.pixelSize: 12 }
                    }
                }
            }
        }
    }

    // The bill moved while the sheet was open: said before anything is taken.
    Rectangle {
        objectName: "splitDueNotice"
        readonly property var pending: (Theme.dark, Theme.statusColors("pending"))
        visible: root.state && root.state.dueNotice.length > 0
        width: parent.width
        radius: 12
        color: pending.bg
        implicitHeight: visible ? noticeRow.implicitHeight + 20 : 0
        Row {
            id: noticeRow
            x: 12
            y: 10
            width: parent.width - 24
            spacing: 8
            PosIcon { width: 20; height: 20; name: "warning"; color: noticeRow.parent.pending.fg }
            PosText {
                width: parent.width - 28
                text: root.state ? root.state.dueNotice : ""
                color: noticeRow.parent.pending.fg
                wrapMode: Text.Wrap
            }
        }
    }

    Column {
        visible: root.state && root.state.payments.length > 0
        width: parent.width
        spacing: 8
        PosText { text: L10n.text("splitBillPayments", L10n.revision); font.weight: Font.Bold }
        ListView {
            width: parent.width
            height: Math.min(140, contentHeight)
            clip: true
            spacing: 8
            model: root.state ? root.state.payments : []
            delegate: Item {
                required property var modelData
                width: ListView.view.width
                height: 30
                Rectangle {
                    id: tag
                    width: tagText.implicitWidth + 16
                    height: 24
                    radius: 8
                    anchors.verticalCenter: parent.verticalCenter
                    color: Theme.surfaceMuted
                    PosText { id: tagText; anchors.centerIn: parent; text: modelData.method; font.pixelSize: 12; font.weight: Font.Bold }
                }
                PosText {
                    anchors.left: tag.right
                    anchors.leftMargin: 8
                    anchors.right: amount.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.note
                    color: Theme.inkMuted
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                PosText { id: amount; anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter; text: modelData.amount; font.weight: Font.Bold }
            }
        }
    }

    Column {
        visible: root.state && !root.state.paid
        width: parent.width
        spacing: 8
        PosText { text: L10n.text("splitBillAmount", L10n.revision); font.weight: Font.Bold }
        MoneyField {
            objectName: "splitAmount"
            width: parent.width
            text: root.state ? root.state.amountText : ""
            note: root.state ? root.state.amountNote : ""
            onEdited: function(t) { root.state.amountText = t }
        }
        Flow {
            width: parent.width
            spacing: 8
            PayChip { objectName: "chipFull"; text: L10n.text("splitBillFillRemaining", L10n.revision); selected: root.state && root.state.selectedChip === "full"; onTapped: root.state.fillRemaining() }
            PayChip { objectName: "chipHalf"; text: L10n.text("splitBillQuickHalf", L10n.revision); selected: root.state && root.state.selectedChip === "half"; onTapped: root.state.fillHalf() }
            PayChip { objectName: "chipThird"; text: L10n.text("splitBillQuickThird", L10n.revision); selected: root.state && root.state.selectedChip === "third"; onTapped: root.state.fillThird() }
        }
        Column {
            visible: root.state && root.state.partial
            width: parent.width
            spacing: 6
            PosText { text: L10n.text("splitBillNoteOptional", L10n.revision); font.pixelSize: 12; color: Theme.inkMuted }
            Rectangle {
                width: parent.width
                height: 44
                radius: 12
                color: Theme.surfaceMuted
                border.color: Theme.border
                TextInput {
                    objectName: "splitNote"
                    x: 12
                    width: parent.width - 24
                    anchors.verticalCenter: parent.verticalCenter
                    font.family: Theme.fontFamily
                    font.pixelSize: 14
                    color: Theme.ink
                    maximumLength: 80
                    clip: true
                    text: root.state ? root.state.noteText : ""
                    onTextEdited: root.state.noteText = text
                    PosText { visible: parent.text.length === 0; text: L10n.text("splitBillNoteHint", L10n.revision); color: Theme.inkFaint }
                }
            }
        }
    }
}
