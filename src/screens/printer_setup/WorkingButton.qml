import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Kovra.Kit
import "qrc:/widgets"

// A call-to-action button that keeps its label while its work runs: the icon
// gives way to a spinner and taps are ignored.
PosPrimaryButton {
    id: root
    property bool working: false
    property string idleIcon: ""
    property var run: null

    icon: working ? "" : idleIcon
    action: working ? null : run

    BusyIndicator {
        visible: root.working
        running: root.working
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 30
        height: 30
        Material.accent: "white"
    }
}
