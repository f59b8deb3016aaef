import QtQuick
import Kovra.Kit
import Kovra.SettingsKit

// A newer build is published: its notes and Update, or Later to put this
// notice off. Takes no room while there is nothing to offer.
Item {
    id: root
    objectName: "optionalUpdateBanner"
    property QtObject controller: null
    // The gallery's pictures give a state of their own.
    property QtObject preview: null
    readonly property QtObject banner: preview ? preview : ownBanner

    PosOptionalUpdateBannerState {
        id: ownBanner
        controller: root.controller
    }

    visible: banner.shown
    // On a phone the buttons go under the text, so the title keeps its version.
    readonly property bool stacked: width > 0 && width < 560
    // On a short window (1024 x 700) the notes keep one line, leaving the ticket its room.
    readonly property bool shortWindow: Window.height > 0 && Window.height < 720
    implicitHeight: visible ? content.implicitHeight + 16 + (stacked ? buttons.height + 8 : 0) : 0
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        color: Theme.softBackground(Theme.primary, Theme.dark)
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.border
        }
    }
    Row {
        id: content
        x: 12
        y: 8
        width: root.stacked ? parent.width - 24 : parent.width - 24 - buttons.width - 12
        spacing: 12
        Rectangle {
            width: 36; height: 36
            radius: 10
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.primary
            PosIcon {
                anchors.centerIn: parent
                width: 20; height: 20
                name: "system_update"
                color: "white"
            }
        }
        Column {
            width: parent.width - 36 - 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            PosText {
                objectName: "updateBannerTitle"
                width: parent.width
                text: banner.title
                font.pixelSize: 14
                font.weight: Font.Bold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            PosText {
                objectName: "updateBannerBody"
                width: parent.width
                text: banner.body
                font.pixelSize: 12
                color: Theme.inkMuted
                wrapMode: Text.Wrap
                maximumLineCount: root.shortWindow ? 1 : 2
                elide: Text.ElideRight
            }
        }
    }
    Row {
        id: buttons
        objectName: "updateBannerButtons"
        x: root.width - width - 12
        y: root.stacked ? content.y + content.height + 8 : content.y + (content.height - height) / 2
        spacing: 8
        PosDialogButton {
            objectName: "updateBannerLater"
            kind: "text"
            text: L10n.posText("updateLater", "Later", L10n.revision)
            onClicked: banner.later()
        }
        PosDialogButton {
            objectName: "updateBannerUpdate"
            icon: "download"
            enabled: banner.canUpdate
            opacity: enabled ? 1 : 0.45
            text: L10n.posText("updateAction", "Update", L10n.revision)
            onClicked: banner.download()
        }
    }
}
