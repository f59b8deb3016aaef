import QtQuick
import "qrc:/screens/cart"

// The compact panel (under 340 px, or a short window).
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: Theme.canvas }
    PosCartPanel { anchors.right: parent.right; width: 320; height: parent.height; compact: true }
}
