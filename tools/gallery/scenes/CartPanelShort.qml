import QtQuick
import "qrc:/screens/cart"

// The ticket beside the catalog of a 1024 x 700 window under the header and
// the update strip: the totals fold behind "Totals", the opened line shows whole.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: Theme.canvas }
    PosCartPanel { anchors.right: parent.right; width: 320; height: parent.height; compact: true }
}
