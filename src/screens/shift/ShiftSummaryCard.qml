import QtQuick
import Kovra.Kit
import "qrc:/widgets"
import "../register/catalog"

// Sales of the shift, totals by payment method and the cash drawer.
Rectangle {
    id: root
    required property var dialog
    height: column.implicitHeight + 32
    radius: 16
    color: Theme.surfaceMuted
    border.color: Theme.border

    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 6

        ShiftSummaryCardHeading { text: L10n.text("shiftSalesSection", L10n.revision) }
        PosText {
            objectName: "shiftOrdersTotal"
            text: root.dialog ? root.dialog.ordersTotalText : ""
            font.pixelSize: 28
            font.weight: 900
        }
        PosText {
            objectName: "shiftPaidOrders"
            width: parent.width
            text: root.dialog ? root.dialog.paidOrdersLine : ""
            color: Theme.inkMuted
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 6 }
        ShiftSummaryCardHeading { text: L10n.text("shiftByMethodSection", L10n.revision) }
        PosText {
            visible: !!root.dialog && root.dialog.methodRows.length === 0
            text: L10n.text("shiftNoPaidSales", L10n.revision)
            color: Theme.inkMuted
            font.pixelSize: 13
        }
        Repeater {
            model: root.dialog ? root.dialog.methodRows : []
            delegate: Item {
                required property var modelData
                objectName: "shiftMethod_" + modelData.key
                width: column.width
                height: 22
                PosText {
                    width: parent.width - total.implicitWidth - 12
                    text: modelData.label
                    font.pixelSize: 14
                    elide: Text.ElideRight
                }
                PosTabularText {
                    id: total
                    objectName: "shiftMethodTotal"
                    anchors.right: parent.right
                    text: modelData.total
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
            }
        }
        PosText {
            visible: text.length > 0
            text: root.dialog ? root.dialog.tipsLine : ""
            color: Theme.inkMuted
            font.pixelSize: 13
        }
        Rectangle { width: parent.width; height: 1; color: Theme.border }
        ShiftSummaryCardHeading { text: L10n.text("shiftCashDrawerSection", L10n.revision) }
        Repeater {
            model: root.dialog ? root.dialog.moneyRows : []
            delegate: Item {
                required property var modelData
                readonly property bool strong: modelData.look === "emphasised"
                objectName: "shiftRow_" + modelData.key
                width: column.width
                // A long label (a translation, the booked-otherwise line) wraps under itself.
                height: Math.max(strong ? 28 : 22, label.implicitHeight + 4)
                PosText {
                    id: label
                    width: parent.width - amount.implicitWidth - 12
                    anchors.verticalCenter: parent.verticalCenter
                    wrapMode: Text.WordWrap
                    text: modelData.label
                    font.pixelSize: parent.strong ? 16 : 14
                    font.weight: parent.strong ? 800 : 500
                    color: modelData.look === "muted" ? Theme.inkFaint : Theme.ink
                }
                PosTabularText {
                    id: amount
                    objectName: "shiftRowAmount"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData.amount
                    font.pixelSize: parent.strong ? 17 : 14
                    font.weight: parent.strong ? 900 : 600
                    color: parent.strong ? Theme.inkFor("#047857", Theme.dark) : Theme.ink
                }
            }
        }
        Rectangle {
            objectName: "shiftVarianceBanner"
            readonly property string kind: root.dialog ? root.dialog.varianceState : ""
            readonly property var tone: kind === "over" ? Theme.statusColors("paid")
                                      : kind === "short" ? Theme.statusColors("cancelled") : null
            readonly property color ink: tone ? tone.fg : Theme.ink
            // Shown while the count is no amount too (neutral), so the field below stays put.
            width: parent.width
            height: 44
            radius: 12
            color: tone ? tone.bg : Theme.surface
            border.color: Theme.alpha(ink, 0.2)
            PosText {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.text("shiftVariance", L10n.revision)
                font.weight: Font.Bold
                color: parent.ink
            }
            PosText {
                objectName: "shiftVarianceText"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: root.dialog ? root.dialog.varianceText : ""
                font.weight: 800
                color: parent.ink
            }
        }
    }
}
