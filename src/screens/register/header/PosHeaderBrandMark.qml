import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The restaurant's logo in a white box, or the storefront tile without one.
Item {
    id: root
    property string logoUrl: ""
    property color accentColor: Theme.primary
    property bool compact: false
    readonly property bool hasLogo: logoUrl.length > 0

    implicitWidth: hasLogo ? Math.min(compact ? 64 : 88, logo.status === Image.Ready && logo.implicitHeight > 0
                                      ? 28 * logo.implicitWidth / logo.implicitHeight : 28) + 12 : 34
    implicitHeight: 34

    Rectangle {
        visible: !root.hasLogo
        anchors.fill: parent
        radius: 10
        color: Theme.softBackground(root.accentColor)
        PosIcon {
            anchors.centerIn: parent
            width: 18; height: 18
            name: "storefront"
            color: Theme.softForeground(root.accentColor)
        }
    }
    Rectangle {
        visible: root.hasLogo
        anchors.fill: parent
        radius: 10
        color: "white"
        border.width: 1
        border.color: "#E2E8F0"
        Image {
            id: logo
            objectName: "brandLogo"
            anchors.centerIn: parent
            width: parent.width - 12
            height: 28
            sourceSize.height: 56
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            source: root.logoUrl
            opacity: status === Image.Ready ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 150 } }
        }
        PosSpinner {
            anchors.centerIn: parent
            width: 16; height: 16
            color: root.accentColor
            visible: logo.status === Image.Loading
        }
        PosIcon {
            anchors.centerIn: parent
            width: 18; height: 18
            visible: logo.status === Image.Error
            name: "storefront"
            color: Theme.softForeground(root.accentColor)
        }
    }
}
