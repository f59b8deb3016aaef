import QtQuick
import Kovra.Kit
import Kovra.Catalog
import "qrc:/widgets"

// The price beside the add button or quantity badge of a tile; a tight
// row sets "FROM" above the amount, a tighter one gives the price its own
// line above the control (CardRules.priceFit). The amount is never cut.
Item {
    id: priceRow
    // The menu item card this piece belongs to.
    property Item tile: null
    property color amountColor: Theme.readableOn(tile.accent, tile.selected ? tile.softBackground : Theme.surface)
    property color prefixColor: Theme.inkMuted
    property int amountWeight: 600
    property real amountSize: 14.3
    property real rowHeight: 28.6
    property color addFill: tile.accent
    property string addTip: tile.hasOptions ? L10n.posText("menuOptions", "Options", L10n.revision) : "Add item"
    readonly property bool hasPrefix: tile.pricePrefix.length > 0
    readonly property real trailingWidth: tile.cartQuantity > 0 ? badge.implicitWidth : 28
    readonly property string fit: CardRules.priceFit(width, hasPrefix ? prefixText.implicitWidth : 0,
                                                     amountText.implicitWidth, trailingWidth)
    readonly property bool stacked: hasPrefix && (fit === "prefixAbove"
                                    || (fit === "ownLine" && prefixText.implicitWidth + 4 + amountText.implicitWidth > width))
    readonly property real priceHeight: stacked ? prefixText.implicitHeight + amountText.implicitHeight
                                                : amountText.implicitHeight
    implicitHeight: fit === "ownLine" ? priceHeight + rowHeight : rowHeight
    height: implicitHeight

    Item {
        id: price
        objectName: "cardPriceBox"
        width: priceRow.stacked ? Math.max(prefixText.implicitWidth, amountText.implicitWidth)
                                : (priceRow.hasPrefix ? prefixText.implicitWidth + 4 : 0) + amountText.implicitWidth
        height: priceRow.priceHeight
        y: priceRow.fit === "ownLine" ? 0 : (priceRow.rowHeight - height) / 2
        PosText {
            id: prefixText
            visible: priceRow.hasPrefix
            y: priceRow.stacked ? 0 : amountText.y + amountText.baselineOffset - baselineOffset
            text: tile.pricePrefix
            font.pixelSize: 10
            font.weight: 600
            font.letterSpacing: 0.4
            color: priceRow.prefixColor
        }
        PosTabularText {
            id: amountText
            objectName: "cardPrice"
            x: priceRow.hasPrefix && !priceRow.stacked ? prefixText.implicitWidth + 4 : 0
            y: priceRow.stacked ? prefixText.implicitHeight : 0
            text: tile.priceAmount
            font.pixelSize: priceRow.amountSize
            font.weight: priceRow.amountWeight
            font.letterSpacing: -0.35
            color: priceRow.amountColor
        }
    }
    PosMenuItemQuantityBadge {
        tile: priceRow.tile
        id: badge
        visible: tile.cartQuantity > 0
        anchors.right: parent.right
        y: parent.height - priceRow.rowHeight + (priceRow.rowHeight - height) / 2
    }
    PosMenuItemAddButton {
        tile: priceRow.tile
        visible: tile.cartQuantity === 0
        fill: priceRow.addFill
        tip: priceRow.addTip
        anchors.right: parent.right
        y: parent.height - priceRow.rowHeight + (priceRow.rowHeight - height) / 2
    }
}
