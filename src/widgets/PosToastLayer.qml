import QtQuick
import Kovra.Kit

// Draws the toast of the one toast slot (Toasts) at the top of the window:
// it fades in while sliding down, its close button plays that backwards,
// and an upward swipe removes it at once.
Item {
    id: root

    property real topInset: 0
    readonly property real topOffset: topInset + 12
    readonly property color accent: Theme.primary
    property int shownSerial: 0
    // The band a screen handed over (window coordinates), else the window.
    readonly property rect lane: Toasts.lane.width > 0 ? Toasts.lane : Qt.rect(0, 0, root.width, root.height)
    // Where the toast rests: the top of the lane, or under the control a
    // toast may name when it would lie over it.
    readonly property real restY: {
        const top = root.lane.y + root.topOffset
        const clear = Toasts.keepClear
        if (clear.width <= 0 || clear.height <= 0)
            return top
        const left = toast.x
        const overlaps = clear.x < left + toast.width && left < clear.x + clear.width
                         && clear.y < top + toast.height && top < clear.y + clear.height
        return overlaps ? clear.y + clear.height + 8 : top
    }

    Item {
        id: toast
        objectName: "toast"
        visible: Toasts.showing && root.shownSerial === Toasts.serial
        width: Math.min(Kit.toastWidth(root.lane.width), card.implicitWidth)
        height: card.implicitHeight
        x: root.lane.x + (root.lane.width - width) / 2
        y: root.restY - (1 - toast.progress) * 0.18 * height + drag.offset
        opacity: progress
        property real progress: 0

        PosShadow {
            anchors.fill: card
            anchors.margins: -spread
            radius: 16
            shadows: [{ "dx": 0, "dy": 10, "blur": 24, "color": Qt.rgba(0, 0, 0, 0.12) },
                      { "dx": 0, "dy": 1, "blur": 4, "color": Qt.rgba(0, 0, 0, 0.04) }]
        }
        PosBox {
            id: card
            width: parent.width
            implicitWidth: 420
            implicitHeight: Math.max(32, message.implicitHeight) + 20
            height: implicitHeight
            radius: 16
            color: Theme.surface
            borderWidth: 1
            borderColor: Toasts.error ? "#FECACA" : Theme.border

            Rectangle {
                id: badge
                x: 12
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 32
                radius: 9
                color: Toasts.error ? (Theme.dark ? "#4C0519" : "#FEE2E2") : Theme.softBackground(root.accent, Theme.dark)
                PosIcon {
                    anchors.centerIn: parent
                    width: 18
                    height: 18
                    name: Toasts.error ? "error_outline" : "check_circle"
                    color: Toasts.error ? "#DC2626" : root.accent
                }
            }
            PosText {
                id: message
                objectName: "toastMessage"
                anchors.left: badge.right
                anchors.leftMargin: 10
                anchors.right: closeButton.left
                anchors.rightMargin: 2
                anchors.verticalCenter: parent.verticalCenter
                // Qt puts the extra line height below each line; rebalance it.
                anchors.verticalCenterOffset: Math.round(font.pixelSize * (lineHeight - 1) / 2)
                text: Toasts.message
                font.pixelSize: 14
                font.weight: 600
                lineHeight: 1.3
                color: Theme.ink
                wrapMode: Text.Wrap
                // Room for a refusal that names two or three lines of a ticket.
                maximumLineCount: 8
                elide: Text.ElideRight
            }
            PosIconButton {
                id: closeButton
                anchors.right: parent.right
                anchors.rightMargin: 4
                anchors.verticalCenter: parent.verticalCenter
                icon: "close"
                iconSize: 16
                color: Theme.inkFaint
                tooltip: L10n.text("commonDismiss", L10n.revision)
                onClicked: {
                    root.closingSerial = Toasts.serial
                    enter.stop()
                    leave.start()
                }
            }
        }

        DragHandler {
            id: drag
            target: null
            xAxis.enabled: false
            property real offset: active ? Math.min(0, translation.y) : 0
            onActiveChanged: {
                // An upward swipe dismisses at once.
                if (!active && translation.y < -24)
                    Toasts.dismiss(Toasts.serial)
            }
        }
    }

    property int closingSerial: 0

    NumberAnimation {
        id: enter
        target: toast
        property: "progress"
        from: 0
        to: 1
        duration: 220
        easing.type: Easing.OutCubic
    }
    NumberAnimation {
        id: leave
        target: toast
        property: "progress"
        to: 0
        duration: 220
        easing.type: Easing.InCubic
        onFinished: Toasts.dismiss(root.closingSerial)
    }

    function present() {
        leave.stop()
        enter.stop()
        shownSerial = Toasts.serial
        if (Toasts.showing) {
            toast.progress = 0
            enter.start()
        }
    }

    Connections {
        target: Toasts
        function onChanged() {
            if (Toasts.serial !== root.shownSerial)
                root.present()
        }
    }

    Component.onCompleted: {
        Toasts.attachLayer(root)
        present()
    }
    Component.onDestruction: Toasts.detachLayer(root)
}
