import QtQuick
import Kovra.Kit
import Kovra.Waiter
import Kovra.Admin
import "qrc:/widgets"

// The Profile tab: who is signed in, where, and the account and device actions.
Item {
    id: root
    objectName: "waiterProfileScreen"
    property var controller: typeof PosController !== "undefined" ? PosController : null
    readonly property alias profile: profileState

    WaiterProfileState {
        id: profileState
        controller: root.controller
        idleLock: typeof PosIdleLockController !== "undefined" ? PosIdleLockController : null
        themeController: typeof PosThemeController !== "undefined" ? PosThemeController : null
        categoryBar: typeof PosCategoryBarSettings !== "undefined" ? PosCategoryBarSettings : null
        onOpenAdmin: AdminOpeners.openShell("hub")
        localeController: typeof PosLocaleController !== "undefined" ? PosLocaleController : null
    }
    Component.onDestruction: profileState.dispose()

    Flickable {
        anchors.fill: parent
        contentHeight: column.height + 32
        clip: true
        Column {
            id: column
            objectName: "profileColumn"
            // Centred on a wide window, as the Tables tab is.
            x: (root.width - width) / 2
            y: 16
            width: Math.min(root.width - 32, 640)
            spacing: 14
            PosText { text: L10n.text("waiterNavProfile", L10n.revision); font.pixelSize: 26; font.weight: Font.ExtraBold }
            Rectangle {
                width: parent.width
                height: 88
                radius: 18
                color: Theme.surface
                border.color: Theme.border
                Rectangle {
                    id: avatar
                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 56; height: 56; radius: 28
                    color: Theme.alpha(Theme.primary, 0.15)
                    PosText { objectName: "profileAvatar"; anchors.centerIn: parent; text: profileState.avatar; textFormat: Text.PlainText; color: Theme.primaryInk; font.pixelSize: 24; font.weight: Font.Black }
                }
                Column {
                    anchors.left: avatar.right
                    anchors.leftMargin: 14
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    anchors.verticalCenter: parent.verticalCenter
                    PosText { objectName: "profileName"; width: parent.width; text: profileState.name; textFormat: Text.PlainText; font.pixelSize: 17; font.weight: Font.ExtraBold; elide: Text.ElideRight }
                    PosText { visible: profileState.venue.length > 0; width: parent.width; text: profileState.venue; textFormat: Text.PlainText; color: Theme.inkMuted; elide: Text.ElideRight }
                    PosText { text: L10n.text("modePickerWaiterTitle", L10n.revision); color: Theme.primaryInk; font.weight: Font.Bold }
                }
            }
            Repeater {
                model: profileState.tiles
                Rectangle {
                    required property var modelData
                    objectName: "profileTile_" + modelData.key
                    width: column.width
                    height: 62
                    radius: 14
                    color: Theme.surface
                    border.color: Theme.dark ? "#334155" : "#E2E8F0"
                    opacity: modelData.enabled ? 1 : 0.45
                    PosIcon { id: tileIcon; x: 14; anchors.verticalCenter: parent.verticalCenter; width: 22; height: 22; name: modelData.icon; color: Theme.inkMuted }
                    Column {
                        anchors.left: tileIcon.right
                        anchors.leftMargin: 14
                        anchors.right: parent.right
                        anchors.rightMargin: 36
                        anchors.verticalCenter: parent.verticalCenter
                        PosText { text: modelData.title; font.weight: Font.Bold }
                        PosText { visible: modelData.subtitle.length > 0; width: parent.width; text: modelData.subtitle; font.pixelSize: 12; color: Theme.inkMuted; elide: Text.ElideRight }
                    }
                    PosIcon { anchors.right: parent.right; anchors.rightMargin: 12; anchors.verticalCenter: parent.verticalCenter; width: 18; height: 18; name: "chevron_right"; color: Theme.inkFaint }
                    MouseArea {
                        anchors.fill: parent
                        enabled: modelData.enabled
                        onClicked: profileState.activate(modelData.key)
                    }
                }
            }
            PosPrimaryButton {
                objectName: "profileSignOut"
                width: parent.width
                expand: true
                color: "#DC2626"
                icon: "logout"
                text: L10n.text("commonSignOut", L10n.revision)
                action: function() { profileState.activate("signOut") }
            }
        }
    }
}
