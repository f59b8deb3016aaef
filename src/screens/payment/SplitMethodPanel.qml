import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// "Paid ✓", or the method cards with the cash panel or the method card.
Column {
    id: root
    property QtObject state: null
    property bool sideBySide: true
    readonly property var okColors: (Theme.dark, Theme.statusColors("paid"))
    readonly property var shortColors: (Theme.dark, Theme.statusColors("cancelled"))
    spacing: 12

    PosText {
        objectName: "paidCheck"
        visible: root.state && root.state.paid && root.sideBySide
        text: L10n.text("splitBillPaidCheck", L10n.revision)
        font.pixelSize: 30
        font.weight: Font.ExtraBold
        color: root.okColors.fg
    }

    Column {
        visible: root.state && !root.state.paid
        width: parent.width
        spacing: 10
        PosText { text: L10n.text("payMethodLabel", L10n.revision); font.weight: Font.Bold }
        Flow {
            width: parent.width
            spacing: 10
            Repeater {
                model: root.state ? root.state.methods : []
                PayMethodTile {
                    required property var modelData
                    objectName: "splitMethod_" + modelData.id
                    width: root.width / 2 - 10
                    icon: modelData.icon
                    label: modelData.label
                    subtitle: modelData.subtitle
                    selected: modelData.selected
                    dimmed: !modelData.enabled
                    onTapped: root.state.selectMethod(modelData.id)
                }
            }
        }
        // Cash panel.
        Column {
            visible: root.state && root.state.method === "cash"
            width: parent.width
            spacing: 8
            PosText { text: L10n.text("payCashTendered", L10n.revision); font.weight: Font.Bold }
            Flow {
                width: parent.width
                spacing: 8
                PayChip { text: L10n.text("payExact", L10n.revision); onTapped: root.state.setExact() }
                Repeater {
                    model: [5, 10, 20, 50]
                    PayChip { required property int modelData; text: "+" + modelData; onTapped: root.state.quickAdd(modelData) }
                }
                PayChip { text: L10n.text("commonClear", L10n.revision); onTapped: root.state.clearTendered() }
            }
            MoneyField {
                objectName: "splitTendered"
                width: parent.width
                hint: root.state ? root.state.tenderedHint : "0.00"
                text: root.state ? root.state.tenderedText : ""
                note: root.state ? root.state.tenderedNote : ""
                onEdited: function(t) { root.state.tenderedText = t }
            }
            Rectangle {
                width: parent.width
                height: 44
                radius: 12
                readonly property bool ok: root.state && root.state.cashOk
                color: ok ? root.okColors.bg : root.shortColors.bg
                PosText { x: 12; anchors.verticalCenter: parent.verticalCenter; text: L10n.text("payChangeDue", L10n.revision); font.weight: Font.Bold; color: parent.ok ? root.okColors.fg : root.shortColors.fg }
                PosText { objectName: "splitChange"; anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter; text: root.state ? root.state.changeText : ""; font.weight: Font.ExtraBold; color: parent.ok ? root.okColors.fg : root.shortColors.fg }
            }
        }
        // Any other method.
        Rectangle {
            visible: root.state && root.state.method !== "cash"
            width: parent.width
            radius: 14
            color: Theme.surface
            border.color: Theme.border
            implicitHeight: detail.implicitHeight + 28
            Column {
                id: detail
                x: 14
                y: 14
                width: parent.width - 28
                spacing: 6
                PosIcon { width: 26; height: 26; name: root.state && root.state.detailQr ? "qr_code" : "check"; color: Theme.primary }
                PosText { text: root.state ? root.state.detailLabel : ""; font.weight: Font.Bold }
                PosText { text: root.state ? root.state.detailAmount : ""; font.pixelSize: 24; font.weight: Font.ExtraBold; color: Theme.primaryInk }
                PosText { width: parent.width; text: root.state ? root.state.detailHelp : ""; color: Theme.inkMuted; wrapMode: Text.Wrap }
            }
        }
    }
}
