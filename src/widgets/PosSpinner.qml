import QtQuick

// A circular progress arc. It turns only while shown in a window that is on
// screen: a hidden or minimised window draws no frames for it.
Item {
    id: root
    property color color: "white"
    property real strokeWidth: 2
    property bool running: visible && Window.window !== null
                           && Window.visibility !== Window.Hidden && Window.visibility !== Window.Minimized
    implicitWidth: 22
    implicitHeight: 22

    // Most buttons carry a spinner that never shows: its canvas and animator
    // are made when it first shows, not with every button on a screen.
    Loader {
        anchors.fill: parent
        active: root.visible
        sourceComponent: Canvas {
            id: canvas
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const r = Math.min(width, height) / 2 - root.strokeWidth / 2
                ctx.lineWidth = root.strokeWidth
                ctx.lineCap = "round"
                ctx.strokeStyle = root.color
                ctx.beginPath()
                ctx.arc(width / 2, height / 2, r, 0, Math.PI * 1.5)
                ctx.stroke()
            }
            Connections {
                target: root
                function onColorChanged() { canvas.requestPaint() }
            }
            RotationAnimator on rotation {
                from: 0
                to: 360
                duration: 900
                loops: Animation.Infinite
                running: root.running
            }
        }
    }
}
