import QtQuick
import Kovra.Kit

// The card of one failed kitchen ticket. Every text and rule comes from its
// KotPrintFailureDialogState; the buttons only call it.
Item {
    id: root
    objectName: "kotPrintFailureDialog"

    property QtObject dialogState: null
    readonly property bool resumed: dialogState ? dialogState.resumed : false
    readonly property color errorColor: Theme.dark ? "#FFB4AB" : "#BA1A1A"
    readonly property color toneColor: resumed ? "#059669" : errorColor

    implicitWidth: 420
    implicitHeight: card.height

    PosShadow {
        anchors.fill: card
        anchors.margins: -spread
        radius: 24
        shadows: [{ "dx": 0, "dy": 18, "blur": 40, "color": Qt.rgba(0, 0, 0, 0.22) },
                  { "dx": 0, "dy": 2, "blur": 6, "color": Qt.rgba(0, 0, 0, 0.08) }]
    }
    PosBox {
        id: card
        width: Math.min(420, root.width)
        height: content.implicitHeight + 48
        anchors.horizontalCenter: parent.horizontalCenter
        radius: 24
        color: Theme.surface

        Column {
            id: content
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 12

            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 64
                height: 64
                radius: 32
                color: Theme.alpha(root.toneColor, Theme.dark ? 0.18 : 0.1)
                PosIcon {
                    objectName: "kotFailureIcon"
                    anchors.centerIn: parent
                    width: 34
                    height: 34
                    name: root.dialogState ? root.dialogState.icon : ""
                    color: root.toneColor
                }
            }
            PosText {
                objectName: "kotFailureTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.dialogState ? root.dialogState.title : ""
                font.pixelSize: 19
                font.weight: Font.ExtraBold
            }
            PosText {
                objectName: "kotFailureMessage"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: root.dialogState ? root.dialogState.message : ""
                font.pixelSize: 14
                lineHeight: 1.25
                color: Theme.inkMuted
            }
            Item { width: 1; height: 4 }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 10
                PosDialogButton {
                    objectName: "kotFailureDismiss"
                    kind: "text"
                    text: "Dismiss"
                    onClicked: if (root.dialogState) root.dialogState.dismiss()
                }
                PosDialogButton {
                    objectName: "kotFailureRetry"
                    visible: !root.resumed
                    enabled: root.dialogState ? !root.dialogState.retrying : false
                    text: root.dialogState ? root.dialogState.retryLabel : ""
                    onClicked: if (root.dialogState) root.dialogState.retryNow()
                }
            }
        }
    }
}
