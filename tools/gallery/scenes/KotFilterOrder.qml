import QtQuick
import "qrc:/screens/kitchen"

// "Rearrange KOT filters" over the kitchen board.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.5 }
    KotFilterOrderDialog { anchors.fill: parent }
}
