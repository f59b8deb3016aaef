import QtQuick
import "qrc:/screens/cart"

// "Arrange quick pay", with UPI switched off.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.45 }
    CartQuickPayLayoutDialog { anchors.fill: parent; state: sceneState }
}
