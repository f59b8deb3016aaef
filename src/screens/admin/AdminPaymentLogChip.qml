import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A pill of the payment log; nothing for an empty label.
Item {
    id: root
    property string label: ""
    property color background: Theme.dark ? "#111827" : "white"
    property color foreground: Theme.dark ? "#F8FAFC" : "#0F172A"
    visible: label.length > 0
    implicitWidth: visible ? text.implicitWidth + 14 : 0
    implicitHeight: text.implicitHeight + 6
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.background
        border.width: 1
        border.color: Theme.border
    }
    PosText {
        id: text
        anchors.centerIn: parent
        text: root.label
        color: root.foreground
        font.pixelSize: 11
        font.weight: Font.Black
    }
}
