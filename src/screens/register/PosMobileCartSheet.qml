import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The phone's and handheld's cart: a bottom sheet with the current ticket.
// It follows the shell's cartSheetOpen and takes itself down when that ends.
PosMobileSheetFrame {
    id: root
    objectName: "mobileCartSheet"

    property QtObject shell: null
    readonly property color accent: Theme.primary
    readonly property bool wanted: shell ? shell.cartSheetOpen : false

    onWantedChanged: {
        if (!wanted)
            Overlays.dismissFrom(root)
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

            Rectangle {
                id: tile
                width: 36
                height: 36
                radius: 10
                anchors.verticalCenter: parent.verticalCenter
                color: Theme.softBackground(root.accent, Theme.dark)
                PosIcon {
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    name: "shopping_bag"
                    color: Theme.softForeground(root.accent, Theme.dark)
                }
            }
            PosText {
                anchors.left: tile.right
                anchors.leftMargin: 10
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
                objectName: "mobileCartClose"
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

        PosShellHostedView {
            id: panel
            anchors.top: header.bottom
            anchors.topMargin: 8
            anchors.bottom: parent.bottom
            width: parent.width
            shell: root.shell
            url: "qrc:/screens/cart/PosCartPanel.qml"
            props: ({ "compact": true, "split": false, "lockServiceContext": false })
        }
        Connections {
            target: panel.item
            ignoreUnknownSignals: true
            function onPay() { root.shell.pay("more") }
            function onQuickPay(method) { root.shell.pay(method) }
            function onPark() { root.shell.park() }
        }
    }
}
