import QtQuick
import Kovra.Kit

// One choice of a settings picker: icon tile, title over hint, and a check
// mark on the current one, which is tinted with the accent's soft colours.
Rectangle {
    id: row
    property string icon: ""
    property string title: ""
    property string hint: ""
    property bool current: false
    property color accent: Theme.primary
    signal clicked()

    width: parent ? parent.width : 0
    height: content.implicitHeight + 20
    radius: 14
    color: current ? Theme.softBackground(accent, Theme.dark) : (mouse.containsMouse ? Theme.alpha(accent, 0.05) : "transparent")
    border.width: 1
    border.color: current ? Theme.alpha(accent, 0.35) : Theme.border

    Row {
        id: content
        x: 12
        y: 10
        width: parent.width - 24
        spacing: 12
        Rectangle {
            visible: row.icon.length > 0
            width: visible ? 36 : 0
            height: 36
            radius: 10
            anchors.verticalCenter: parent.verticalCenter
            color: row.current ? Theme.alpha(row.accent, 0.16) : Theme.surfaceMuted
            PosIcon {
                anchors.centerIn: parent
                width: 20; height: 20
                name: row.icon
                color: row.current ? Theme.softForeground(row.accent, Theme.dark) : Theme.inkMuted
            }
        }
        Column {
            width: parent.width - (row.icon.length > 0 ? 48 : 0) - 32
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            PosText {
                width: parent.width
                text: row.title
                textFormat: Text.PlainText
                font.weight: Font.Bold
                wrapMode: Text.Wrap
                color: row.current ? Theme.softForeground(row.accent, Theme.dark) : Theme.ink
            }
            PosText {
                width: parent.width
                visible: row.hint.length > 0
                text: row.hint
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.inkMuted
                wrapMode: Text.Wrap
            }
        }
        PosIcon {
            visible: row.current
            anchors.verticalCenter: parent.verticalCenter
            width: 20; height: 20
            name: "check"
            color: row.accent
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.clicked()
    }
}
