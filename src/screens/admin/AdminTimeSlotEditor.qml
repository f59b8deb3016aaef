import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// Creating or editing a menu time slot. Closes with {name, start, end, days,
// active} on Save; the body is built by AdminTimeSlotsState.
AdminPanelFrame {
    id: root
    property string name: ""
    property string start: "09:00"
    property string end: "17:00"
    property var days: []
    property bool active: true
    property bool editing: false
    readonly property var dayLabels: ["Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"]
    readonly property bool overnight: minutes(end) <= minutes(start)
    // The same start and end: the slot runs the whole day, said before it is saved.
    readonly property bool allDay: minutes(end) === minutes(start)
    // Set by a Save with a blank name; the editor stays open and says why.
    property bool nameMissing: false

    function save() {
        if (root.name.trim().length === 0) {
            root.nameMissing = true
            return false
        }
        Overlays.closeFrom(root, { name: root.name, start: root.start, end: root.end,
                                   days: root.days, active: root.active })
        return true
    }

    function minutes(text) {
        const parts = text.split(":")
        return parseInt(parts[0]) * 60 + parseInt(parts[1])
    }
    function toggleDay(index) {
        const next = root.days.slice()
        const at = next.indexOf(index)
        if (at >= 0)
            next.splice(at, 1)
        else
            next.push(index)
        root.days = next
    }
    function pick(isEnd) {
        const text = isEnd ? root.end : root.start
        const parts = text.split(":")
        Overlays.showDialog("qrc:/widgets/PosTimePickerDialog.qml",
                            { hour: parseInt(parts[0]), minute: parseInt(parts[1]),
                              title: isEnd ? L10n.text("adminEndTime", L10n.revision)
                                           : L10n.text("adminStartTime", L10n.revision) },
                            function(picked) {
                                if (typeof picked !== "string" || picked.length === 0)
                                    return
                                if (isEnd) root.end = picked
                                else root.start = picked
                            })
    }

    PosDialogShell {
        anchors.fill: parent
        fullScreen: true
        maxWidth: 440
        icon: "schedule"
        title: root.editing ? L10n.text("adminEditTimeSlot", L10n.revision) : L10n.text("adminNewTimeSlot", L10n.revision)
        closeAction: function() { Overlays.dismissFrom(root) }

        Column {
            width: parent.width
            spacing: 12
            Column {
                width: parent.width
                spacing: 4
                PosText { text: L10n.text("adminName", L10n.revision); font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
                TextField {
                    objectName: "nameField"
                    width: parent.width
                    text: root.name
                    onTextEdited: { root.name = text; root.nameMissing = false }
                    // After the overlay has focused the panel itself.
                    Component.onCompleted: Qt.callLater(forceActiveFocus)
                }
                PosText {
                    objectName: "nameError"
                    visible: root.nameMissing
                    text: L10n.text("adminEnterName", L10n.revision)
                    color: Theme.inkFor("#B42318", Theme.dark)
                    font.pixelSize: 12
                }
            }
            Row {
                width: parent.width
                spacing: 10
                Repeater {
                    model: [false, true]
                    delegate: Column {
                        required property bool modelData
                        width: (parent.width - 10) / 2
                        spacing: 4
                        PosText {
                            text: modelData ? L10n.text("adminEndTime", L10n.revision) : L10n.text("adminStartTime", L10n.revision)
                            font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted
                        }
                        Item {
                            objectName: modelData ? "endField" : "startField"
                            width: parent.width
                            height: 48
                            PosBox { anchors.fill: parent; radius: 12; color: Theme.surfaceMuted; borderWidth: 1; borderColor: Theme.border }
                            PosIcon { x: 12; anchors.verticalCenter: parent.verticalCenter; width: 18; height: 18; name: "schedule"; color: Theme.inkMuted }
                            PosText {
                                x: 40
                                anchors.verticalCenter: parent.verticalCenter
                                text: Qt.formatTime(new Date(2000, 0, 1, parseInt((modelData ? root.end : root.start).split(":")[0]),
                                                             parseInt((modelData ? root.end : root.start).split(":")[1])),
                                                    "h:mm AP")
                                font.weight: Font.DemiBold
                            }
                            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: root.pick(modelData) }
                        }
                    }
                }
            }
            PosText {
                objectName: "windowHint"
                visible: root.overnight
                width: parent.width
                text: root.allDay ? L10n.text("adminAllDayHint", L10n.revision) : L10n.text("adminOvernightHint", L10n.revision)
                color: Theme.inkMuted
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
            Row {
                width: parent.width
                spacing: 8
                Switch {
                    objectName: "activeSwitch"
                    checked: root.active
                    onToggled: root.active = checked
                }
                PosText { anchors.verticalCenter: parent.verticalCenter; text: L10n.text("adminActive", L10n.revision); font.weight: Font.DemiBold }
            }
            PosText { text: L10n.text("adminDays", L10n.revision); font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
            PosText { width: parent.width; text: L10n.text("adminDaysHint", L10n.revision); font.pixelSize: 12; color: Theme.inkMuted; wrapMode: Text.Wrap }
            Flow {
                width: parent.width
                spacing: 6
                Repeater {
                    model: 7
                    delegate: Item {
                        required property int index
                        readonly property bool selected: root.days.indexOf(index) >= 0
                        objectName: "dayToggle" + index
                        width: 40
                        height: 40
                        PosBox {
                            anchors.fill: parent
                            radius: 12
                            color: parent.selected ? Theme.fillFor(Theme.primary) : Theme.surfaceMuted
                            borderWidth: 1
                            borderColor: parent.selected ? Theme.primary : Theme.border
                        }
                        PosText {
                            anchors.centerIn: parent
                            text: root.dayLabels[index]
                            color: parent.selected ? "white" : Theme.ink
                            font.weight: Font.Bold
                        }
                        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: root.toggleDay(index) }
                    }
                }
            }
        }

        footer: PosDialogActionFooter {
            confirmLabel: L10n.text("commonSave", L10n.revision)
            onCancelled: Overlays.dismissFrom(root)
            onConfirmed: root.save()
        }
    }
}
