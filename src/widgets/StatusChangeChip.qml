import QtQuick
import Kovra.Kit

// A pill of the status change timeline.
Item {
    id: root
    property string label: ""
    property color background: "transparent"
    property color foreground: Theme.ink
    property string icon: ""
    property bool strong: false
    property bool dense: false

    implicitWidth: row.implicitWidth + (dense ? 12 : 16)
    implicitHeight: row.implicitHeight + (dense ? 4 : 6)

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.background
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 4
        PosIcon {
            visible: root.icon.length > 0
            width: 11
            height: 11
            anchors.verticalCenter: parent.verticalCenter
            name: root.icon.length > 0 ? root.icon : "devices"
            color: root.foreground
        }
        PosText {
            text: root.label
            color: root.foreground
            font.pixelSize: root.dense ? 10 : 11
            font.weight: root.strong ? Font.Black : Font.DemiBold
        }
    }
}
