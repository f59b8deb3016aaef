import QtQuick
import "qrc:/screens/kitchen"

// The kitchen work mode at the README's window over the gallery's sample board.
KitchenShell {
    anchors.fill: parent
    controller: null
}
