import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.Screens
import "qrc:/widgets"

// Invites a user without a POS PIN to set one; zero size while hidden.
Item {
    id: root
    objectName: "posPinBanner"

    property var controller: typeof PosController !== "undefined" ? PosController : null
    readonly property alias state: banner
    readonly property color accent: Theme.primary
    // The shell opens the set-PIN page and reports a save with pinSaved().
    signal openSetPin()

    PinBannerState {
        id: banner
        controller: root.controller
    }

    implicitHeight: banner.shown ? panel.height + 8 : 0
    height: implicitHeight
    visible: banner.shown
    clip: true

    Rectangle {
        id: panel
        x: 16
        y: 8
        width: root.width - 32
        height: content.implicitHeight + 24
        radius: 16
        color: Theme.softBackground(root.accent, Theme.dark)
        border.width: 1
        border.color: Theme.alpha(root.accent, 0.18)

        Row {
            id: content
            x: 12; y: 12
            width: parent.width - 24
            spacing: 12
            Rectangle {
                width: 36; height: 36; radius: 10
                color: Theme.dark ? "#111827" : "white"
                PosIcon { objectName: "pinBannerIcon"; anchors.centerIn: parent; width: 20; height: 20; name: "pin"; color: root.accent }
            }
            Column {
                width: content.width - 36 - 20 - 24
                spacing: 4
                PosText {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: L10n.text("pinBannerTitle", L10n.revision)
                    color: Theme.softForeground(root.accent, Theme.dark)
                    font.weight: Font.ExtraBold
                }
                PosText {
                    width: parent.width
                    wrapMode: Text.WordWrap
                    text: L10n.text("pinBannerBody", L10n.revision)
                    color: Theme.inkMuted
                    font.pixelSize: 12
                    lineHeight: 1.35
                }
                Row {
                    spacing: 4
                    // Kit text buttons: the labels read as written, not in capitals.
                    x: -sidePadding
                    readonly property real sidePadding: setNow.sidePadding
                    PosDialogButton {
                        id: setNow
                        objectName: "pinBannerSetNow"
                        kind: "text"
                        text: L10n.text("pinPromptSetNow", L10n.revision)
                        textColor: Theme.softForeground(root.accent, Theme.dark)
                        onClicked: root.openSetPin()
                    }
                    PosDialogButton {
                        objectName: "pinBannerNotNow"
                        kind: "text"
                        text: L10n.text("pinPromptNotNow", L10n.revision)
                        onClicked: banner.dismiss()
                    }
                }
            }
            PosIconButton {
                objectName: "pinBannerClose"
                width: 28; height: 28
                iconSize: 20
                icon: "close"
                tooltip: L10n.text("commonDismiss", L10n.revision)
                onClicked: banner.dismiss()
            }
        }
    }
}
