import QtQuick
import "qrc:/screens/kitchen"

// The kitchen work mode just under the wide header over the gallery's sample board.
KitchenShell {
    anchors.fill: parent
    controller: null
}
