import QtQuick

// The window's overlay: every sheet, side panel and dialog opened through
// Overlays and Dialogs, and the toast on top. The application shell places
// one above all its content, filling the window.
Item {
    id: root
    objectName: "overlayHost"
    anchors.fill: parent
    z: 1000

    Repeater {
        model: Overlays
        delegate: PosOverlaySurface {}
    }

    // A surface that closed by itself takes, for a moment, the tap that was
    // on its way to it: nothing beneath (or opened since) gets it.
    MouseArea {
        objectName: "overlayTapCatcher"
        anchors.fill: parent
        z: 1
        enabled: Overlays.catchingTaps
        visible: enabled
        acceptedButtons: Qt.AllButtons
    }

    PosToastLayer {
        anchors.fill: parent
    }

    Component.onCompleted: Overlays.attachHost(root)
    Component.onDestruction: Overlays.detachHost(root)
}
