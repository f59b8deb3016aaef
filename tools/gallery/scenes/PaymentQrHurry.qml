import QtQuick
import "qrc:/screens/payment"

// The payment QR sheet.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.45 }
    PosPaymentQrSheet { anchors.fill: parent; state: sceneState }
}
