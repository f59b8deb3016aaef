import QtQuick
import Kovra.Kit
import Kovra.SettingsKit

// The platform's logo: the branding's admin logo from the server, else (and
// while it loads or when it fails) the logo shipped with the app.
Item {
    id: root
    objectName: "platformLogo"
    // Set by PosAuthScaffold's platform logo slot.
    property var branding: null
    property string serverUrl: ""
    property real logoHeight: 44
    property real maxWidth: 300
    // The shipped logo carries room above and below its mark: cropped, only
    // the middle half of its box shows.
    property bool crop: false
    readonly property bool showsNetworkLogo: network.status === Image.Ready
    // The shipped logo's box: as high as asked (half when cropped), as wide as
    // the logo drawn at that height, within the maximum width.
    readonly property real shippedWidth: Math.min(root.maxWidth, shipped.implicitHeight > 0
        ? root.logoHeight * shipped.implicitWidth / shipped.implicitHeight : root.logoHeight)
    readonly property real shippedHeight: root.crop ? root.logoHeight / 2 : root.logoHeight

    PosBrandingLook {
        id: look
        branding: root.branding
        serverUrl: root.serverUrl
    }

    implicitWidth: showsNetworkLogo ? Math.min(root.maxWidth, network.paintedWidth) : shippedWidth
    implicitHeight: showsNetworkLogo ? root.logoHeight : shippedHeight

    Item {
        objectName: "appMark"
        visible: !root.showsNetworkLogo
        anchors.centerIn: parent
        width: root.shippedWidth
        height: root.shippedHeight
        clip: root.crop
        Image {
            id: shipped
            objectName: "appMarkImage"
            anchors.centerIn: parent
            width: root.shippedWidth
            height: root.logoHeight
            source: "qrc:/assets/images/app_logo.png"
            fillMode: Image.PreserveAspectFit
            smooth: true
            mipmap: true
        }
    }
    Image {
        id: network
        objectName: "adminLogo"
        anchors.centerIn: parent
        width: root.maxWidth
        height: root.logoHeight
        source: look.adminLogoSource
        asynchronous: true
        fillMode: Image.PreserveAspectFit
        sourceSize.height: Math.round(root.logoHeight * Screen.devicePixelRatio)
        opacity: status === Image.Ready ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 160 } }
    }
}
