import QtQuick
import Kovra.Kit
import Kovra.Catalog
import "qrc:/widgets"

// How many of the item the ticket holds; a tap adds one more as the card does.
Rectangle {
    // The menu item card this piece belongs to.
    property Item tile: null
    objectName: "cardQuantityBadge"
    implicitWidth: badgeText.implicitWidth + 18
    implicitHeight: badgeText.implicitHeight + 12
    radius: 24
    color: "white"
    PosText {
        id: badgeText
        anchors.centerIn: parent
        text: "×" + tile.cartQuantity
        font.pixelSize: 12
        font.weight: 600
        color: "#B54708"
    }
    MouseArea { anchors.fill: parent; onClicked: tile.tapped() }
}
