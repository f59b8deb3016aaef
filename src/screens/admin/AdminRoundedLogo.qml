import QtQuick
import Qt5Compat.GraphicalEffects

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
        visible: !root.masked
        source: root.source
        fillMode: Image.PreserveAspectCrop
        smooth: true
        mipmap: true
    }
    Rectangle {
        id: shape
        anchors.fill: parent
        radius: root.cornerRadius
        visible: false
    }
    OpacityMask {
        anchors.fill: parent
        visible: root.masked && root.loaded
        source: picture
        maskSource: shape
    }
}
