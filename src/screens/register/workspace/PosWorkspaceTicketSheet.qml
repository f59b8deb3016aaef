import QtQuick
import Kovra.Kit
import "qrc:/widgets"
import "qrc:/screens/cart"
import "qrc:/screens/register"

// The workspace's ticket on a phone: "Current ticket" over a compact ticket
// panel whose main button is the host's action (the sheet closes first).
PosMobileSheetFrame {
    id: root
    objectName: "workspaceTicketSheet"
    property QtObject workspace: null
    readonly property color accent: Theme.primary

    Connections {
        target: root.workspace
        function onCloseSheetRequested() { Overlays.dismissFrom(root) }
    }

    Item {
        width: parent ? parent.width : 0
        height: parent ? parent.height : 0

        PosCartSheetHeader {
            id: header
            x: 16
            y: 4
            width: parent.width - 32
            accent: root.accent
            closeObjectName: "workspaceSheetClose"
            onCloseClicked: Overlays.dismissFrom(root)
        }
        PosCartPanel {
            anchors.top: header.bottom
            anchors.topMargin: 8
            anchors.bottom: parent.bottom
            width: parent.width
            compact: true
            split: false
            hasQuickPay: false
            hasPark: false
            lockServiceContext: root.workspace ? root.workspace.lockServiceContext : true
            primaryActionLabel: root.workspace ? root.workspace.primaryLabel : ""
            primaryActionIcon: root.workspace ? root.workspace.primaryIcon : ""
            primaryActionColor: root.workspace ? root.workspace.primaryColor : "transparent"
            onPay: if (root.workspace) root.workspace.sheetPrimaryAction()
        }
    }
}
