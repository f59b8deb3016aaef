import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The payment log of an order. log: AdminOrderDetailState.paymentHistory.
Rectangle {
    id: root
    property var log: ({ rows: [], statusChanges: [] })
    property color accent: Theme.primary
    readonly property bool dark: Theme.dark
    readonly property color green: "#166534"
    readonly property color amber: "#92400E"

    // Light and dark colours of each row look.
    function look(kind) {
        switch (kind) {
        case "refund": return { bg: dark ? "#4C0519" : "#FEF2F2", border: dark ? "#9F1239" : "#FECACA",
                                tone: dark ? "#FAA2B0" : "#B91C1C", icon: "undo", iconColour: dark ? "#FAA2B0" : "#B91C1C",
                                chip: dark ? "#7F1D1D" : "#FEE2E2", chipText: dark ? "#FAA2B0" : "#B91C1C" }
        case "received": return { bg: dark ? "#052E16" : "#F0FDF4", border: dark ? "#166534" : "#BBF7D0",
                                  tone: dark ? "#6EE7B7" : "#166534", icon: "check_circle_outline", iconColour: root.accent,
                                  chip: dark ? "#14532D" : "#DCFCE7", chipText: dark ? "#6EE7B7" : "#166534" }
        case "failed": return { bg: dark ? "#4C0519" : "#FEF2F2", border: dark ? "#9F1239" : "#FECACA",
                                tone: dark ? "#FCA5A5" : "#B91C1C", icon: "error_outline", iconColour: "#DC2626",
                                chip: dark ? "#7F1D1D" : "#FEE2E2", chipText: dark ? "#FCA5A5" : "#991B1B" }
        case "held": return { bg: dark ? "#422006" : "#FFFBEB", border: dark ? "#B45309" : "#FDE68A",
                              tone: Theme.inkMuted, icon: "pause_circle_outline", iconColour: "#D97706",
                              chip: dark ? "#78350F" : "#FEF3C7", chipText: dark ? "#FDE68A" : "#92400E" }
        default: return { bg: dark ? "#1E293B" : "#F1F5F9", border: dark ? "#334155" : "#E2E8F0",
                          tone: Theme.inkMuted, icon: "schedule", iconColour: dark ? "#94A3B8" : "#64748B",
                          chip: Theme.surfaceMuted, chipText: dark ? "#94A3B8" : "#64748B" }
        }
    }

    width: parent ? parent.width : 400
    height: column.implicitHeight + 28
    radius: 14
    color: Theme.surface
    border.width: 1
    border.color: Theme.border

    Column {
        id: column
        x: 14
        y: 14
        width: parent.width - 28
        spacing: 10
        Column {
            width: parent.width
            PosText { text: L10n.text("adminPaymentHistory", L10n.revision); font.pixelSize: 15; font.weight: Font.ExtraBold }
            PosText { text: L10n.text("adminPaymentHistoryHelp", L10n.revision); font.pixelSize: 12; color: Theme.inkMuted }
        }
        Row {
            objectName: "balanceTiles"
            visible: !!root.log.showTiles
            width: parent.width
            spacing: 10
            Repeater {
                model: [
                    { label: L10n.text("adminTotalPaid", L10n.revision), value: root.log.totalPaid, paid: true },
                    { label: L10n.text("adminRemaining", L10n.revision), value: root.log.remaining, paid: root.log.remainingPaid }
                ]
                delegate: Rectangle {
                    required property var modelData
                    readonly property color ink: Theme.readableOn(modelData.paid ? root.green : root.amber, color)
                    width: (column.width - 10) / 2
                    height: 58
                    radius: 10
                    color: modelData.paid ? (root.dark ? "#052E16" : "#DCFCE7") : (root.dark ? "#422006" : "#FEF3C7")
                    Column {
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        PosText { text: modelData.label; font.pixelSize: 11; font.weight: Font.Bold; color: ink }
                        PosText { text: modelData.value || ""; font.pixelSize: 17; font.weight: Font.ExtraBold; color: ink }
                    }
                }
            }
        }
        PosText {
            visible: (root.log.statusChanges || []).length > 0
            text: L10n.text("adminPaymentStatusHistory", L10n.revision)
            font.pixelSize: 12
            font.weight: Font.Bold
            color: Theme.inkMuted
        }
        StatusChangeTimeline {
            objectName: "paymentTimeline"
            visible: rows.length > 0
            width: parent.width
            rows: root.log.statusChanges || []
            accent: Theme.inkFor("#0284C7", Theme.dark)
        }
        Column {
            width: parent.width
            spacing: 8
            Repeater {
                model: root.log.rows || []
                delegate: Rectangle {
                    id: entry
                    required property var modelData
                    required property int index
                    readonly property var tone: root.look(modelData.look)
                    objectName: "paymentRow_" + index
                    width: column.width
                    height: rowColumn.implicitHeight + 20
                    radius: 12
                    color: tone.bg
                    border.width: 1
                    border.color: tone.border
                    PosIcon { x: 10; y: 12; width: 20; height: 20; name: entry.tone.icon; color: entry.tone.iconColour }
                    Column {
                        id: rowColumn
                        x: 38
                        y: 10
                        width: parent.width - 48 - amount.implicitWidth - 8
                        spacing: 4
                        Flow {
                            width: parent.width
                            spacing: 6
                            AdminPaymentLogChip { label: entry.modelData.method }
                            AdminPaymentLogChip { label: entry.modelData.status; background: entry.tone.chip; foreground: entry.tone.chipText }
                            PosText { visible: text.length > 0; text: entry.modelData.time; font.pixelSize: 11; color: Theme.inkMuted; y: 3 }
                        }
                        PosText {
                            visible: text.length > 0
                            width: parent.width
                            text: entry.modelData.line
                            font.pixelSize: 12
                            font.weight: entry.modelData.look === "failed" ? Font.DemiBold : Font.Normal
                            color: entry.modelData.look === "failed" ? entry.tone.tone : Theme.inkMuted
                            wrapMode: Text.Wrap
                        }
                        PosText {
                            visible: text.length > 0
                            width: parent.width
                            text: entry.modelData.extra
                            font.pixelSize: 12
                            color: Theme.inkMuted
                            wrapMode: Text.Wrap
                        }
                    }
                    PosText {
                        id: amount
                        objectName: "paymentAmount"
                        anchors.right: parent.right
                        anchors.rightMargin: 12
                        y: 12
                        text: entry.modelData.amount
                        font.weight: Font.Black
                        color: entry.modelData.look === "refund" || entry.modelData.look === "received" || entry.modelData.look === "failed"
                               ? entry.tone.tone : Theme.inkMuted
                    }
                }
            }
        }
        PosText {
            objectName: "paymentClosing"
            visible: text.length > 0
            width: parent.width
            text: root.log.closing || ""
            color: Theme.inkMuted
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
    }
}
