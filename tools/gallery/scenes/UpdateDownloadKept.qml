import QtQuick
import "qrc:/widgets"

// The update download dialog.
Item {
    anchors.fill: parent
    PosUpdateDownloadDialog { anchors.fill: parent; download: downloadScene }
}
