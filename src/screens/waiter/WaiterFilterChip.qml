import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A filter chip with an optional count: filled with its colour when
// selected, else a dot of its colour before the label.
Rectangle {
    id: root
    property string label: ""
    property var count: undefined
    property color accent: Theme.primary
    property bool selected: false
    signal tapped()

    implicitWidth: row.implicitWidth + 24
    implicitHeight: 34
    radius: 17
    color: selected ? Theme.fillFor(accent) : Theme.surface
    border.color: selected ? Theme.fillFor(accent) : Theme.border

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Rectangle {
            visible: !root.selected
            width: 8; height: 8; radius: 4
            color: root.accent
            anchors.verticalCenter: parent.verticalCenter
        }
        PosText {
            text: root.label
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.Bold
            color: root.selected ? "white" : Theme.ink
            anchors.verticalCenter: parent.verticalCenter
        }
        Rectangle {
            visible: root.count !== undefined
            width: Math.max(20, countText.implicitWidth + 10)
            height: 20
            radius: 10
            color: root.selected ? Qt.rgba(0, 0, 0, 0.22) : Theme.softBackground(root.accent, Theme.dark)
            anchors.verticalCenter: parent.verticalCenter
            PosText {
                id: countText
                anchors.centerIn: parent
                text: root.count !== undefined ? String(root.count) : ""
                font.pixelSize: 11
                font.weight: Font.ExtraBold
                color: root.selected ? "white" : Theme.softForeground(root.accent, Theme.dark)
            }
        }
    }
    MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: root.tapped() }
}
