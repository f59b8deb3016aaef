import QtQuick
import "qrc:/screens/cart"

// The panel sharing its side with the docked kitchen panel: the split header.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: Theme.canvas }
    PosCartPanel { anchors.right: parent.right; anchors.rightMargin: 380; width: 360; height: parent.height; split: true; compact: true }
}
