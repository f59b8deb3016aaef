import QtQuick
import "qrc:/widgets"

// A logo clipped to rounded corners (a circle when the radius is half the
// size); the software renderer, which has no masks, shows it square. loaded
// turns false when the picture cannot be read, for the caller's fallback.
Item {
    id: root
    property url source
    property real cornerRadius: width / 2
    readonly property bool loaded: picture.status === Image.Ready
    readonly property bool masked: GraphicsInfo.api !== GraphicsInfo.Software

    Image {
        id: picture
        anchors.fill: parent
        source: root.source
        fillMode: Image.PreserveAspectCrop
        smooth: true
        mipmap: true
        layer.enabled: root.masked
        layer.effect: PosOpacityMask {
            maskSource: Rectangle { width: picture.width; height: picture.height; radius: root.cornerRadius }
        }
    }
}
