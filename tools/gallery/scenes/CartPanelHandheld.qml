import QtQuick
import "qrc:/screens/cart"

// The register's phone cart sheet: handheld lines and quick buttons.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: Theme.canvas }
    PosCartPanel { anchors.fill: parent; compact: true }
}
