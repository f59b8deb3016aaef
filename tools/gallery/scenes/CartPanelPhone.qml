import QtQuick
import "qrc:/screens/cart"

// The register's cart at 412 px: the quantity signs read on their squares.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: Theme.canvas }
    PosCartPanel { anchors.fill: parent; compact: true }
}
