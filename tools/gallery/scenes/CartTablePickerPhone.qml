import QtQuick
import "qrc:/screens/cart"

// The table picker over the branch's areas.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.5 }
    TablePickerSheet { anchors.fill: parent; state: sceneState }
}
