import QtQuick
import Kovra.Kit
import Kovra.Catalog
import "qrc:/widgets"

// "Not available" or "Outside schedule" across the foot of a card.
PosBox {
    // The menu item card this piece belongs to.
    property Item tile: null
    objectName: "cardStatusStrip"
    property real textSize: 10
    property int textWeight: 800
    property real vpad: 6
    property string label: tile.statusText
    // Follows the rounded bottom corners of the tile it lies on.
    property real cornerRadius: 0
    property real hpad: 6
    height: stripText.implicitHeight + 2 * vpad
    bottomLeftRadius: cornerRadius
    bottomRightRadius: cornerRadius
    // Opaque: the white label must read whatever the tile shows below.
    color: tile.unavailable ? "#B83232" : "#B45309"
    PosText {
        id: stripText
        anchors.centerIn: parent
        width: parent.width - 2 * parent.hpad
        horizontalAlignment: Text.AlignHCenter
        text: parent.label
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: parent.textSize
        font.weight: parent.textWeight
        font.letterSpacing: 0.2
        color: "white"
    }
}
