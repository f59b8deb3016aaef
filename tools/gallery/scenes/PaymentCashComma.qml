import QtQuick
import "qrc:/screens/payment"

// The cash register with a decimal comma typed into Received.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.45 }
    CashRegisterSheet { anchors.fill: parent; state: sceneState }
}
