import QtQuick
import Kovra.Kit

// One open surface of the overlay host: the barrier and the content in its
// form (bottom sheet, side panel or dialog) with its entrance and exit.
Item {
    id: root

    required property int surfaceId
    required property string form
    required property var content
    required property var properties
    required property real panelWidth
    required property bool useSafeArea
    required property bool closing
    required property real barrierOpacity
    required property bool barrierDismissible
    required property bool barrierModal

    property Item item: null
    property real progress: 0
    // How far a bottom sheet is held down by a drag.
    property real dragOffset: 0
    readonly property bool isSheet: form === "sheet"
    readonly property bool isPanel: form === "panel"

    anchors.fill: parent
    // From the moment it closes, a surface takes no tap or key: during its
    // exit the first tap belongs to what lies beneath, unless the surface
    // closed by itself (then the host catches it, PosOverlayHost).
    enabled: !closing

    Rectangle {
        id: barrier
        objectName: "overlayBarrier"
        visible: root.barrierModal
        anchors.fill: parent
        color: "black"
        opacity: root.barrierOpacity * root.progress
        MouseArea {
            anchors.fill: parent
            // Takes the hover too, so nothing beneath (a tooltip of the register) wakes under a surface.
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onClicked: if (root.barrierDismissible) root.dismissAsked()
            onWheel: function(wheel) { wheel.accepted = true }
        }
    }

    // Bottom sheet: the theme's sheet surface across the width, from below.
    Item {
        id: sheetFrame
        visible: root.isSheet
        // The toolkit's bottom sheets stop at 640 px on wide windows; a
        // sheet may size itself by the window instead.
        width: root.item && typeof root.item.sheetWidthIn === "function"
               ? root.item.sheetWidthIn(parent.width) : Math.min(parent.width, 640)
        x: (parent.width - width) / 2
        height: Math.min(parent.height, keyboardHost.implicitHeight)
        y: parent.height - height * root.progress + root.dragOffset

        // Dragged down past half its height, or flung down, the sheet goes
        // as a tap on the barrier would; a shorter drag settles it back. A
        // list or a control inside that takes the press keeps it, and a
        // press the handler takes does not reach the barrier.
        DragHandler {
            id: sheetDrag
            target: null
            xAxis.enabled: false
            enabled: root.isSheet && root.barrierDismissible && !root.closing
            grabPermissions: PointerHandler.CanTakeOverFromHandlersOfSameType
                             | PointerHandler.ApprovesTakeOverByAnything
            // The speed of the last move: the release itself carries none.
            property real speed: 0
            onTranslationChanged: {
                root.dragOffset = Math.max(0, translation.y)
                speed = centroid.velocity.y
            }
            onActiveChanged: {
                if (active) {
                    settle.stop()
                    speed = 0
                    return
                }
                // A sheet that asks before it goes settles back while it asks.
                if ((root.dragOffset > sheetFrame.height / 2 || speed > 700) && root.dismissAsked())
                    return
                settle.start()
            }
        }
        NumberAnimation {
            id: settle
            target: root
            property: "dragOffset"
            to: 0
            duration: 200
            easing.type: Easing.OutCubic
        }

        PosBox {
            anchors.fill: parent
            visible: !(root.item && root.item.drawsOwnSheet === true)
            topLeftRadius: 24
            topRightRadius: 24
            bottomLeftRadius: 0
            bottomRightRadius: 0
            color: Theme.surface
        }
        PosKeyboardSheetHost {
            id: keyboardHost
            anchors.fill: parent
            windowHeight: root.height
            Item {
                id: sheetSlot
                anchors.fill: parent
                implicitHeight: root.isSheet && root.item ? root.item.implicitHeight : 0
            }
        }
    }

    // Side panel: right edge, 8 px free above, below and to the right.
    Item {
        id: panelFrame
        visible: root.isPanel
        width: root.panelWidth
        height: parent.height - 16
        y: 8
        x: parent.width - 8 - width + (width + 8) * (1 - root.progress)
        opacity: root.progress

        PosKeyboardSheetHost {
            anchors.fill: parent
            windowHeight: root.height
            Item {
                id: panelSlot
                anchors.fill: parent
            }
        }
    }

    // Dialog: the content (a PosDialogShell) places itself in the window.
    Item {
        id: dialogSlot
        visible: root.form === "dialog"
        anchors.fill: parent
        opacity: root.progress
        scale: 0.94 + 0.06 * root.progress
    }

    NumberAnimation {
        id: enter
        target: root
        property: "progress"
        to: 1
        duration: root.isPanel ? 280 : (root.isSheet ? 250 : 160)
        easing.type: Easing.OutCubic
    }
    NumberAnimation {
        id: exit
        target: root
        property: "progress"
        to: 0
        duration: root.isPanel ? 280 : (root.isSheet ? 200 : 120)
        easing.type: Easing.InCubic
        onFinished: Overlays.release(root.surfaceId)
    }

    onClosingChanged: {
        if (closing) {
            enter.stop()
            exit.start()
        }
    }

    Component.onCompleted: {
        Overlays.registerSurface(surfaceId, root)
        const component = typeof content === "string" ? Qt.createComponent(content) : content
        if (!component || component.status !== Component.Ready) {
            console.warn("Overlay content could not be loaded:", component ? component.errorString() : content)
            Overlays.dismiss(surfaceId)
            return
        }
        const slot = isPanel ? panelSlot : (isSheet ? sheetSlot : dialogSlot)
        const made = component.createObject(slot, properties || {})
        if (!made) {
            console.warn("Overlay content could not be created")
            Overlays.dismiss(surfaceId)
            return
        }
        if (isSheet) {
            made.width = Qt.binding(function() { return slot.width })
            made.height = Qt.binding(function() { return slot.height })
        } else {
            made.anchors.fill = slot
        }
        item = made
        if (barrierModal)
            made.forceActiveFocus()
        enter.start()
    }

    Keys.onEscapePressed: if (!closing && barrierDismissible) dismissAsked()

    // A content holding entries not saved yet (holdDismiss answers true) asks
    // first and stays; true when the surface goes.
    function dismissAsked() {
        if (item && typeof item.holdDismiss === "function" && item.holdDismiss())
            return false
        Overlays.dismiss(surfaceId)
        return true
    }
}
