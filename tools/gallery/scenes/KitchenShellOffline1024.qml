import QtQuick
import "qrc:/screens/kitchen"

// The kitchen at 1024 x 700 while its board cannot be reached: the badge
// says Offline, not Live.
KitchenShell {
    anchors.fill: parent
    controller: null
    kitchen: galleryFailingKitchen
}
