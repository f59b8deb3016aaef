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
    implicitHeight: visible ? content.implicitHeight + 16 : 0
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
        width: parent.width - 24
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
            width: parent.width - 36 - buttons.width - 24
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            PosText {
                objectName: "updateBannerTitle"
                width: parent.width
                text: banner.title
                font.pixelSize: 14
                font.weight: Font.Bold
                elide: Text.ElideRight
            }
            PosText {
                objectName: "updateBannerBody"
                width: parent.width
                text: banner.body
                font.pixelSize: 12
                color: Theme.inkMuted
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
        }
        Row {
            id: buttons
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            PosDialogButton {
                objectName: "updateBannerLater"
                kind: "text"
                text: L10n.posText("updateLater", "Later", L10n.revision)
                onClicked: banner.later()
            }
            PosDialogButton {
                objectName: "updateBannerUpdate"
                icon: "system_update"
                enabled: banner.canUpdate
                opacity: enabled ? 1 : 0.45
                text: L10n.posText("updateAction", "Update", L10n.revision)
                onClicked: banner.download()
            }
        }
    }
}
