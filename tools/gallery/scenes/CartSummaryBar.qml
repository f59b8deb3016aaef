import QtQuick
import "qrc:/screens/cart"

// The phone summary bar at the bottom of the register.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: Theme.canvas }
    PosCartSummaryBar { anchors.bottom: parent.bottom; width: parent.width }
}
