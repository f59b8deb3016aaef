import QtQuick
import "qrc:/widgets"

// The turning orb of the empty insights card; still when the desktop asks
// for reduced motion.
Canvas {
    id: root
    property real t: 0
    readonly property bool moving: !Motion.reduced && visible
    onTChanged: requestPaint()

    NumberAnimation on t {
        id: motion
        from: 0
        to: 1
        duration: 2800
        loops: Animation.Infinite
        running: root.moving
    }

    onPaint: {
        const ctx = getContext("2d")
        const w = width, h = height
        const r = Math.min(w, h) / 2
        const cx = w / 2, cy = h / 2
        ctx.reset()
        ctx.save()
        ctx.beginPath()
        ctx.arc(cx, cy, r, 0, 2 * Math.PI)
        ctx.clip()
        const sweep = ctx.createConicalGradient(cx, cy, -root.t * 2 * Math.PI)
        sweep.addColorStop(0.0, "#3DDC8C")
        sweep.addColorStop(0.25, "#3EE0FF")
        sweep.addColorStop(0.5, "#2F7BFF")
        sweep.addColorStop(0.75, "#B07CFF")
        sweep.addColorStop(1.0, "#3DDC8C")
        ctx.fillStyle = sweep
        ctx.fillRect(0, 0, w, h)
        const disc = ctx.createRadialGradient(cx, cy, 0, cx, cy, r)
        disc.addColorStop(0.0, "#8FD4FF")
        disc.addColorStop(0.55, "#2F7BFF")
        disc.addColorStop(1.0, "#12305C")
        ctx.fillStyle = disc
        ctx.beginPath()
        ctx.arc(cx, cy, 0.62 * r, 0, 2 * Math.PI)
        ctx.fill()
        ctx.restore()
        ctx.strokeStyle = Qt.rgba(1, 1, 1, 0.85)
        ctx.lineWidth = 1.2
        ctx.beginPath()
        ctx.arc(cx, cy, r - 0.6, 0, 2 * Math.PI)
        ctx.stroke()
    }
}
