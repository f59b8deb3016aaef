import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Ticket
import "qrc:/widgets"

// The register's ticket panel: header, lines and footer. Binds to its states
// only; pay, quick pay and hold go out as signals (onPay, onQuickPay, onPark).
Item {
    id: root

    property QtObject controller: PosController
    property QtObject quickPaySettings: CartQuickPaySettings
    // Without them the footer offers no quick pay / no Hold.
    property bool hasQuickPay: true
    property bool hasPark: true
    property bool compact: false
    property bool split: false
    property string primaryActionLabel: ""
    property string primaryActionIcon: ""
    property color primaryActionColor: "transparent"
    property bool lockServiceContext: false

    signal pay()
    signal quickPay(string method)
    signal park()

    readonly property color accent: Theme.primary
    readonly property bool handheld: Theme.handheld(Window.width, Window.height)
    // Under 720 px (1024 x 700 with the update strip) the panel's own margins and
    // open sizes tighten, so an opened line leaves room for two more.
    readonly property bool shortWindow: !handheld && Theme.shortWindow(Window.height)
    readonly property alias panelState: headerState

    PosCartPanelState {
        id: headerState
        controller: root.controller
        lockServiceContext: root.lockServiceContext
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.surface
    }
    Rectangle {
        visible: !root.compact && !root.split
        width: 1
        height: parent.height
        color: Theme.border
    }

    Column {
        id: header
        x: 12
        y: root.shortWindow ? 8 : 12
        width: parent.width - 24
        spacing: 0

        // Full header: order type (or the locked context), then customer + clear.
        Column {
            width: parent.width
            visible: !root.split
            spacing: 10
            CartOrderTypeRow {
                width: parent.width
                visible: !root.lockServiceContext && headerState.orderTypeSegments.length > 0
                panelState: headerState
                iconOnly: false
                handheld: root.handheld
                shortWindow: root.shortWindow
            }
            CartLockedContext {
                width: parent.width
                visible: root.lockServiceContext
                panelState: headerState
            }
            Row {
                width: parent.width
                spacing: 8
                CartCustomerChip {
                    objectName: "customerChip"
                    width: parent.width - clearButton.width - 8
                    panelState: headerState
                    accent: root.accent
                }
                CartClearButton {
                    id: clearButton
                    panelState: headerState
                }
            }
        }

        // Split header: locked context, or icon-only types over mini chip + clear.
        Column {
            width: parent.width
            visible: root.split
            spacing: 8
            CartLockedContext {
                width: parent.width
                visible: root.lockServiceContext
                panelState: headerState
            }
            CartOrderTypeRow {
                width: parent.width
                visible: !root.lockServiceContext && headerState.orderTypeSegments.length > 0
                panelState: headerState
                iconOnly: !root.handheld
                handheld: root.handheld
            }
            Row {
                width: parent.width
                visible: !root.lockServiceContext
                spacing: 8
                CartCustomerChip {
                    objectName: "miniCustomerChip"
                    width: parent.width - splitClear.width - 8
                    panelState: headerState
                    accent: root.accent
                    mini: true
                }
                CartClearButton {
                    id: splitClear
                    panelState: headerState
                }
            }
        }

        Item { width: 1; height: headerState.searchOpen ? 8 : 0 }
        CartCustomerSearch {
            width: parent.width
            visible: headerState.searchOpen
            panelState: headerState
            accent: root.accent
        }

        Item { width: 1; height: headerState.heldBannerShown ? 10 : 0 }
        CartHeldBanner {
            width: parent.width
            visible: headerState.heldBannerShown
            panelState: headerState
        }
    }

    CartLinesPane {
        id: lines
        anchors.top: header.bottom
        anchors.topMargin: root.shortWindow ? 6 : 10
        anchors.bottom: footer.top
        width: parent.width
        controller: root.controller
        accent: root.accent
        handheld: root.handheld
        shortWindow: root.shortWindow
    }

    // What the lines would keep with the totals unfolded: a short window (1024 x 700
    // under the update strip) folds them rather than leave the ticket a sliver.
    readonly property real linesWithTotals: height - header.y - header.height - lines.anchors.topMargin
                                            - footer.unfoldedHeight
    // Room for an opened line and two more (160 + 2 x 52 px and the gaps). Only a
    // short window folds: from 720 px the held and update strips leave the lines
    // less, but the totals stay in view, where the cashier reads them.
    readonly property int minimumLinesHeight: 280

    CartFooterPane {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        foldTotals: root.shortWindow && root.linesWithTotals < root.minimumLinesHeight
        controller: root.controller
        quickPaySettings: root.quickPaySettings
        accent: root.accent
        handheld: root.handheld
        shortWindow: root.shortWindow
        hasQuickPay: root.hasQuickPay
        hasPark: root.hasPark
        hasDiscount: headerState.discountOffered
        discountApplied: headerState.discountApplied
        primaryActionLabel: root.primaryActionLabel
        primaryActionIcon: root.primaryActionIcon
        primaryActionColor: root.primaryActionColor
        onPay: root.pay()
        onQuickPay: function(method) { root.quickPay(method) }
        onPark: root.park()
        onDiscount: headerState.openDiscount()
    }
}
