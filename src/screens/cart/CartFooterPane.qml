import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Ticket
import "qrc:/widgets"

// Totals, the amount to pay, quick-pay pills and the Hold / Pay row.
Item {
    id: root
    property QtObject controller: null
    property QtObject quickPaySettings: null
    property color accent: Theme.primary
    property bool handheld: false
    property bool hasQuickPay: false
    property bool hasPark: false
    property bool hasDiscount: false
    property bool discountApplied: false
    property string primaryActionLabel: ""
    property string primaryActionIcon: ""
    property color primaryActionColor: "transparent"
    readonly property alias footerState: footerState
    readonly property bool desktop: Theme.desktop(Window.width, Window.height)
    // A short panel folds the totals behind "Totals", as a phone does, so the
    // ticket keeps room for an opened line and its note.
    property bool foldTotals: false
    readonly property bool totalsFolded: root.handheld || root.foldTotals
    // A short window (under 720 px) tightens what no rule fixes: margins, gaps,
    // the due box and the pills; Hold and Pay keep their 52 px.
    property bool shortWindow: false
    readonly property real padding: shortWindow ? 8 : 12
    readonly property real gap: shortWindow ? 6 : 8
    readonly property real dueHeight: handheld ? 56 : (shortWindow ? 40 : 48)
    readonly property real pillHeight: shortWindow ? 40 : 52
    // The footer's height with its totals unfolded, whether or not they are
    // (totals rows of 20, 4 more before a gap, 4 between; chip rows of 36).
    readonly property real unfoldedHeight: {
        const rows = footerState.totalsRows
        let totals = 4 * Math.max(0, rows.length - 1)
        for (let i = 0; i < rows.length; ++i)
            totals += 20 + (rows[i].gap ? 4 : 0)
        return 2 * padding + (root.hasDiscount ? 36 + gap : 0) + totals + gap + dueHeight + gap
               + (footerState.showQuickPayRow ? pillHeight + gap : 0) + 52
    }

    signal pay()
    signal quickPay(string method)
    signal park()
    signal discount()

    implicitHeight: column.implicitHeight + 2 * padding

    CartFooterPaneState {
        id: footerState
        controller: root.controller
        quickPaySettings: root.quickPaySettings
        hasQuickPay: root.hasQuickPay
        hasPark: root.hasPark
        primaryActionLabel: root.primaryActionLabel
        onPayRequested: root.pay()
        onQuickPayRequested: function(method) { root.quickPay(method) }
        onParkRequested: root.park()
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
        Rectangle { width: parent.width; height: 1; color: Theme.border }
    }

    Column {
        id: column
        x: 12
        y: root.padding
        width: parent.width - 24
        spacing: root.gap

        // Handheld or folded: Totals button and discount.
        Item {
            visible: root.totalsFolded
            width: parent.width
            height: root.shortWindow ? 36 : 40
            CartFooterChipButton {
                objectName: "totalsButton"
                icon: "receipt"
                text: L10n.posText("cartTotalsDetails", "Totals", L10n.revision)
                onClicked: totalsDialog.open()
            }
            CartFooterChipButton {
                objectName: "discountButtonHandheld"
                visible: root.hasDiscount
                anchors.right: parent.right
                icon: "percent"
                text: L10n.text("discountLabel", L10n.revision)
                tinted: root.discountApplied
                onClicked: root.discount()
            }
        }
        CartFooterChipButton {
            objectName: "discountButton"
            visible: !root.totalsFolded && root.hasDiscount
            icon: "percent"
            text: L10n.text("discountLabel", L10n.revision)
            tinted: root.discountApplied
            onClicked: root.discount()
        }

        CartTotalsRows {
            objectName: "totalsRows"
            visible: !root.totalsFolded
            width: parent.width
            rows: footerState.totalsRows
        }
        Item {
            visible: root.handheld
            width: parent.width
            height: 22
            PosText { text: footerState.subtotalBoxLabel; color: Theme.inkMuted }
            PosText { anchors.right: parent.right; text: footerState.subtotalBoxValue }
        }

        Rectangle {
            objectName: "dueBox"
            width: parent.width
            height: root.dueHeight
            radius: 12
            color: Theme.softBackground(root.accent, Theme.dark)
            PosText {
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                text: footerState.dueLabel
                font.weight: Font.Bold
                color: Theme.softForeground(root.accent, Theme.dark)
            }
            PosText {
                objectName: "dueText"
                anchors.right: parent.right
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: footerState.dueText
                font.pixelSize: root.handheld ? 24 : 20
                font.weight: Font.ExtraBold
                color: Theme.softForeground(root.accent, Theme.dark)
            }
        }

        // Desktop quick-pay pills.
        Row {
            visible: !root.handheld && footerState.showQuickPayRow
            width: parent.width
            spacing: 6
            Repeater {
                model: footerState.quickPayPills
                Rectangle {
                    id: pill
                    required property var modelData
                    objectName: "pill_" + modelData.key
                    readonly property int count: footerState.quickPayPills.length
                    width: (parent.width - 6 * (count - 1)) / Math.max(1, count)
                    height: root.pillHeight
                    radius: 12
                    opacity: footerState.payEnabled ? 1 : 0.45
                    color: modelData.highlighted ? (Theme.dark ? "#4A2A12" : "#FFEDD5") : Theme.surfaceMuted
                    border.color: modelData.highlighted ? "#F97316" : Theme.border
                    border.width: modelData.highlighted ? 2 : 1
                    Column {
                        anchors.centerIn: parent
                        spacing: 2
                        PosIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 18; height: 18; name: pill.modelData.icon; color: pill.modelData.highlighted ? (Theme.dark ? "#FDBA74" : "#C2410C") : Theme.inkMuted }
                        PosText { anchors.horizontalCenter: parent.horizontalCenter; text: pill.modelData.label; font.pixelSize: 12; font.weight: Font.DemiBold; color: pill.modelData.highlighted ? (Theme.dark ? "#FDBA74" : "#C2410C") : Theme.inkMuted }
                    }
                    MouseArea {
                        anchors.fill: parent
                        enabled: footerState.payEnabled
                        onClicked: footerState.chooseQuickPay(pill.modelData.key)
                    }
                }
            }
        }

        // Action row.
        Item {
            id: actionRow
            width: parent.width
            height: 52
            readonly property bool narrow: footerState.narrowRow(width)
            readonly property bool hints: footerState.shortcutHints(root.desktop, width)
            readonly property bool handheldQuick: root.handheld && root.hasQuickPay && root.primaryActionLabel.length === 0

            Row {
                visible: actionRow.handheldQuick
                anchors.fill: parent
                spacing: 6
                PosIconButton {
                    visible: root.hasPark
                    width: 44
                    height: 52
                    radius: 12
                    icon: "pause"
                    tooltip: L10n.text("cartHold", L10n.revision)
                    background: footerState.holdEnabled ? (Theme.dark ? "#3B2412" : "#FFEDD5") : Theme.surfaceMuted
                    color: footerState.holdEnabled ? (Theme.dark ? "#FDBA74" : "#C2410C") : Theme.inkFaint
                    enabled: footerState.holdEnabled
                    onClicked: footerState.pressHold()
                }
                Repeater {
                    model: footerState.handheldButtons
                    Rectangle {
                        id: quick
                        required property var modelData
                        objectName: "quick_" + modelData.key
                        readonly property int count: footerState.handheldButtons.length
                        width: (actionRow.width - (root.hasPark ? 50 : 0) - 6 * (count - 1)) / Math.max(1, count)
                        height: 52
                        radius: 12
                        color: footerState.payEnabled ? Theme.fillFor(modelData.color) : Theme.inkFaint
                        Row {
                            anchors.centerIn: parent
                            spacing: 6
                            PosIcon { width: actionRow.narrow ? 16 : 20; height: width; name: quick.modelData.icon; color: "white"; anchors.verticalCenter: parent.verticalCenter }
                            PosText { text: quick.modelData.label; color: "white"; font.weight: Font.Bold; anchors.verticalCenter: parent.verticalCenter }
                        }
                        MouseArea {
                            anchors.fill: parent
                            enabled: footerState.payEnabled
                            onClicked: footerState.pressQuickPay(quick.modelData.key)
                        }
                    }
                }
            }

            Row {
                visible: !actionRow.handheldQuick
                anchors.fill: parent
                spacing: actionRow.narrow ? 6 : 8
                readonly property real share: root.hasPark ? (actionRow.narrow ? 2 : 3) : 1
                CartHoldButton {
                    id: hold
                    visible: root.hasPark
                    width: (actionRow.width - parent.spacing) / parent.share
                    enabledState: footerState.holdEnabled
                    hints: actionRow.hints
                    onClicked: footerState.pressHold()
                }
                PosPrimaryButton {
                    objectName: "payButton"
                    width: root.hasPark ? actionRow.width - hold.width - parent.spacing : actionRow.width
                    height: 52
                    text: footerState.payLabel
                    icon: root.primaryActionIcon.length > 0 ? root.primaryActionIcon : "payments"
                    color: root.primaryActionColor.a > 0 ? root.primaryActionColor : "#16A34A"
                    busy: footerState.submitting
                    shadow: true
                    expand: true
                    badge: actionRow.hints && root.primaryActionLabel.length === 0 ? "F3" : ""
                    action: footerState.payEnabled ? function() { footerState.pressPay() } : null
                }
            }
        }
    }

    Dialog {
        id: totalsDialog
        objectName: "totalsDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        Overlay.modal: PosModalDim {}
        width: Math.min(400, (parent ? parent.width : 400) - 32)
        header: PosText {
            padding: 20
            text: L10n.posText("cartTotals", "Order totals", L10n.revision)
            font.pixelSize: 18
            font.weight: Font.ExtraBold
        }
        Flickable {
            width: parent.width
            implicitHeight: Math.min(totalsList.implicitHeight, 360)
            contentHeight: totalsList.implicitHeight
            clip: true
            CartTotalsRows {
                id: totalsList
                width: parent.width
                rows: footerState.totalsRows
            }
        }
        footer: Item {
            implicitHeight: 72
            PosDialogButton {
                objectName: "totalsClose"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                width: 120
                height: 44
                kind: "outlined"
                text: L10n.text("commonClose", L10n.revision)
                onClicked: totalsDialog.close()
            }
        }
    }
}
