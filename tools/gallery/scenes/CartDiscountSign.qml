import QtQuick
import "qrc:/screens/cart"

// The discount dialog with a sign typed into the amount.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.5 }
    DiscountDialog { anchors.fill: parent; state: sceneState }
}
