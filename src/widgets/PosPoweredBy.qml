import QtQuick
import Kovra.Kit
import Kovra.SettingsKit

// "Powered by" and the platform's logo: the branding's powered-by logo, else
// the platform logo (also when the powered-by logo fails).
Row {
    id: root
    objectName: "poweredBy"
    property var branding: null
    property string serverUrl: ""
    property bool compact: false
    readonly property real logoHeight: compact ? 28 : 34
    readonly property real maxLogoWidth: compact ? 160 : 200

    PosBrandingLook {
        id: look
        branding: root.branding
        serverUrl: root.serverUrl
    }

    spacing: 10
    Accessible.name: look.platformName

    PosText {
        objectName: "poweredByText"
        anchors.verticalCenter: parent.verticalCenter
        text: look.poweredByText
        font.pixelSize: root.compact ? 12 : 13
        font.weight: 600
        font.letterSpacing: 0.1
        color: Theme.inkMuted
    }
    Item {
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(root.maxLogoWidth + 20, logoLoader.item ? logoLoader.item.implicitWidth : 0)
        height: logoLoader.item ? logoLoader.item.implicitHeight : root.logoHeight
        Loader {
            id: logoLoader
            sourceComponent: look.poweredByLogoUrl.length > 0 ? poweredLogo : platformLogo
        }
    }

    Component {
        id: poweredLogo
        PosNetworkLogo {
            url: look.poweredByLogoUrl
            maxWidth: root.maxLogoWidth
            logoHeight: root.logoHeight
            squareSize: root.logoHeight + 4
            alignment: Qt.AlignLeft | Qt.AlignVCenter
            errorBuilder: platformLogo
        }
    }
    Component {
        id: platformLogo
        PosPlatformLogo {
            branding: root.branding
            serverUrl: root.serverUrl
            logoHeight: root.logoHeight
            maxWidth: root.maxLogoWidth
        }
    }
}
