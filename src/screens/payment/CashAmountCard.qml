import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// "AMOUNT DUE" with the grand total, and the tip line when there is a tip.
Rectangle {
    id: root
    property QtObject state: null
    radius: 16
    color: Theme.softBackground(Theme.payAccent, Theme.dark)
    implicitHeight: column.implicitHeight + 28
    Column {
        id: column
        x: 16
        y: 14
        width: parent.width - 32
        spacing: 4
        Rectangle {
            visible: root.state && root.state.labelPill.length > 0
            width: Math.min(parent.width, pill.implicitWidth + 20)
            height: 24
            radius: 12
            color: Theme.surface
            PosText { id: pill; anchors.centerIn: parent; width: Math.min(implicitWidth, parent.width - 20); text: root.state ? root.state.labelPill : ""; font.pixelSize: 12; elide: Text.ElideRight }
        }
        PosText { text: L10n.text("payAmountDue", L10n.revision); font.pixelSize: 12; font.weight: Font.Bold; color: Theme.softForeground(Theme.payAccent, Theme.dark) }
        PosText {
            objectName: "grandTotal"
            text: root.state ? root.state.grandTotalText : ""
            font.pixelSize: 34
            font.weight: Font.ExtraBold
            color: Theme.softForeground(Theme.payAccent, Theme.dark)
        }
        PosText {
            objectName: "amountWithTip"
            visible: text.length > 0
            text: root.state ? root.state.amountWithTipText : ""
            font.pixelSize: 13
            color: Theme.inkMuted
        }
    }
}
