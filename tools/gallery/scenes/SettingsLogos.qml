import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// Network logos of three shapes (wide, tall, square) in the header's and
// the hero's sizes, the platform logo and the powered-by line.
Column {
    anchors.fill: parent
    anchors.margins: 24
    spacing: 18
    readonly property string base: typeof GalleryLogoServer !== "undefined" ? GalleryLogoServer : ""
    Repeater {
        model: [{ size: "header", maxWidth: 64, height: 28, square: 28 }, { size: "hero", maxWidth: 200, height: 52, square: 88 }]
        delegate: Row {
            required property var modelData
            spacing: 18
            PosText { width: 60; anchors.verticalCenter: parent.verticalCenter; text: modelData.size; color: Theme.inkMuted }
            Repeater {
                model: ["wide", "tall", "square"]
                delegate: Rectangle {
                    required property string modelData
                    width: logo.implicitWidth + 12
                    height: logo.implicitHeight + 12
                    radius: 10
                    color: "white"
                    border.width: 1
                    border.color: "#E2E8F0"
                    PosNetworkLogo {
                        id: logo
                        anchors.centerIn: parent
                        width: implicitWidth
                        height: implicitHeight
                        url: base.length > 0 ? base + "/logos/" + modelData + ".png" : ""
                        maxWidth: parent.parent.modelData.maxWidth
                        logoHeight: parent.parent.modelData.height
                        squareSize: parent.parent.modelData.square
                    }
                }
            }
        }
    }
    Row {
        spacing: 18
        PosPlatformLogo { logoHeight: 60; maxWidth: 200 }
        // As the sign-in frames show it: only the middle half of its box.
        PosPlatformLogo { logoHeight: 120; maxWidth: 300; crop: true }
    }
    PosPoweredBy {}
    PosPoweredBy { compact: true }
    // A line with less room than it wants: the logo gives way.
    PosPoweredBy { maxRowWidth: 150 }
}
