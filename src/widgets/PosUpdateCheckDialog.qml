import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.SettingsKit

// "Check for updates": one check as it opens, then the notice the register
// holds, its release notes and the ways to install it.
PosDialogShell {
    id: root
    objectName: "updateCheckDialog"
    property QtObject controller: null
    // The gallery's pictures give a state of their own.
    property QtObject preview: null
    readonly property QtObject check: preview ? preview : ownCheck

    PosUpdateCheckState {
        id: ownCheck
        controller: root.controller
    }
    // After the first frame, and only while the dialog is still open.
    Component.onCompleted: Qt.callLater(check.start)

    title: check.title
    subtitle: check.subtitle
    icon: check.icon
    accent: check.accent.valid ? check.accent : Theme.primary
    maxWidth: 480
    closeAction: function() { Overlays.dismissFrom(root) }

    Column {
        width: parent.width
        spacing: 12
        PosText {
            objectName: "updateBody"
            width: parent.width
            text: check.body
            wrapMode: Text.Wrap
            color: Theme.inkMuted
        }
        ProgressBar {
            objectName: "updateCheckingBar"
            visible: check.checking
            width: parent.width
            indeterminate: true
        }
        Column {
            objectName: "updateNotes"
            visible: check.releaseNotes.length > 0
            width: parent.width
            spacing: 6
            PosText {
                text: L10n.posText("updateWhatsNew", "What’s new", L10n.revision)
                font.pixelSize: 13
                font.weight: Font.Bold
            }
            Rectangle {
                width: parent.width
                height: Math.min(160, notes.implicitHeight + 20)
                radius: 10
                color: Theme.surfaceMuted
                Flickable {
                    anchors.fill: parent
                    anchors.margins: 10
                    contentHeight: notes.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    TextEdit {
                        id: notes
                        width: parent.width
                        readOnly: true
                        selectByMouse: true
                        textFormat: TextEdit.PlainText
                        wrapMode: TextEdit.Wrap
                        text: check.releaseNotes
                        color: Theme.ink
                        font.family: Theme.fontFamily
                        font.pixelSize: 13
                    }
                }
            }
        }
        PosText {
            objectName: "updateNoLink"
            visible: check.showNoLink
            width: parent.width
            text: L10n.posText("updateNoLink", "No download link is published yet. Contact your platform administrator.", L10n.revision)
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Theme.inkFor("#B45309", Theme.dark)
        }
    }

    footer: Column {
        id: footerColumn
        width: parent ? parent.width : 0
        spacing: 8
        // On a narrow window a label that does not fit half the row takes the whole width.
        readonly property real half: (width - 8) / 2
        readonly property bool stacked: Math.max(downloadButton.implicitWidth, browserButton.implicitWidth,
                                                 againSecond.implicitWidth) > half
        readonly property real cell: stacked ? width : half
        Grid {
            width: parent.width
            columns: footerColumn.stacked || check.checking ? 1 : 2
            spacing: 8
            PosDialogButton {
                objectName: "updateBack"
                width: check.checking ? parent.width : footerColumn.cell
                kind: "outlined"
                text: L10n.posText("commonBack", "Back", L10n.revision)
                onClicked: Overlays.dismissFrom(root)
            }
            PosDialogButton {
                id: downloadButton
                objectName: "updateDownloadButton"
                visible: !check.checking && check.canDownload
                width: footerColumn.cell
                icon: "download"
                fill: root.accent
                text: L10n.posText("updateDownload", "Download update", L10n.revision)
                onClicked: check.download()
            }
            PosDialogButton {
                objectName: "updateCheckAgain"
                visible: !check.checking && !check.canDownload
                width: footerColumn.cell
                icon: "refresh"
                fill: root.accent
                text: L10n.posText("updateCheckAgain", "Check again", L10n.revision)
                onClicked: check.checkAgain()
            }
        }
        Grid {
            objectName: "updateSecondRow"
            visible: !check.checking && check.canDownload
            width: parent.width
            columns: footerColumn.stacked ? 1 : 2
            spacing: 8
            PosDialogButton {
                id: browserButton
                objectName: "updateOpenBrowser"
                width: footerColumn.cell
                kind: "outlined"
                text: L10n.posText("updateOpenBrowser", "Open in browser", L10n.revision)
                onClicked: check.openInBrowser()
            }
            PosDialogButton {
                id: againSecond
                objectName: "updateCheckAgainSecond"
                width: footerColumn.cell
                kind: "outlined"
                icon: "refresh"
                text: L10n.posText("updateCheckAgain", "Check again", L10n.revision)
                onClicked: check.checkAgain()
            }
        }
    }
}
