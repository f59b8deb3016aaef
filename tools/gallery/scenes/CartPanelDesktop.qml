import QtQuick
import "qrc:/screens/cart"

// The ticket panel right of the catalog on a desktop register.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: Theme.canvas }
    PosCartPanel { anchors.right: parent.right; width: 400; height: parent.height }
}
