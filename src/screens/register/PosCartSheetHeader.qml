import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The header of the cart sheets (the register's and the workspace's): the
// shopping-bag tile, "Current ticket" and the close button.
Item {
    id: root
    property color accent: Theme.primary
    property string closeObjectName: "cartSheetClose"
    signal closeClicked()

    height: 44

    Rectangle {
        id: tile
        objectName: "cartSheetBagTile"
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
        objectName: root.closeObjectName
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 36
        height: 36
        radius: 10
        icon: "close"
        color: Theme.softForeground(root.accent, Theme.dark)
        background: Theme.softBackground(root.accent, Theme.dark)
        onClicked: root.closeClicked()
    }
}
