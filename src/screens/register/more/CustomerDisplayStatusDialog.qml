import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// Whether a USB customer display is connected; the properties come from
// PosRegisterActions::customerDisplayDialogProperties.
PosDialogShell {
    id: root
    objectName: "customerDisplayStatusDialog"
    property bool connected: false
    property string statusText: ""
    property string message: ""
    property string port: ""
    property string device: ""

    maxWidth: 420
    title: L10n.text("shellCustomerDisplay", L10n.revision)
    icon: "tv"
    closeAction: function() { Overlays.dismissFrom(root) }

    Column {
        width: parent ? parent.width : 320
        spacing: 8
        PosText {
            objectName: "displayStatus"
            text: root.statusText
            font.pixelSize: 15
            font.weight: Font.Bold
            color: Theme.inkFor(root.connected ? "#16A34A" : "#D97706", Theme.dark)
        }
        PosText {
            objectName: "displayMessage"
            width: parent.width
            wrapMode: Text.Wrap
            text: root.message
            color: Theme.inkMuted
        }
        PosText {
            objectName: "displayPort"
            visible: root.port.length > 0
            text: root.port
            font.weight: 600
        }
        PosText {
            objectName: "displayDevice"
            visible: root.device.length > 0
            text: root.device
            font.weight: 600
        }
    }
    footer: PosDialogButton {
        objectName: "displayClose"
        width: parent ? parent.width : 200
        text: L10n.text("commonClose", L10n.revision)
        onClicked: Overlays.dismissFrom(root)
    }
}
