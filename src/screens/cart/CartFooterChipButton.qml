import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A small icon-and-label button of the footer (Discount, Totals).
Rectangle {
    id: root
    property string icon: ""
    property string text: ""
    property bool tinted: false
    signal clicked()
    width: row.implicitWidth + 24
    height: Theme.handheld(Window.width, Window.height) ? 44 : 36
    radius: 10
    color: tinted ? Theme.softBackground(Theme.primary, Theme.dark) : Theme.surfaceMuted
    border.color: tinted ? Theme.alpha(Theme.primary, 0.4) : Theme.border
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        PosIcon { width: 16; height: 16; name: root.icon; color: root.tinted ? Theme.softForeground(Theme.primary, Theme.dark) : Theme.inkMuted; anchors.verticalCenter: parent.verticalCenter }
        PosText { text: root.text; font.weight: Font.DemiBold; color: root.tinted ? Theme.softForeground(Theme.primary, Theme.dark) : Theme.inkMuted; anchors.verticalCenter: parent.verticalCenter }
    }
    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: root.clicked() }
}
