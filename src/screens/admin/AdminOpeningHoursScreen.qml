import QtQuick
import QtQuick.Controls
import Kovra.Kit
import "qrc:/widgets"

// Hours & availability, as a page over the back office. Every rule lives in AdminOpeningHoursState.
Rectangle {
    id: root
    objectName: "adminOpeningHoursScreen"
    property QtObject state: null
    readonly property bool weekly: state ? state.weeklyEnabled : false

    color: Theme.canvas
    Component.onCompleted: Qt.callLater(function() { if (root && root.state) root.state.load() })

    // The picker names the time it sets and the day it belongs to.
    function pick(day, dayLabel, index, isEnd, text) {
        const parts = text.split(":")
        Overlays.showDialog("qrc:/widgets/PosTimePickerDialog.qml",
                            { hour: Math.min(23, parseInt(parts[0])), minute: Math.min(59, parseInt(parts[1])),
                              title: isEnd ? L10n.text("storeClosingTime", L10n.revision)
                                           : L10n.text("storeOpeningTime", L10n.revision),
                              subtitle: dayLabel },
                            function(picked) {
                                if (typeof picked === "string" && picked.length > 0 && root.state)
                                    root.state.setShiftTime(day, index, isEnd, picked)
                            })
    }

    AdminPageBar {
        id: bar
        width: parent.width
        title: L10n.text("adminHours", L10n.revision)
        onClose: Overlays.dismissFrom(root)
        PosIconButton {
            objectName: "refreshButton"
            width: 44
            height: 44
            icon: "refresh"
            color: Theme.ink
            tooltip: L10n.text("commonRefresh", L10n.revision)
            enabled: root.state ? !root.state.loading && !root.state.saving : false
            opacity: enabled ? 1 : 0.5
            onClicked: root.state.load()
        }
    }

    Item {
        anchors.top: bar.bottom
        anchors.bottom: footer.top
        width: parent.width

        PosSpinner {
            objectName: "hoursSpinner"
            visible: root.state === null || root.state.loading
            anchors.centerIn: parent
            width: 32
            height: 32
            color: Theme.primary
        }
        AdminEmptyPane {
            objectName: "hoursErrorPane"
            visible: root.state !== null && !root.state.loading && root.state.errorText.length > 0
            anchors.fill: parent
            icon: "error_outline"
            title: root.state ? root.state.errorText : ""
            message: L10n.text("commonTryAgain", L10n.revision)
            action: retryAction
        }
        Component {
            id: retryAction
            PosDialogButton {
                objectName: "retryButton"
                icon: "refresh"
                text: L10n.text("commonRetry", L10n.revision)
                onClicked: root.state.load()
            }
        }

        Flickable {
            id: form
            objectName: "hoursForm"
            visible: root.state !== null && !root.state.loading && root.state.errorText.length === 0
            anchors.fill: parent
            contentHeight: formColumn.height + 32
            clip: true
            Column {
                id: formColumn
                x: 16
                y: 16
                width: Math.min(form.width - 32, 720)
                spacing: 12

                Item {
                    id: banner
                    objectName: "statusBanner"
                    readonly property var colours: Theme.statusColors(root.state ? root.state.bannerStatus : "pending")
                    width: parent.width
                    height: bannerColumn.implicitHeight + 24
                    PosBox {
                        anchors.fill: parent
                        radius: 14
                        color: banner.colours.bg
                        borderWidth: 1
                        borderColor: Theme.alpha(banner.colours.fg, 0.28)
                    }
                    PosIcon {
                        x: 14
                        y: 14
                        width: 22
                        height: 22
                        name: root.state && root.state.bannerOpen ? "check_circle" : "info_outline"
                        color: banner.colours.fg
                    }
                    Column {
                        id: bannerColumn
                        x: 46
                        y: 12
                        width: parent.width - 60
                        spacing: 2
                        PosText {
                            objectName: "bannerTitle"
                            width: parent.width
                            text: root.state ? root.state.bannerTitle : ""
                            color: banner.colours.fg
                            font.weight: Font.ExtraBold
                            wrapMode: Text.Wrap
                        }
                        PosText {
                            objectName: "bannerDetail"
                            visible: text.length > 0
                            width: parent.width
                            text: root.state ? root.state.bannerDetail : ""
                            color: banner.colours.fg
                            font.pixelSize: 13
                            wrapMode: Text.Wrap
                        }
                    }
                }

                AdminEntityCard {
                    width: parent.width
                    icon: "storefront"
                    title: L10n.text("storeAcceptOnlineOrders", L10n.revision)
                    subtitle: L10n.text("storeAcceptOnlineOrdersHelp", L10n.revision)
                    trailing: Switch {
                        objectName: "acceptSwitch"
                        checked: root.state ? root.state.acceptOnlineOrders : true
                        onToggled: root.state.acceptOnlineOrders = checked
                    }
                }
                AdminEntityCard {
                    width: parent.width
                    icon: "schedule"
                    title: L10n.text("storeScheduleEnabled", L10n.revision)
                    subtitle: L10n.text("storeScheduleEnabledHelp", L10n.revision)
                    trailing: Switch {
                        objectName: "weeklySwitch"
                        checked: root.weekly
                        onToggled: root.state.weeklyEnabled = checked
                    }
                }
                Column {
                    width: parent.width
                    spacing: 4
                    PosText { text: L10n.text("storeTimezone", L10n.revision); font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
                    ComboBox {
                        id: timezoneBox
                        objectName: "timezoneBox"
                        width: parent.width
                        model: root.state ? root.state.timezoneChoices : []
                        currentIndex: root.state ? root.state.timezoneIndex : -1
                        onActivated: function(index) { root.state.timezone = model[index] }
                        // A stored zone comes from the server: shown as plain text.
                        delegate: PosComboItem {
                            required property var modelData
                            required property int index
                            box: timezoneBox
                            choice: index
                            text: modelData
                        }
                    }
                }
                Column {
                    width: parent.width
                    spacing: 4
                    PosText { text: L10n.text("storeClosedMessage", L10n.revision); font.pixelSize: 12; font.weight: 700; color: Theme.inkMuted }
                    TextArea {
                        objectName: "closedMessage"
                        width: parent.width
                        height: 72
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        placeholderText: L10n.text("storeClosedMessageHint", L10n.revision)
                        text: root.state ? root.state.closedMessage : ""
                        onTextChanged: if (root.state && text !== root.state.closedMessage) root.state.closedMessage = text
                    }
                }
                Item {
                    width: parent.width
                    height: 48
                    PosText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: L10n.text("storeScheduleTitle", L10n.revision)
                        font.pixelSize: 16
                        font.weight: Font.ExtraBold
                    }
                    PosDialogButton {
                        objectName: "copyWeekdays"
                        anchors.right: parent.right
                        kind: "text"
                        icon: "content_copy"
                        text: L10n.text("storeCopyWeekdays", L10n.revision)
                        enabled: root.weekly
                        onClicked: root.state.copyMondayToWeekdays()
                    }
                }
                PosText {
                    width: parent.width
                    text: L10n.text("storePosNote", L10n.revision)
                    color: Theme.inkMuted
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
                Repeater {
                    model: root.state ? root.state.days : []
                    delegate: AdminSurfaceCard {
                        id: dayCard
                        required property var modelData
                        objectName: "dayCard_" + modelData.key
                        width: formColumn.width
                        opacity: root.weekly ? 1 : 0.55
                        implicitHeight: dayColumn.implicitHeight + 28
                        Column {
                            id: dayColumn
                            width: parent.width
                            spacing: 8
                            Item {
                                width: parent.width
                                height: 40
                                Row {
                                    anchors.verticalCenter: parent.verticalCenter
                                    spacing: 10
                                    PosText { text: dayCard.modelData.label; font.pixelSize: 15; font.weight: Font.ExtraBold }
                                    PosText { text: dayCard.modelData.countText; color: Theme.inkMuted; font.pixelSize: 13 }
                                }
                                PosDialogButton {
                                    objectName: "addShift_" + dayCard.modelData.key
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    kind: "text"
                                    icon: "add"
                                    text: L10n.text("storeAddShift", L10n.revision)
                                    enabled: dayCard.modelData.canAdd
                                    onClicked: root.state.addShift(dayCard.modelData.key)
                                }
                            }
                            Repeater {
                                model: dayCard.modelData.shifts
                                delegate: Row {
                                    required property var modelData
                                    required property int index
                                    spacing: 8
                                    PosDialogButton {
                                        kind: "outlined"
                                        text: modelData.start
                                        enabled: root.weekly
                                        onClicked: root.pick(dayCard.modelData.key, dayCard.modelData.label, index, false, modelData.start)
                                    }
                                    PosIcon { anchors.verticalCenter: parent.verticalCenter; width: 18; height: 18; name: "arrow_forward"; color: Theme.inkMuted }
                                    PosDialogButton {
                                        kind: "outlined"
                                        text: modelData.end
                                        enabled: root.weekly
                                        onClicked: root.pick(dayCard.modelData.key, dayCard.modelData.label, index, true, modelData.end)
                                    }
                                    PosIconButton {
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: 40
                                        height: 40
                                        icon: "delete"
                                        color: "#B91C1C"
                                        enabled: root.weekly
                                        opacity: enabled ? 1 : 0.5
                                        onClicked: root.state.removeShift(dayCard.modelData.key, index)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Item {
        id: footer
        anchors.bottom: parent.bottom
        width: parent.width
        height: 76
        Rectangle { anchors.fill: parent; color: Theme.surface }
        Rectangle { width: parent.width; height: 1; color: Theme.border }
        PosPrimaryButton {
            objectName: "saveButton"
            anchors.fill: parent
            anchors.margins: 14
            icon: "check"
            text: L10n.text("commonSave", L10n.revision)
            busy: root.state ? root.state.saving : false
            action: root.state && root.state.canSave ? function() { root.state.save() } : null
        }
    }
}
