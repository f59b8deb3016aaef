import QtQuick
import Kovra.Kit
import "qrc:/widgets"
import "qrc:/screens/cart"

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

        Item {
            id: header
            x: 16
            y: 4
            width: parent.width - 32
            height: 44
            PosText {
                anchors.left: parent.left
                anchors.right: close.left
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.text("cartCurrentTicket", L10n.revision)
                font.pixelSize: 17
                font.weight: Font.ExtraBold
                elide: Text.ElideRight
            }
            PosIconButton {
                id: close
                objectName: "workspaceSheetClose"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                radius: 10
                icon: "close"
                color: Theme.softForeground(root.accent, Theme.dark)
                background: Theme.softBackground(root.accent, Theme.dark)
                onClicked: Overlays.dismissFrom(root)
            }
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
