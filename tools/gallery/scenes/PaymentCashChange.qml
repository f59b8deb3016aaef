import QtQuick
import "qrc:/screens/payment"

// The stand-alone cash register of a held ticket.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.45 }
    CashRegisterSheet { anchors.fill: parent; state: sceneState }
}
