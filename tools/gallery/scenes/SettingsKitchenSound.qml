import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// "Kitchen sound" on a fresh device: the chime off, the rows inert.
Rectangle {
    anchors.fill: parent
    color: Theme.alpha("#0F172A", 0.45)
    PosSoundSettingsDialog { anchors.fill: parent; kitchen: true }
}
