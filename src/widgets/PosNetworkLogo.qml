import QtQuick
import Kovra.Kit
import Kovra.SettingsKit

// A server logo in a box shaped by its own aspect ratio (tall, square or
// wide; square until known), fitted with "contain" and faded in.
Item {
    id: root
    objectName: "networkLogo"
    property string url: ""
    property real maxWidth: 200
    property real logoHeight: 52
    property real squareSize: logoHeight
    property int alignment: Qt.AlignCenter
    // Shown while loading and on failure.
    property Component placeholder: null
    property Component errorBuilder: null
    readonly property alias logoState: logo
    readonly property bool ready: image.status === Image.Ready
    readonly property bool failed: image.status === Image.Error || (url.length > 0 && logo.source.length === 0)

    PosNetworkLogoState {
        id: logo
        url: root.url
        maxWidth: root.maxWidth
        height: root.logoHeight
        squareSize: root.squareSize
    }

    implicitWidth: logo.boxWidth
    implicitHeight: logo.boxHeight

    Image {
        id: image
        objectName: "networkLogoImage"
        anchors.fill: parent
        source: logo.source
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        horizontalAlignment: (root.alignment & Qt.AlignLeft) ? Image.AlignLeft
                           : (root.alignment & Qt.AlignRight) ? Image.AlignRight : Image.AlignHCenter
        verticalAlignment: (root.alignment & Qt.AlignTop) ? Image.AlignTop
                         : (root.alignment & Qt.AlignBottom) ? Image.AlignBottom : Image.AlignVCenter
        sourceSize.width: Math.round(logo.boxWidth * Screen.devicePixelRatio)
        sourceSize.height: Math.round(logo.boxHeight * Screen.devicePixelRatio)
        smooth: true
        opacity: status === Image.Ready ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 150 } }
    }
    Loader {
        anchors.fill: parent
        active: image.status === Image.Loading && root.placeholder !== null
        sourceComponent: root.placeholder
    }
    Loader {
        objectName: "networkLogoError"
        anchors.fill: parent
        active: root.failed && root.errorBuilder !== null
        sourceComponent: root.errorBuilder
    }
}
