import QtQuick
import Kovra.Kit
import Kovra.Catalog
import "qrc:/widgets"

// In place of a photo that failed: the initials on a soft accent wash.
Rectangle {
    // The menu item card this piece belongs to.
    property Item tile: null
    objectName: "cardInitialsPlaceholder"
    color: Theme.surface
    clip: true
    // Top left to bottom right: a vertical wash turned by 45 degrees.
    Rectangle {
        anchors.centerIn: parent
        width: Math.hypot(parent.width, parent.height)
        height: width
        rotation: -45
        gradient: Gradient {
            GradientStop { position: 0; color: tile.softBackground }
            GradientStop { position: 1; color: Qt.tint(Theme.surface, Theme.alpha(tile.accent, 0.08)) }
        }
    }
    Rectangle {
        anchors.centerIn: parent
        width: 40
        height: 40
        radius: 20
        color: Theme.alpha(Theme.surface, 0.85)
        border.width: 1
        border.color: Theme.alpha(tile.accent, 0.20)
        PosText {
            anchors.centerIn: parent
            text: tile.initials
            font.pixelSize: 15
            font.weight: 900
            font.letterSpacing: -0.3
            color: tile.softForeground
        }
    }
}
