import QtQuick
import Kovra.Kit

// A choice chip: selected chips carry the accent's soft colours and, unless
// `showCheck` is off, a check.
Item {
    id: root
    property string text: ""
    property bool selected: false
    property bool showCheck: true
    property color accent: Theme.primary
    signal tapped()

    implicitHeight: 34
    implicitWidth: row.implicitWidth + 24

    PosBox {
        anchors.fill: parent
        radius: 10
        color: root.selected ? Theme.softBackground(root.accent, Theme.dark) : "transparent"
        borderWidth: 1
        borderColor: root.selected ? Theme.alpha(root.accent, 0.45) : Theme.border
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        PosIcon {
            objectName: "choiceChipCheck"
            visible: root.selected && root.showCheck
            width: 16
            height: 16
            name: "check"
            color: Theme.softForeground(root.accent, Theme.dark)
            anchors.verticalCenter: parent.verticalCenter
        }
        PosText {
            text: root.text
            font.pixelSize: 14
            font.weight: root.selected ? 700 : 500
            color: root.selected ? Theme.softForeground(root.accent, Theme.dark) : Theme.ink
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
