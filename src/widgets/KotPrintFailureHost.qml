import QtQuick
import Kovra.Kit
import Kovra.Printing

// The print queue's failed kitchen tickets, one blocking dialog at a time,
// above every screen and the lock. Shows nothing while no ticket failed.
FocusScope {
    id: root
    objectName: "kotPrintFailureHost"

    property QtObject coordinator: typeof PrintJobCoordinator !== "undefined" ? PrintJobCoordinator : null
    property QtObject printerStatus: typeof PrinterStatusService !== "undefined" ? PrinterStatusService : null
    readonly property alias hostState: host

    visible: host.showing
    enabled: host.showing

    KotPrintFailureHostState {
        id: host
        coordinator: root.coordinator
        printerStatus: root.printerStatus
    }
    Component.onCompleted: host.viewReady = true

    // The keys come back to whoever had them (the register's scanner input).
    property Item previousFocus: null
    onVisibleChanged: {
        if (visible) {
            previousFocus = Window.activeFocusItem
            forceActiveFocus()
        } else if (previousFocus && previousFocus.visible && previousFocus.enabled) {
            previousFocus.forceActiveFocus()
            previousFocus = null
        }
    }

    // Modal: a tap outside the card, keys and the scanner do nothing; only
    // Escape acts, as the Dismiss button does.
    Keys.onShortcutOverride: (event) => { event.accepted = true }
    Keys.onPressed: (event) => {
        event.accepted = true
        if (event.key === Qt.Key_Escape && !event.isAutoRepeat && host.dialog)
            host.dialog.dismiss()
    }
    Keys.onReleased: (event) => { event.accepted = true }

    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.5)
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        preventStealing: true
        acceptedButtons: Qt.AllButtons
        onWheel: (wheel) => { wheel.accepted = true }
    }

    Loader {
        anchors.centerIn: parent
        width: Math.min(420, root.width - 32)
        active: host.dialog !== null
        sourceComponent: KotPrintFailureDialog {
            dialogState: host.dialog
        }
    }
}
