import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A failed first load: the message and Retry.
Item {
    id: root
    property string message: ""
    signal retry()

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 0
        PosIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 40
            name: "cloud_off"
            color: Theme.inkMuted
        }
        Item { width: 1; height: 12 }
        PosText {
            width: parent.width
            text: root.message
            color: Theme.inkMuted
            font.weight: Font.DemiBold
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 14 }
        PosDialogButton {
            objectName: "retryButton"
            anchors.horizontalCenter: parent.horizontalCenter
            icon: "refresh"
            text: L10n.text("commonRetry", L10n.revision)
            onClicked: root.retry()
        }
    }
}
