import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// One payment method: icon, label and subtitle; the selected one tinted.
Rectangle {
    id: root
    property string icon: "payments"
    property string label: ""
    property string subtitle: ""
    property bool selected: false
    property bool dimmed: false
    property color accent: Theme.primary
    signal tapped()
    height: 76
    radius: 14
    opacity: dimmed ? 0.45 : 1
    color: selected ? Theme.softBackground(root.accent, Theme.dark) : Theme.surface
    border.color: selected ? root.accent : Theme.border
    border.width: selected ? 2 : 1
    PosIcon { x: 12; y: 12; width: 22; height: 22; name: root.icon; color: root.selected ? Theme.softForeground(root.accent, Theme.dark) : Theme.inkMuted }
    Column {
        x: 12
        y: 38
        width: parent.width - 24
        PosText { width: parent.width; text: root.label; font.weight: Font.Bold; elide: Text.ElideRight; maximumLineCount: 1 }
        PosText { width: parent.width; text: root.subtitle; font.pixelSize: 11; color: Theme.inkMuted; wrapMode: Text.Wrap; maximumLineCount: 2; elide: Text.ElideRight }
    }
    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: root.tapped() }
}
