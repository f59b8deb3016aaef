import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// One time slot: its accent strip, window, day timeline and days.
Item {
    id: root
    property var card: ({})
    property bool manage: false
    property bool busy: false
    signal editRequested()
    signal deleteRequested()
    readonly property var dayLabels: ["Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"]
    readonly property color green: "#059669"
    readonly property color accent: !card.active ? Theme.inkFaint : (card.live ? green : Theme.primary)

    objectName: "slotCard_" + card.id
    implicitHeight: column.implicitHeight + 4 + 28

    PosBox {
        anchors.fill: parent
        radius: 16
        color: Theme.surface
        borderWidth: 1
        borderColor: root.card.live ? Theme.alpha(root.green, 0.35) : Theme.border
    }
    PosBox {
        width: parent.width
        height: 4
        topLeftRadius: 16
        topRightRadius: 16
        color: root.accent
    }
    MouseArea {
        anchors.fill: parent
        enabled: root.manage && !root.busy
        onClicked: root.editRequested()
    }
    Column {
        id: column
        x: 14
        y: 18
        width: parent.width - 28
        spacing: 12
        Row {
            width: parent.width
            spacing: 10
            Item {
                width: 38
                height: 38
                PosBox {
                    anchors.fill: parent
                    radius: 12
                    color: root.card.live ? root.green : (!root.card.active ? Theme.surfaceMuted : Theme.softBackground(Theme.primary, Theme.dark))
                }
                PosIcon {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    name: "schedule"
                    color: root.card.live ? "white" : (!root.card.active ? Theme.inkMuted : Theme.softForeground(Theme.primary, Theme.dark))
                }
            }
            Column {
                width: parent.width - 48 - pill.width - 10
                spacing: 3
                Row {
                    width: parent.width
                    spacing: 6
                    PosText {
                        width: Math.min(implicitWidth, parent.width - (livePill.visible ? livePill.width + 6 : 0))
                        text: root.card.name
                        font.pixelSize: 15
                        font.weight: Font.ExtraBold
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                    AdminChip {
                        id: livePill
                        objectName: "livePill"
                        visible: root.card.live === true
                        look: ({ label: L10n.text("adminLiveNow", L10n.revision), background: Theme.softBackground(root.green, Theme.dark),
                                 foreground: Theme.readableOn(Theme.inkFor(root.green, Theme.dark), Theme.softBackground(root.green, Theme.dark)) })
                    }
                }
                Row {
                    spacing: 4
                    PosIcon { width: 14; height: 14; name: "schedule"; color: Theme.inkMuted; anchors.verticalCenter: parent.verticalCenter }
                    PosText {
                        objectName: "slotWindow"
                        text: root.card.window + (root.card.allDay ? "  " + L10n.text("adminAllDayWindow", L10n.revision)
                                                         : root.card.overnight ? "  " + L10n.text("adminOvernight", L10n.revision) : "")
                        color: Theme.inkMuted
                        font.pixelSize: 13
                    }
                }
            }
            AdminChip {
                id: pill
                look: root.card.active
                      ? ({ label: L10n.text("adminActive", L10n.revision), background: Theme.softBackground(root.green, Theme.dark),
                           foreground: Theme.softForeground(root.green, Theme.dark) })
                      : ({ label: L10n.text("adminInactive", L10n.revision), background: Theme.surfaceMuted, foreground: Theme.inkMuted })
            }
        }
        Column {
            width: parent.width
            spacing: 4
            Item {
                width: parent.width
                height: 14
                PosText { text: "12 AM"; font.pixelSize: 11; color: Theme.inkMuted }
                PosText { anchors.horizontalCenter: parent.horizontalCenter; text: L10n.text("adminDayTimeline", L10n.revision); font.pixelSize: 11; color: Theme.inkMuted }
                PosText { anchors.right: parent.right; text: "12 AM"; font.pixelSize: 11; color: Theme.inkMuted }
            }
            Item {
                id: track
                width: parent.width
                height: 10
                PosBox { anchors.fill: parent; radius: 5; color: Theme.surfaceMuted }
                Repeater {
                    model: root.card.segments || []
                    delegate: PosBox {
                        required property var modelData
                        x: modelData.left / 100 * track.width
                        width: modelData.width / 100 * track.width
                        height: track.height
                        radius: 5
                        color: root.card.active ? Theme.primary : Theme.inkFaint
                    }
                }
            }
        }
        Row {
            spacing: 4
            Repeater {
                model: 7
                delegate: Item {
                    required property int index
                    readonly property bool lit: root.card.days ? root.card.days[index] === true : false
                    width: 28
                    height: 28
                    PosBox {
                        anchors.fill: parent
                        radius: 8
                        color: parent.lit ? Theme.softBackground(Theme.primary, Theme.dark) : Theme.surfaceMuted
                    }
                    PosText {
                        anchors.centerIn: parent
                        text: root.dayLabels[index]
                        font.pixelSize: 11
                        font.weight: Font.Bold
                        color: parent.lit ? Theme.softForeground(Theme.primary, Theme.dark) : Theme.inkFaint
                    }
                }
            }
            PosText {
                visible: root.card.everyDay === true
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: 6
                text: L10n.text("adminEveryDay", L10n.revision)
                color: Theme.inkMuted
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }
        Rectangle { visible: root.manage; width: parent.width; height: 1; color: Theme.border }
        Row {
            visible: root.manage
            anchors.right: parent.right
            spacing: 4
            PosIconButton {
                objectName: "editSlot"
                width: 32
                height: 32
                icon: "edit"
                color: Theme.primary
                tooltip: L10n.text("commonEdit", L10n.revision)
                enabled: !root.busy
                opacity: enabled ? 1 : 0.5
                onClicked: root.editRequested()
            }
            PosIconButton {
                objectName: "deleteSlot"
                width: 32
                height: 32
                icon: "delete"
                color: "#DC2626"
                tooltip: L10n.text("commonDelete", L10n.revision)
                enabled: !root.busy
                opacity: enabled ? 1 : 0.5
                onClicked: root.deleteRequested()
            }
        }
    }
}
