import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// Offline and sync state: shown while the register is offline or sales wait
// to be sent. The compact form is the icon and the waiting count only.
Item {
    id: root
    objectName: "offlineStatusIndicator"
    property var controller: typeof PosController !== "undefined" ? PosController : null
    property bool compact: false
    // Sales queued on this device and not sent yet (the bar's state counts them).
    property int pending: 0
    readonly property bool offline: controller ? controller.isOffline : false

    visible: offline || pending > 0
    implicitWidth: visible ? row.implicitWidth + 16 : 0
    implicitHeight: 30

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: root.offline ? (Theme.dark ? "#451A03" : "#FFFBEB") : Theme.softBackground(Theme.primary)
        border.width: 1
        border.color: root.offline ? "#F59E0B" : Theme.border
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        PosIcon {
            width: 16; height: 16
            anchors.verticalCenter: parent.verticalCenter
            name: root.offline ? "cloud_off" : "sync"
            color: root.offline ? "#B45309" : Theme.softForeground(Theme.primary)
        }
        PosText {
            anchors.verticalCenter: parent.verticalCenter
            visible: text.length > 0
            text: root.compact ? (root.pending > 0 ? String(root.pending) : "")
                               : (root.offline ? "Offline" : "Syncing") + (root.pending > 0 ? " · " + root.pending : "")
            font.pixelSize: 12
            font.weight: Font.Bold
            color: root.offline ? "#B45309" : Theme.softForeground(Theme.primary)
        }
    }
}
