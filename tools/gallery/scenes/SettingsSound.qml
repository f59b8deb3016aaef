import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The register's "Sound settings" on the New order tab.
Rectangle {
    anchors.fill: parent
    color: Theme.alpha("#0F172A", 0.45)
    PosSoundSettingsDialog { anchors.fill: parent }
}
