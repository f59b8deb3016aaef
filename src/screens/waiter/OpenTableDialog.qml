import QtQuick
import Kovra.Kit
import Kovra.Waiter
import "qrc:/widgets"

// Seats guests: the guest count, then the order. Closes with the count.
PosDialogShell {
    id: root
    objectName: "openTableDialog"
    property string tableName: ""
    readonly property alias guestsState: guests

    WaiterOpenTableState { id: guests }

    maxWidth: 420
    icon: "table_restaurant"
    accent: guests.availableColors.accent
    // Green in light and dark alike: seating guests at a free table.
    tone: "success"
    title: L10n.text("waiterOpenTableTitle", L10n.revision, { "table": root.tableName })
    subtitle: L10n.text("waiterOpenTableSubtitle", L10n.revision)
    closeAction: function() { Overlays.dismissFrom(root) }

    Column {
        width: parent.width
        spacing: 14
        Rectangle {
            width: parent.width
            height: strip.implicitHeight + 20
            radius: 12
            color: guests.availableColors.background
            border.color: guests.availableColors.border
            Row {
                id: strip
                x: 12; y: 10
                width: parent.width - 24
                spacing: 8
                Rectangle { width: 8; height: 8; radius: 4; color: guests.availableColors.accent; anchors.verticalCenter: parent.verticalCenter }
                PosText {
                    width: parent.width - 16
                    wrapMode: Text.WordWrap
                    color: guests.availableColors.foreground
                    font.pixelSize: 13
                    text: L10n.text("waiterStatusAvailable", L10n.revision) + " · " + L10n.text("waiterTableStatusHintAvailable", L10n.revision)
                }
            }
        }
        PosText { text: L10n.text("waiterGuestsLabel", L10n.revision); font.weight: Font.Bold }
        Flow {
            width: parent.width
            spacing: 8
            Repeater {
                model: guests.quickPicks
                PosChoiceChip {
                    required property int modelData
                    objectName: "guestPick_" + modelData
                    text: String(modelData)
                    selected: guests.guests === modelData
                    showCheck: false
                    onTapped: guests.guests = modelData
                }
            }
        }
        Item {
            width: parent.width
            height: 84
            PosIconButton {
                objectName: "guestsMinus"
                width: 52; height: 52; iconSize: 26
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                icon: "remove"
                background: Theme.surfaceMuted
                enabled: guests.guests > 1
                opacity: enabled ? 1 : 0.4
                onClicked: guests.guests = guests.guests - 1
            }
            Column {
                anchors.centerIn: parent
                PosText { objectName: "guestsValue"; anchors.horizontalCenter: parent.horizontalCenter; text: String(guests.guests); font.pixelSize: 36; font.weight: Font.Black }
                PosText { anchors.horizontalCenter: parent.horizontalCenter; text: L10n.text("waiterGuestsCount", L10n.revision, { "count": guests.guests }); color: Theme.inkMuted }
            }
            PosIconButton {
                objectName: "guestsPlus"
                width: 52; height: 52; iconSize: 26
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                icon: "add"
                background: Theme.surfaceMuted
                enabled: guests.guests < 20
                opacity: enabled ? 1 : 0.4
                onClicked: guests.guests = guests.guests + 1
            }
        }
    }

    footer: Column {
        width: parent ? parent.width : 0
        spacing: 8
        PosDialogButton {
            objectName: "openTableConfirm"
            width: parent.width
            height: 48
            icon: "restaurant_menu"
            fill: guests.availableColors.accent
            text: L10n.text("waiterOpenTableConfirm", L10n.revision)
            onClicked: Overlays.closeFrom(root, guests.guests)
        }
        PosDialogButton {
            objectName: "openTableCancel"
            width: parent.width
            height: 44
            kind: "outlined"
            text: L10n.text("commonCancel", L10n.revision)
            onClicked: Overlays.dismissFrom(root)
        }
    }
}
