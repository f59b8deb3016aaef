import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// Cash tendered: Exact, quick adds, Clear, the received field and the change.
Rectangle {
    id: root
    property QtObject state: null
    readonly property var okColors: (Theme.dark, Theme.statusColors("paid"))
    readonly property var shortColors: (Theme.dark, Theme.statusColors("cancelled"))
    radius: 16
    color: Theme.surface
    border.color: Theme.border
    implicitHeight: column.implicitHeight + 32
    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 12
        PosText { text: L10n.text("payCashTendered", L10n.revision); font.weight: Font.Bold }
        Flow {
            width: parent.width
            spacing: 8
            PayChip { objectName: "exact"; text: L10n.text("payExact", L10n.revision); onTapped: root.state.setExact() }
            Repeater {
                model: root.state ? root.state.quickAdds : []
                PayChip {
                    required property string modelData
                    required property int index
                    objectName: "quickAdd_" + index
                    text: modelData
                    onTapped: root.state.quickAdd(index)
                }
            }
            PayChip { objectName: "clearTender"; text: L10n.text("commonClear", L10n.revision); onTapped: root.state.clearTendered() }
        }
        PosText { text: L10n.text("payReceived", L10n.revision); font.pixelSize: 12; color: Theme.inkMuted }
        MoneyField {
            objectName: "received"
            width: parent.width
            boxHeight: 60
            fontSize: 26
            horizontalAlignment: TextInput.AlignHCenter
            text: root.state ? root.state.tenderedText : ""
            note: root.state ? root.state.tenderedNote : ""
            onEdited: function(t) { root.state.tenderedText = t }
        }
        Rectangle {
            objectName: "changeBox"
            width: parent.width
            height: 56
            radius: 12
            readonly property bool ok: root.state && root.state.cashOk
            color: ok ? root.okColors.bg : root.shortColors.bg
            Row {
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                PosIcon { width: 20; height: 20; name: parent.parent.ok ? "payments" : "warning"; color: parent.parent.ok ? root.okColors.fg : root.shortColors.fg; anchors.verticalCenter: parent.verticalCenter }
                PosText {
                    text: parent.parent.ok ? L10n.text("payChangeDue", L10n.revision) : L10n.text("payShort", L10n.revision)
                    font.weight: Font.Bold
                    color: parent.parent.ok ? root.okColors.fg : root.shortColors.fg
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            PosText {
                objectName: "changeText"
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                text: root.state ? root.state.changeText : ""
                font.pixelSize: 20
                font.weight: Font.ExtraBold
                color: parent.ok ? root.okColors.fg : root.shortColors.fg
            }
        }
        PosText {
            visible: root.state && !root.state.cashOk
            width: parent.width
            text: L10n.text("payShortHelp", L10n.revision)
            color: Theme.inkFor("#DC2626", Theme.dark)
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
    }
}
