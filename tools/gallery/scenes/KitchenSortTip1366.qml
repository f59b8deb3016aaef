import QtQuick
import "qrc:/screens/kitchen"

// The kitchen work mode with the pointer resting on the Sort chip: its tooltip.
KitchenShell {
    anchors.fill: parent
    controller: null
}
