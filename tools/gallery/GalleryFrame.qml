import QtQuick
import QtQuick.Controls.Material
import "qrc:/widgets"
import "qrc:/theme"

// One gallery picture: the canvas, the scene, and the overlay host on top.
Rectangle {
    id: frame
    property url sceneUrl
    color: Theme.canvas

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: windowMaterial.accent
    Material.primary: Theme.primary
    Material.background: Theme.canvas
    Material.foreground: Theme.ink

    PosWindowMaterial { id: windowMaterial }

    PosKeyboardDismiss {
        anchors.fill: parent
        Loader {
            anchors.fill: parent
            source: frame.sceneUrl
        }
    }

    PosOverlayHost {}
}
