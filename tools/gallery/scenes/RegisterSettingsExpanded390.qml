import QtQuick
import Kovra.Kit
import "qrc:/screens/register/more"

// The settings overview at 390 px, expanded (the handheld's sixth page).
Item {
    anchors.fill: parent
    PosMobileSettingsPage { id: page; anchors.fill: parent }
    Timer {
        interval: 300
        running: true
        onTriggered: { const o = page.overview; o.toggleCategory(0); o.toggleCategory(3); o.toggleCategory(5) }
    }
}
