import QtQuick
import Kovra.Kit
import "qrc:/screens/help"

// The privacy policy on a phone.
Rectangle {
    anchors.fill: parent
    color: Theme.alpha("#0F172A", 0.45)
    PosLegalSheet { anchors.fill: parent; document: "privacy" }
}
