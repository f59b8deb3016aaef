import QtQuick
import "qrc:/screens/payment"

// The payment QR sheet of a dollar branch: its card page, not a UPI app.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.45 }
    PosPaymentQrSheet { anchors.fill: parent; state: sceneState }
}
