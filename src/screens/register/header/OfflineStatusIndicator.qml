import QtQuick
import Kovra.Kit
import Kovra.SettingsKit
import "qrc:/widgets"

// Offline and sync state: shown while the register is offline or sales wait
// to be sent. The compact form is the mark and a number, after the word
// "Offline" while offline.
Item {
    id: root
    objectName: "offlineStatusIndicator"
    property bool compact: false
    // The gallery's pictures give a state of their own.
    property QtObject preview: null
    readonly property QtObject look: preview ? preview : own
    // Where the holder can send the waiting sales, a tap does it.
    property bool actionable: false
    signal activated()

    PosOfflineStatusState {
        id: own
        connectivity: typeof ConnectivityService !== "undefined" ? ConnectivityService : null
        sync: typeof OrderSyncService !== "undefined" ? OrderSyncService : null
    }

    visible: look.chipShown
    implicitWidth: visible ? row.implicitWidth + (compact ? 14 : 20) : 0
    implicitHeight: 30

    Rectangle {
        anchors.fill: parent
        radius: root.compact ? 10 : 20
        color: root.look.fill
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        PosSpinner {
            visible: root.look.mark === "spinner"
            width: 14; height: 14
            anchors.verticalCenter: parent.verticalCenter
            color: Theme.readableOn(root.look.ink, root.look.fill)
        }
        PosIcon {
            visible: root.look.mark !== "spinner"
            width: 16; height: 16
            anchors.verticalCenter: parent.verticalCenter
            name: visible ? root.look.mark : "cloud_off"
            color: Theme.readableOn(root.look.ink, root.look.fill)
        }
        PosText {
            objectName: "offlineChipText"
            anchors.verticalCenter: parent.verticalCenter
            visible: text.length > 0
            text: root.compact ? root.look.compactText : root.look.label
            font.pixelSize: root.compact ? 11 : 12
            font.weight: root.compact ? Font.Black : Font.Medium
            color: Theme.readableOn(root.look.ink, root.look.fill)
        }
    }
    MouseArea {
        anchors.fill: parent
        enabled: root.actionable && root.visible
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: root.activated()
    }
    HoverHandler { id: hover }
    PosToolTip { text: root.look.tooltip; hovered: hover.hovered && text.length > 0 }
}
