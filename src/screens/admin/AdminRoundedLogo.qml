import QtQuick

// A logo clipped to rounded corners (a circle when the radius is half the
// size). Painted, so it rounds under every scene-graph backend. loaded turns
// false when the picture cannot be read, for the caller's fallback.
Item {
    id: root
    property url source
    property real cornerRadius: width / 2
    readonly property bool loaded: picture.status === Image.Ready

    Image {
        id: picture
        visible: false
        source: root.source
        sourceSize.width: Math.max(1, Math.ceil(root.width * 2))
        sourceSize.height: Math.max(1, Math.ceil(root.height * 2))
        fillMode: Image.Stretch
        onStatusChanged: canvas.requestPaint()
    }
    Canvas {
        id: canvas
        anchors.fill: parent
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            if (!root.loaded)
                return
            ctx.beginPath()
            ctx.roundedRect(0, 0, width, height, root.cornerRadius, root.cornerRadius)
            ctx.clip()
            ctx.drawImage(picture, 0, 0, width, height)
        }
    }
    Connections {
        target: root
        function onCornerRadiusChanged() { canvas.requestPaint() }
    }
}
