import QtQuick
import Kovra.Kit

// The inside of the notifications panel, over its state.
Item {
    id: body
    required property var panel
    readonly property var st: panel.panelState
    readonly property color accent: Theme.primary

    implicitWidth: 440
    implicitHeight: 640

    Column {
        id: top
        x: 16
        y: 16
        width: body.width - 32
        spacing: 12

        Row {
            width: parent.width
            spacing: 12
            Rectangle {
                id: bellTile
                width: 44
                height: 44
                radius: 12
                color: Theme.softBackground(body.accent, Theme.dark)
                PosIcon {
                    anchors.centerIn: parent
                    width: 22
                    height: 22
                    name: "notifications_active"
                    color: Theme.softForeground(body.accent, Theme.dark)
                }
            }
            Column {
                width: parent.width - bellTile.width - parent.spacing
                       - (closeButton.visible ? closeButton.width + parent.spacing : 0)
                anchors.verticalCenter: parent.verticalCenter
                PosText {
                    text: L10n.text("waiterNavAlerts", L10n.revision)
                    font.pixelSize: 20
                    font.weight: Font.ExtraBold
                }
                PosText {
                    objectName: "notificationsStatus"
                    text: body.st.statusText
                    color: body.st.unreadCount > 0 ? Theme.inkFor(body.accent, Theme.dark) : Theme.inkFaint
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }
            PosIconButton {
                id: closeButton
                objectName: "notificationsClose"
                visible: !body.panel.embedded
                anchors.verticalCenter: parent.verticalCenter
                icon: "close"
                color: Theme.inkMuted
                tooltip: L10n.text("commonClose", L10n.revision)
                onClicked: Overlays.dismissFrom(body.panel)
            }
        }

        Item {
            objectName: "notificationsActions"
            visible: !body.st.empty
            width: parent.width
            height: visible ? 36 : 0
            PosTextAction {
                objectName: "notificationsMarkAllRead"
                visible: body.st.unreadCount > 0
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.text("waiterNotificationsMarkAllRead", L10n.revision)
                color: Theme.inkFor(body.accent, Theme.dark)
                onClicked: body.st.markAllRead()
            }
            PosTextAction {
                objectName: "notificationsClear"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: L10n.text("commonClear", L10n.revision)
                color: Theme.inkFor("#DC2626", Theme.dark)
                onClicked: body.st.clear()
            }
        }
    }

    PosEmptyState {
        objectName: "notificationsEmpty"
        visible: body.st.empty
        anchors.top: top.bottom
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        availableHeight: height
        icon: "notifications_none"
        title: L10n.text("waiterAlertsEmptyTitle", L10n.revision)
        message: body.st.emptySubtitle
        accent: body.accent
    }

    Flickable {
        id: list
        objectName: "notificationsList"
        visible: !body.st.empty
        anchors.top: top.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        clip: true
        contentWidth: width
        contentHeight: cards.implicitHeight + 24
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: cards
            x: 16
            width: list.width - 32
            spacing: 10

            StaffNotificationSection {
                objectName: "notificationsTodayLabel"
                visible: body.st.today.length > 0
                text: L10n.text("waiterNotificationsToday", L10n.revision)
            }
            Repeater {
                model: body.st.todayModel
                delegate: StaffNotificationCard {
                    required property var alert
                    modelData: alert
                    width: cards.width
                    onDismissed: (id) => body.st.dismiss(id)
                }
            }
            StaffNotificationSection {
                objectName: "notificationsEarlierLabel"
                visible: body.st.earlier.length > 0
                topGap: body.st.today.length > 0 ? 8 : 0
                text: L10n.text("waiterNotificationsEarlier", L10n.revision)
            }
            Repeater {
                model: body.st.earlierModel
                delegate: StaffNotificationCard {
                    required property var alert
                    modelData: alert
                    width: cards.width
                    onDismissed: (id) => body.st.dismiss(id)
                }
            }
        }
    }
}
