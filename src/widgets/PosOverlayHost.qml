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

    PosToastLayer {
        anchors.fill: parent
    }

    Component.onCompleted: Overlays.attachHost(root)
    Component.onDestruction: Overlays.detachHost(root)
}
