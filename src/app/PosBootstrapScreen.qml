import QtQuick
import "qrc:/widgets"

// The start-up screen while the register decides its first phase. Its text
// is fixed on purpose: catalogs are not loaded yet.
Rectangle {
    id: root
    objectName: "bootstrapScreen"
    gradient: Gradient {
        GradientStop { position: 0.0; color: ShellLook.startupTint() }
        GradientStop { position: 0.45; color: "black" }
        GradientStop { position: 1.0; color: "black" }
    }

    readonly property real logoSide: ShellLook.logoSide(width, height)

    Column {
        anchors.centerIn: parent
        spacing: 0

        Item {
            objectName: "bootstrapLogo"
            width: root.logoSide
            height: root.logoSide
            anchors.horizontalCenter: parent.horizontalCenter
            Accessible.role: Accessible.Graphic
            Accessible.name: "KOVRA POS"

            Image {
                anchors.fill: parent
                visible: ShellLook.hasLogo
                source: ShellLook.logoUrl
                fillMode: Image.PreserveAspectFit
                sourceSize.width: width
                sourceSize.height: height
            }
            // Drawn mark for builds that carry no logo image.
            Rectangle {
                visible: !ShellLook.hasLogo
                anchors.centerIn: parent
                width: parent.width * 0.62
                height: width
                radius: width * 0.24
                color: ShellLook.brand
                PosText {
                    anchors.centerIn: parent
                    text: "K"
                    color: "white"
                    font.pixelSize: parent.width * 0.56
                    font.weight: 900
                }
            }
        }
        Item { width: 1; height: 20 }
        PosText {
            objectName: "bootstrapText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Connecting…"
            color: Qt.rgba(1, 1, 1, 0.55)
            font.pixelSize: 15
            font.weight: 600
        }
        Item { width: 1; height: 18 }
        PosSpinner {
            anchors.horizontalCenter: parent.horizontalCenter
            color: ShellLook.brand
            strokeWidth: 2.5
        }
    }
}
