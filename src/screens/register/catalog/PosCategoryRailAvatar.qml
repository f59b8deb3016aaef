import QtQuick
import QtQuick.Shapes
import Kovra.Kit
import "qrc:/widgets"

// Square with corners at 0.28 of the edge; the photo while it shows, else the glyph.
Item {
    id: avatar
    property string imageUrl: ""
    property color accentColor: Theme.primary
    property string icon: ""
    property bool selected: false
    property real edge: 52
    width: edge + (selected ? 5 : 0)
    height: width
    Behavior on width { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }
    readonly property real ringRadius: 0.28 * edge + 2.5
    PosShadow {
        visible: avatar.selected
        anchors.fill: parent
        anchors.margins: -spread
        radius: avatar.ringRadius
        shadows: [{ "dx": 0, "dy": 3, "blur": 8, "color": Theme.alpha(avatar.accentColor, 0.3) }]
    }
    // Gradient corner to corner; Qt 6.4's Rectangle only runs one axis.
    Shape {
        anchors.fill: parent
        visible: avatar.selected
        ShapePath {
            strokeWidth: -1
            fillGradient: LinearGradient {
                x1: 0
                y1: 0
                x2: avatar.width
                y2: avatar.height
                GradientStop { position: 0; color: avatar.accentColor }
                GradientStop { position: 1; color: Qt.tint(avatar.accentColor, Qt.rgba(0, 0, 0, 0.18)) }
            }
            startX: avatar.ringRadius
            startY: 0
            PathLine { x: avatar.width - avatar.ringRadius; y: 0 }
            PathArc { x: avatar.width; y: avatar.ringRadius; radiusX: avatar.ringRadius; radiusY: avatar.ringRadius }
            PathLine { x: avatar.width; y: avatar.height - avatar.ringRadius }
            PathArc { x: avatar.width - avatar.ringRadius; y: avatar.height; radiusX: avatar.ringRadius; radiusY: avatar.ringRadius }
            PathLine { x: avatar.ringRadius; y: avatar.height }
            PathArc { x: 0; y: avatar.height - avatar.ringRadius; radiusX: avatar.ringRadius; radiusY: avatar.ringRadius }
            PathLine { x: 0; y: avatar.ringRadius }
            PathArc { x: avatar.ringRadius; y: 0; radiusX: avatar.ringRadius; radiusY: avatar.ringRadius }
        }
    }
    Rectangle {
        id: square
        anchors.centerIn: parent
        width: avatar.edge
        height: avatar.edge
        radius: 0.28 * avatar.edge
        clip: true
        color: avatar.selected ? Theme.softBackground(avatar.accentColor, Theme.dark) : Theme.surfaceMuted
        PosIcon {
            anchors.centerIn: parent
            visible: photo.status !== Image.Ready
            width: avatar.edge >= 48 ? 22 : 18
            height: width
            name: avatar.icon.length > 0 ? avatar.icon : "restaurant"
            color: avatar.selected ? avatar.accentColor : Theme.inkMuted
        }
        Image {
            id: photo
            anchors.fill: parent
            visible: status === Image.Ready
            source: avatar.imageUrl
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            sourceSize.width: Math.round(avatar.edge * Screen.devicePixelRatio)
            sourceSize.height: Math.round(avatar.edge * Screen.devicePixelRatio)
        }
    }
}
