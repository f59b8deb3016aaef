import QtQuick
import "qrc:/screens/cart"

// The options of an item with one switched off in the back office.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.45 }
    ModifierSheet { anchors.fill: parent; state: sceneState }
}
