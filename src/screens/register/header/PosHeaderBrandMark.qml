import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The restaurant's logo in a white box shaped by the logo, or the storefront
// tile without one.
Item {
    id: root
    property string logoUrl: ""
    property color accentColor: Theme.primary
    property bool compact: false
    readonly property bool hasLogo: logoUrl.length > 0

    implicitWidth: hasLogo ? logo.implicitWidth + 12 : 34
    implicitHeight: 34

    Rectangle {
        visible: !root.hasLogo
        anchors.fill: parent
        radius: 10
        color: Theme.softBackground(root.accentColor, Theme.dark)
        PosIcon {
            anchors.centerIn: parent
            width: 18; height: 18
            name: "storefront"
            color: Theme.softForeground(root.accentColor, Theme.dark)
        }
    }
    Rectangle {
        visible: root.hasLogo
        anchors.fill: parent
        radius: 10
        color: "white"
        border.width: 1
        border.color: "#E2E8F0"
        PosNetworkLogo {
            id: logo
            objectName: "brandLogo"
            anchors.centerIn: parent
            width: implicitWidth
            height: implicitHeight
            url: root.logoUrl
            maxWidth: root.compact ? 64 : 88
            logoHeight: 28
            squareSize: 28
            placeholder: Component {
                PosSpinner { width: 16; height: 16; anchors.centerIn: parent; color: root.accentColor }
            }
            errorBuilder: Component {
                Item {
                    PosIcon {
                        anchors.centerIn: parent
                        width: 18; height: 18
                        name: "storefront"
                        color: Theme.softForeground(root.accentColor, Theme.dark)
                    }
                }
            }
        }
    }
}
