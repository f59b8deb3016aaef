import QtQuick
import Kovra.Kit
import "qrc:/screens/help"

// The about sheet on a phone (full width).
Rectangle {
    anchors.fill: parent
    color: Theme.alpha("#0F172A", 0.45)
    PosAboutSheet { anchors.fill: parent }
}
