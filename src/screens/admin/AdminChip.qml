import QtQuick
import Kovra.Kit
import Kovra.Admin
import "qrc:/widgets"

// A status pill: AdminChip { look: AdminKit.statusChip(status) }.
Item {
    id: root
    property var look: ({ label: "", background: Theme.surfaceMuted, foreground: Theme.inkMuted })
    readonly property color foreground: look.foreground

    implicitWidth: label.implicitWidth + 18
    implicitHeight: label.implicitHeight + 8

    PosBox {
        anchors.fill: parent
        radius: height / 2
        color: root.look.background
        borderWidth: 1
        borderColor: Theme.alpha(root.look.foreground, Theme.dark ? 0.28 : 0.22)
    }
    PosText {
        id: label
        anchors.centerIn: parent
        text: root.look.label
        color: root.look.foreground
        font.pixelSize: 12
        font.weight: Font.Bold
        lineHeight: 1.1
    }
}
