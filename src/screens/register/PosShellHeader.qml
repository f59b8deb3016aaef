import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The register's top bar in its first form: the restaurant's name and the
// entries the shell hands out (kitchen, orders, notifications, settings).
Rectangle {
    id: root
    objectName: "shellHeader"

    property QtObject shell: null
    property var controller: null
    readonly property bool handheld: shell ? shell.layout === "handheld" : false
    readonly property color accent: Theme.primary

    implicitHeight: Theme.header(56)
    color: Theme.surface

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.border
    }

    Column {
        anchors.left: parent.left
        anchors.leftMargin: root.handheld ? 12 : 16
        anchors.right: actions.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        PosText {
            objectName: "shellTitle"
            width: parent.width
            text: root.controller && root.controller.restaurantName.length > 0 ? root.controller.restaurantName : "POS"
            font.pixelSize: root.handheld ? 13 : 15
            font.weight: root.handheld ? Font.Bold : Font.ExtraBold
            elide: Text.ElideRight
        }
        PosText {
            width: parent.width
            visible: !root.handheld && text.length > 0
            text: root.controller ? root.controller.branchName : ""
            font.pixelSize: 12
            color: Theme.inkMuted
            elide: Text.ElideRight
        }
    }

    Row {
        id: actions
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        PosIconButton {
            objectName: "headerKitchen"
            visible: root.shell !== null && root.shell.canUseKitchen
            icon: "notes"
            iconSize: 19
            width: 38; height: 38
            color: root.shell && root.shell.kotDockOpen ? root.accent : Theme.ink
            tooltip: L10n.text("kitchenDockToggle", L10n.revision)
            onClicked: root.shell.toggleKotDock()
        }
        PosIconButton {
            objectName: "headerOrders"
            visible: !root.handheld && root.controller !== null && root.controller.canViewStaffOrders
            icon: "receipt"
            iconSize: 19
            width: 38; height: 38
            color: Theme.ink
            tooltip: L10n.text("shellOrders", L10n.revision)
            onClicked: root.shell.openOrders()
        }
        PosIconButton {
            objectName: "headerNotifications"
            visible: !root.handheld
            icon: "inbox"
            iconSize: 19
            width: 38; height: 38
            color: root.controller && root.controller.registerBillUnreadCount > 0 ? "#D97706" : Theme.ink
            tooltip: L10n.text("waiterNavAlerts", L10n.revision)
            onClicked: root.shell.openNotifications()
        }
        PosIconButton {
            objectName: "headerSettings"
            visible: root.handheld
            icon: "more_horiz"
            iconSize: 19
            width: 38; height: 38
            color: Theme.ink
            tooltip: "Settings"
            onClicked: root.shell.selectMobileTab(5)
        }
    }
}
