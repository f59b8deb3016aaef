import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A small tappable chip of the payment sheets.
Rectangle {
    id: root
    property string text: ""
    property bool selected: false
    signal tapped()
    width: label.implicitWidth + 24
    height: 36
    radius: 10
    color: selected ? Theme.softBackground(Theme.primary, Theme.dark) : Theme.surfaceMuted
    border.color: selected ? Theme.primary : Theme.border
    border.width: selected ? 2 : 1
    PosText {
        id: label
        anchors.centerIn: parent
        text: root.text
        font.weight: Font.DemiBold
        color: root.selected ? Theme.softForeground(Theme.primary, Theme.dark) : Theme.ink
    }
    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: root.tapped() }
}
