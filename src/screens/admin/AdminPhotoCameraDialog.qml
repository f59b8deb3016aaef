import QtQuick
import QtQuick.Controls
import QtMultimedia
import Kovra.Kit
import Kovra.Admin
import "qrc:/widgets"

// "Take photo": a webcam preview and Capture. Every rule lives in AdminPhotoCameraState.
Item {
    id: root
    objectName: "adminPhotoCameraDialog"
    property QtObject state: null
    implicitWidth: 600
    implicitHeight: shell.implicitHeight

    Component.onCompleted: if (state) state.begin()
    Connections {
        target: root.state
        function onCaptured() { Overlays.closeFrom(root, true) }
    }
    Binding {
        target: root.state ? root.state.previewSession : null
        property: "videoOutput"
        value: output
        when: root.state !== null && root.state.previewSession !== null
    }

    PosDialogShell {
        id: shell
        anchors.fill: parent
        maxWidth: 600
        icon: "photo_camera"
        title: "Take photo"
        closeAction: function() { Overlays.dismissFrom(root) }

        Column {
            width: parent.width
            spacing: 10
            ComboBox {
                objectName: "cameraChoice"
                visible: root.state !== null && root.state.showPicker
                width: parent.width
                model: root.state ? root.state.cameraLabels : []
                currentIndex: root.state ? root.state.cameraIndex : 0
                enabled: root.state !== null && !root.state.capturing
                onActivated: function(index) { root.state.selectCamera(index) }
            }
            Item {
                objectName: "cameraPreview"
                width: parent.width
                height: Math.max(120, Math.min(360, Window.height * 0.4))
                PosBox { anchors.fill: parent; radius: 12; color: Theme.surfaceMuted }
                VideoOutput {
                    id: output
                    visible: root.state !== null && root.state.hasController
                    anchors.fill: parent
                }
                PosText {
                    objectName: "cameraError"
                    visible: root.state !== null && !root.state.hasController && root.state.error.length > 0
                    anchors.centerIn: parent
                    width: parent.width - 40
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: root.state ? root.state.error : ""
                    color: Theme.inkMuted
                }
                PosSpinner {
                    visible: root.state !== null && !root.state.hasController && root.state.error.length === 0
                    anchors.centerIn: parent
                    width: 28; height: 28
                    color: Theme.primary
                }
            }
            PosText {
                visible: root.state !== null && root.state.hasController && root.state.error.length > 0
                width: parent.width
                text: root.state ? root.state.error : ""
                color: "#DC2626"
                wrapMode: Text.Wrap
            }
        }

        footer: Row {
            spacing: 8
            layoutDirection: Qt.RightToLeft
            width: parent ? parent.width : 0
            PosDialogButton {
                objectName: "captureButton"
                icon: "photo_camera"
                text: root.state ? root.state.captureText : "Capture"
                enabled: root.state !== null && root.state.canCapture
                opacity: enabled ? 1 : 0.5
                onClicked: root.state.capture()
            }
            PosDialogButton {
                objectName: "retryButton"
                visible: root.state !== null && root.state.showRetry
                kind: "outlined"
                text: L10n.text("commonRetry", L10n.revision)
                onClicked: root.state.retry()
            }
            PosDialogButton {
                kind: "outlined"
                text: L10n.text("commonCancel", L10n.revision)
                enabled: root.state === null || !root.state.capturing
                onClicked: Overlays.dismissFrom(root)
            }
        }
    }
}
