import QtQuick
import Kovra.Kit
import "qrc:/screens/register/more"

// The 380 px settings panel with Support open: the help entry's subtitle whole.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "#66000000" }
    Rectangle {
        anchors.right: parent.right; anchors.top: parent.top; anchors.bottom: parent.bottom
        anchors.margins: 8
        width: 380
        radius: 20
        color: Theme.canvas
        PosMobileSettingsPage { id: page; anchors.fill: parent; color: "transparent"; closeAction: function() {} }
    }
    Timer {
        interval: 300
        running: true
        onTriggered: page.overview.toggleCategory(6)
    }
}
