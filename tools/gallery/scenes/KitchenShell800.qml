import QtQuick
import "qrc:/screens/kitchen"

// The kitchen work mode over the gallery's sample board (already started,
// so no register session is handed to it).
KitchenShell {
    anchors.fill: parent
    controller: null
}
