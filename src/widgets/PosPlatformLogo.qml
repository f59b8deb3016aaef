import QtQuick
import Kovra.Kit
import Kovra.SettingsKit

// The platform's logo: the branding's admin logo from the server, else (and
// while it loads or when it fails) the mark shipped with the app.
Item {
    id: root
    objectName: "platformLogo"
    // Set by PosAuthScaffold's platform logo slot.
    property var branding: null
    property string serverUrl: ""
    property real logoHeight: 44
    property real maxWidth: 300
    // Kept for the frame's call; the shipped mark is drawn whole.
    property bool crop: false
    readonly property bool showsNetworkLogo: network.status === Image.Ready

    PosBrandingLook {
        id: look
        branding: root.branding
        serverUrl: root.serverUrl
    }

    implicitWidth: showsNetworkLogo ? Math.min(root.maxWidth, network.paintedWidth) : shipped.implicitWidth
    implicitHeight: showsNetworkLogo ? root.logoHeight : shipped.implicitHeight

    PosAppMark {
        id: shipped
        objectName: "appMark"
        visible: !root.showsNetworkLogo
        anchors.centerIn: parent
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
