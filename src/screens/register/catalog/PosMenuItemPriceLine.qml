import QtQuick
import Kovra.Kit
import Kovra.Catalog
import "qrc:/widgets"

// A menu item's price in one line, its prefix ("FROM") before the amount.
Row {
    // The menu item card this piece belongs to.
    property Item tile: null
    property real maxWidth: 100
    property color amountColor: Theme.readableOn(tile.accent, tile.selected ? tile.softBackground : Theme.surface)
    property color prefixColor: Theme.inkMuted
    property int amountSize: 14
    property int amountWeight: 600
    spacing: 4
    PosText {
        visible: tile.pricePrefix.length > 0
        anchors.baseline: amount.baseline
        text: tile.pricePrefix
        font.pixelSize: 10
        font.weight: 600
        font.letterSpacing: 0.4
        color: parent.prefixColor
    }
    // Never cut: a price is read whole or not at all.
    PosTabularText {
        id: amount
        objectName: "cardPrice"
        text: tile.priceAmount
        font.pixelSize: parent.amountSize
        font.weight: parent.amountWeight
        font.letterSpacing: -0.35
        color: parent.amountColor
    }
}
