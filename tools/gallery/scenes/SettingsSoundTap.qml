import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The register's "Sound settings" on the Tap / cart tab.
Rectangle {
    anchors.fill: parent
    color: Theme.alpha("#0F172A", 0.45)
    PosSoundSettingsDialog { id: dialog; anchors.fill: parent }
    Component.onCompleted: dialog.soundState.tab = 1
}
