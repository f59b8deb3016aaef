import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// "Keyboard shortcuts".
Rectangle {
    anchors.fill: parent
    color: Theme.alpha("#0F172A", 0.45)
    PosShortcutsDialog { anchors.fill: parent }
}
