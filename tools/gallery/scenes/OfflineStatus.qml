import QtQuick
import Kovra.Kit
import "qrc:/widgets"
import "qrc:/screens/register/header"

// Offline chip (full and compact) and banner: offline, offline with sales
// waiting, online with sales waiting, sending, failed sales.
Column {
    anchors.fill: parent
    anchors.margins: 16
    spacing: 10
    Repeater {
        model: [offlineCase0, offlineCase1, offlineCase2, offlineCase3, offlineCase4]
        delegate: Row {
            required property var modelData
            spacing: 12
            OfflineStatusIndicator { width: 170; preview: modelData }
            // The app bar gives the compact chip its own width.
            Item {
                width: 96; height: compactChip.height
                OfflineStatusIndicator { id: compactChip; compact: true; preview: modelData }
            }
            OfflineBanner { width: 620; preview: modelData }
        }
    }
}
