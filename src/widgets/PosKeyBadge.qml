import QtQuick
import Kovra.Kit

// One key cap: the label in small bold type in a softly shadowed box.
Rectangle {
    id: root
    property string label: ""
    implicitWidth: Math.max(28, text.implicitWidth + 14)
    implicitHeight: 26
    width: implicitWidth
    height: implicitHeight
    radius: 6
    color: Theme.surface
    border.width: 1
    border.color: Theme.border
    Rectangle {
        z: -1
        x: 0; y: 1.5
        width: parent.width
        height: parent.height
        radius: parent.radius
        color: Theme.alpha("#0F172A", 0.08)
    }
    PosText {
        id: text
        anchors.centerIn: parent
        text: root.label
        textFormat: Text.PlainText
        font.pixelSize: 11
        font.weight: Font.Bold
        font.letterSpacing: 0.2
    }
}
