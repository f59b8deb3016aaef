import QtQuick

// Takes the keyboard focus away from a text input when the user presses
// anywhere outside it; the press still reaches its target. The application
// shell wraps everything in one.
Item {
    id: root
    default property alias content: container.data

    // Gets focus when an input loses it, so no input stays focused.
    Item {
        id: focusSink
        objectName: "keyboardDismissSink"
    }

    Item {
        id: container
        anchors.fill: parent
    }

    // Above the content, observing only: a passive grab leaves the press to
    // whatever lies below.
    Item {
        anchors.fill: parent
        z: 1
        PointHandler {
            id: watcher
            acceptedButtons: Qt.AllButtons
            onActiveChanged: {
                if (!active)
                    return
                const focused = root.Window.activeFocusItem
                if (!focused || focused === focusSink)
                    return
                const p = watcher.point.scenePosition
                const topLeft = focused.mapToItem(null, 0, 0)
                const inside = focused.width > 0 && focused.height > 0
                               && p.x >= topLeft.x && p.x < topLeft.x + focused.width
                               && p.y >= topLeft.y && p.y < topLeft.y + focused.height
                if (inside)
                    return
                focusSink.forceActiveFocus()
                Qt.inputMethod.hide()
            }
        }
    }
}
