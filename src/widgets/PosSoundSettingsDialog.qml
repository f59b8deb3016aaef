import QtQuick
import QtQuick.Controls
import Kovra.Kit
import Kovra.SettingsKit

// "Sound settings" of the register or, with `kitchen`, "Kitchen sound".
// Every switch and tone is saved at once; Close, Done and the close button
// only close the dialog.
PosDialogShell {
    id: root
    objectName: kitchen ? "kitchenSoundSettings" : "soundSettings"
    property bool kitchen: false
    readonly property alias soundState: sound

    title: kitchen ? "Kitchen sound" : "Sound settings"
    subtitle: kitchen ? "Chime when a new ticket lands on this board."
                      : "Tones for new orders and cart taps on this register."
    icon: kitchen ? "kitchen" : "volume_up"
    maxWidth: kitchen ? 440 : 460
    closeAction: function() { Overlays.closeFrom(root, true) }

    PosSoundSettingsState {
        id: sound
        kitchen: root.kitchen
    }
    Component.onCompleted: sound.start()

    Column {
        width: parent.width
        height: root.kitchen ? 400 : 500
        spacing: 10

        Row {
            visible: !root.kitchen
            width: parent.width
            height: visible ? 48 : 0
            spacing: 8
            Repeater {
                model: [{ "title": "New order", "icon": "notifications_active" },
                        { "title": "Tap / cart", "icon": "touch_app" }]
                delegate: Rectangle {
                    required property var modelData
                    required property int index
                    readonly property bool open: sound.tab === index
                    objectName: "soundTab" + index
                    width: (parent.width - 8) / 2
                    height: 44
                    radius: 12
                    color: open ? Theme.surface : Theme.surfaceMuted
                    border.width: open ? 1 : 0
                    border.color: Theme.border
                    // The open tab stands out as a raised card.
                    PosShadow {
                        objectName: "soundTabShadow"
                        visible: open
                        z: -1
                        anchors.fill: parent
                        anchors.margins: -spread
                        radius: parent.radius
                        shadows: Theme.cardShadows()
                    }
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        PosIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 18; height: 18
                            name: modelData.icon
                            color: open ? Theme.primary : Theme.inkMuted
                        }
                        PosText {
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData.title
                            font.weight: open ? Font.ExtraBold : Font.DemiBold
                            color: open ? Theme.ink : Theme.inkMuted
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: sound.tab = index
                    }
                }
            }
        }

        PosSoundSettingsDialogSwitchRow {
            visible: !root.kitchen
            switchName: "customerVoiceSwitch"
            title: "Customer display sound"
            hint: "Voice and device audio on the customer screen"
            checked: sound.customerVoiceEnabled
            onToggled: function(on) { sound.setCustomerVoiceEnabled(on) }
        }

        PosSoundSettingsDialogSwitchRow {
            switchName: "paneSwitch"
            title: sound.paneSwitchTitle
            checked: sound.paneEnabled
            onToggled: function(on) { sound.setPaneEnabled(on) }
        }

        ListView {
            objectName: "toneList"
            width: parent.width
            height: parent.height - y
            clip: true
            spacing: 4
            model: sound.rows
            boundsBehavior: Flickable.StopAtBounds
            delegate: Rectangle {
                id: toneRow
                required property var modelData
                objectName: "tone_" + modelData.id
                width: ListView.view.width
                height: 46
                radius: 12
                color: modelData.chosen ? Theme.softBackground(Theme.primary, Theme.dark) : "transparent"
                opacity: sound.paneEnabled ? 1 : 0.55
                PosIcon {
                    id: radio
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 20; height: 20
                    name: toneRow.modelData.chosen ? "radio_checked" : "radio_unchecked"
                    color: toneRow.modelData.chosen ? Theme.primary : Theme.inkFaint
                }
                PosText {
                    anchors.left: radio.right
                    anchors.leftMargin: 12
                    anchors.right: tail.left
                    anchors.verticalCenter: parent.verticalCenter
                    text: toneRow.modelData.label
                    elide: Text.ElideRight
                    font.weight: toneRow.modelData.chosen ? Font.Bold : Font.Normal
                }
                Item {
                    id: tail
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    width: 22; height: 22
                    PosSpinner {
                        anchors.fill: parent
                        visible: toneRow.modelData.previewing
                        color: Theme.primary
                    }
                    PosIcon {
                        anchors.fill: parent
                        visible: !toneRow.modelData.previewing
                        name: "play_circle"
                        color: sound.paneEnabled ? Theme.primary : Theme.inkFaint
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    enabled: sound.paneEnabled
                    cursorShape: Qt.PointingHandCursor
                    onClicked: sound.pickTone(toneRow.modelData.id)
                }
            }
        }
    }

    footer: PosDialogActionFooter {
        cancelLabel: L10n.text("commonClose", L10n.revision)
        confirmLabel: L10n.text("commonDone", L10n.revision)
        onCancelled: Overlays.closeFrom(root, true)
        onConfirmed: Overlays.closeFrom(root, true)
    }
}
