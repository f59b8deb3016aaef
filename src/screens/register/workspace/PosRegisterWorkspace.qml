import QtQuick
import Kovra.Kit
import Kovra.RegisterControls
import "qrc:/widgets"
import "qrc:/screens/cart"
import "qrc:/screens/register/catalog"

// The register's catalog and ticket panel for the waiter's order screen: the
// same catalog views and cart, the host's item tap and primary action. Every
// rule is in PosRegisterWorkspaceState.
Item {
    id: root
    objectName: "registerWorkspace"

    property var controller: typeof PosController !== "undefined" ? PosController : null
    property var categoryBar: typeof PosCategoryBarSettings !== "undefined" ? PosCategoryBarSettings : null
    property string primaryLabel: L10n.text("waiterSendToKitchen", L10n.revision)
    property string primaryIcon: "soup_kitchen"
    property color primaryColor: "#10B981"
    property bool lockServiceContext: true
    readonly property alias workspaceState: ws
    readonly property color accent: Theme.primary
    readonly property bool railOnLeft: ws.railOnLeft
    signal primaryAction()

    PosRegisterWorkspaceState {
        id: ws
        controller: root.controller
        categoryBar: root.categoryBar
        windowWidth: root.Window.width
        windowHeight: root.Window.height
        rowWidth: root.width
        primaryLabel: root.primaryLabel
        primaryIcon: root.primaryIcon
        primaryColor: root.primaryColor
        lockServiceContext: root.lockServiceContext
        onPrimaryActionRequested: root.primaryAction()
    }
    Component.onDestruction: ws.dispose()

    Loader {
        anchors.fill: parent
        sourceComponent: ws.desktop ? desktopForm : phoneForm
    }

    Component {
        id: desktopForm
        Row {
            objectName: "workspaceDesktop"
            readonly property real railWidth: root.railOnLeft ? 128 : 0
            PosCategoryRailHost {
                visible: root.railOnLeft
                width: parent.railWidth
                height: parent.height
                vertical: true
                accentColor: root.accent
                controller: root.controller
            }
            PosWorkspaceMenuColumn {
                workspace: ws
                controller: root.controller
                accentColor: root.accent
                width: Math.max(0, parent.width - parent.railWidth - ws.panelWidth)
                height: parent.height
                categoriesOnTop: !root.railOnLeft
            }
            PosCartPanel {
                objectName: "workspacePanel"
                width: ws.panelWidth
                height: parent.height
                compact: ws.compactPanel
                split: false
                hasQuickPay: false
                hasPark: false
                lockServiceContext: root.lockServiceContext
                primaryActionLabel: root.primaryLabel
                primaryActionIcon: root.primaryIcon
                primaryActionColor: root.primaryColor
                // The same road as the phone sheet's button, so the host's handler runs.
                onPay: ws.sheetPrimaryAction()
            }
        }
    }

    Component {
        id: phoneForm
        Item {
            objectName: "workspacePhone"
            PosCategoryRailHost {
                id: railTop
                visible: !root.railOnLeft
                width: parent.width
                height: visible ? implicitHeight : 0
                vertical: false
                accentColor: root.accent
                controller: root.controller
            }
            PosCategoryRailHost {
                id: railLeft
                visible: root.railOnLeft
                y: railTop.height
                // 128, or 104 / 84 on a handheld window (the rail's own width).
                width: visible ? implicitWidth : 0
                height: parent.height - y
                vertical: true
                accentColor: root.accent
                controller: root.controller
            }
            PosWorkspaceMenuColumn {
                workspace: ws
                controller: root.controller
                accentColor: root.accent
                x: railLeft.width
                y: railTop.height
                width: parent.width - x
                height: parent.height - y
                categoriesOnTop: false
            }
            // A strip with square lower corners: it sits on the bottom edge.
            PosCartSummaryBar {
                objectName: "workspaceCartPill"
                visible: ws.showCartPill
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                controller: root.controller
                accentColor: root.accent
                onTapped: ws.openCart()
            }
        }
    }
}
