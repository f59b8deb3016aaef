import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.SettingsKit

// The download of an update: progress while it runs, then the outcome.
// Closing it for any reason cancels a running download.
PosDialogShell {
    id: root
    objectName: "updateDownloadDialog"
    property QtObject download: null
    readonly property bool ready: download !== null
    readonly property color tone: ready && download.accent.valid ? download.accent : Theme.primary

    title: ready ? download.title : ""
    subtitle: ready ? download.subtitle : ""
    icon: ready ? download.icon : "system_update"
    accent: tone
    maxWidth: 420

    Component.onCompleted: if (ready) Qt.callLater(download.begin)
    Component.onDestruction: if (ready) download.cancel()

    Column {
        width: parent.width
        spacing: 10
        PosText {
            objectName: "downloadMessage"
            width: parent.width
            text: root.ready ? root.download.message : ""
            wrapMode: Text.Wrap
        }
        ProgressBar {
            objectName: "downloadBar"
            visible: root.ready && root.download.busy
            width: parent.width
            from: 0
            to: 1
            indeterminate: root.ready && root.download.progress < 0
            value: root.ready ? Math.max(0, root.download.progress) : 0
        }
        // Received " / " total in figures of equal width, so the line does
        // not jitter as the count grows (Inter's digits are proportional).
        Row {
            id: byteLine
            objectName: "downloadBytes"
            readonly property string text: root.ready ? root.download.byteLine : ""
            readonly property real digitWidth: digitMetrics.advanceWidth
            visible: text.length > 0
            TextMetrics {
                id: digitMetrics
                font: byteFont.font
                text: "0"
            }
            PosText { id: byteFont; visible: false; font.pixelSize: 12 }
            Repeater {
                model: byteLine.text.split("")
                delegate: PosText {
                    required property string modelData
                    readonly property bool digit: modelData >= "0" && modelData <= "9"
                    width: digit ? byteLine.digitWidth : implicitWidth
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData
                    font: byteFont.font
                    color: Theme.inkMuted
                }
            }
        }
    }

    footer: Column {
        width: parent ? parent.width : 0
        spacing: 8
        PosDialogButton {
            objectName: "downloadCancel"
            visible: root.ready && root.download.busy
            width: parent.width
            kind: "outlined"
            text: L10n.posText("commonCancel", "Cancel", L10n.revision)
            onClicked: root.download.cancel()
        }
        PosDialogButton {
            objectName: "downloadOpenBrowser"
            visible: root.ready && root.download.failed
            width: parent.width
            kind: "outlined"
            text: L10n.posText("updateOpenBrowser", "Open in browser", L10n.revision)
            // The dialog closes first; its opener then opens the browser.
            onClicked: Overlays.closeFrom(root, "browser")
        }
        PosDialogButton {
            objectName: "downloadClose"
            visible: root.ready && root.download.finished
            width: parent.width
            fill: root.tone
            text: L10n.posText("commonClose", "Close", L10n.revision)
            onClicked: Overlays.dismissFrom(root)
        }
    }
}
