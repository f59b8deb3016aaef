import QtQuick
import "qrc:/screens/payment"

// Collect payment for the cart, full amount.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.5 }
    CollectPaymentSheet { anchors.fill: parent; state: sceneState }
}
