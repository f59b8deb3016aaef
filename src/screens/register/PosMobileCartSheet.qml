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

        PosCartSheetHeader {
            id: header
            x: 16
            y: 4
            width: parent.width - 32
            accent: root.accent
            closeObjectName: "mobileCartClose"
            onCloseClicked: Overlays.dismissFrom(root)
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
