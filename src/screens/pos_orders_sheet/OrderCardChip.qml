import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A stadium chip of the order card: its colour on a light tint, or the
// soft accent colours in the dark theme.
Rectangle {
    id: root
    property string label: ""
    property color tone: Theme.primary
    property string icon: ""
    readonly property color ink: Theme.dark ? Theme.softForeground(tone, Theme.dark) : Theme.inkFor(tone, false)

    height: 24
    width: row.implicitWidth + 16
    radius: 12
    color: Theme.dark ? Theme.softBackground(tone, Theme.dark) : Theme.alpha(tone, 0.10)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        PosIcon {
            visible: root.icon.length > 0
            width: 13
            height: 13
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon
            color: root.ink
        }
        PosText {
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            color: root.ink
            font.pixelSize: 11
            font.weight: Font.Bold
        }
    }
}
