import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A square picture tile; the fallback icon while loading, on failure and without an address.
// The picture is clipped to the rounded corners; the software renderer,
// which has no masks, shows it square.
Item {
    id: root
    property string source: ""
    property string fallbackIcon: "restaurant"
    property real edge: 40
    readonly property bool masked: GraphicsInfo.api !== GraphicsInfo.Software
    width: edge
    height: edge

    PosBox { anchors.fill: parent; radius: 12; color: Theme.surfaceMuted; borderWidth: 1; borderColor: Theme.border }
    PosIcon {
        visible: picture.status !== Image.Ready
        anchors.centerIn: parent
        width: root.edge * 0.42
        height: width
        name: root.fallbackIcon
        color: Theme.inkMuted
    }
    Image {
        id: picture
        anchors.fill: parent
        anchors.margins: 1
        // Only web addresses: they load through the app's cached network factory.
        source: /^https?:\/\//i.test(root.source) ? root.source : ""
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        visible: status === Image.Ready
        layer.enabled: root.masked
        layer.effect: PosOpacityMask {
            objectName: "thumbMask"
            maskSource: Rectangle { width: picture.width; height: picture.height; radius: 11 }
        }
    }
}
