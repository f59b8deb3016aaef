import QtQuick
import Kovra.Kit
import "qrc:/screens/help"

// The terms and conditions.
Rectangle {
    anchors.fill: parent
    color: Theme.alpha("#0F172A", 0.45)
    PosLegalSheet { anchors.fill: parent; document: "terms" }
}
