import QtQuick
import Kovra.Kit
import "qrc:/screens/register/more"

// The settings overview at 1280 px, customize (the header's side panel).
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
        onTriggered: { const o = page.overview; o.toggleCustomizing() }
    }
}
