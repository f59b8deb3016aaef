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
    // The room the row may take; the logo gives way when it is short.
    property real maxRowWidth: Infinity
    readonly property real logoLimit: Math.max(0, Math.min(maxLogoWidth + 20,
                                                           maxRowWidth - poweredText.implicitWidth - spacing))

    PosBrandingLook {
        id: look
        branding: root.branding
        serverUrl: root.serverUrl
    }

    spacing: 10
    Accessible.name: look.platformName

    PosText {
        id: poweredText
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
        objectName: "poweredByLogoSlot"
        width: Math.min(root.logoLimit, logoLoader.item ? logoLoader.item.implicitWidth : 0)
        clip: true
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
            maxWidth: Math.min(root.maxLogoWidth, root.logoLimit)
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
            maxWidth: Math.min(root.maxLogoWidth, root.logoLimit)
        }
    }
}
