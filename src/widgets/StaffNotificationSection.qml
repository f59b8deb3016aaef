import QtQuick
import Kovra.Kit

// A section heading of the notifications list, in small capitals.
Item {
    id: root
    property string text: ""
    property real topGap: 0

    width: parent ? parent.width : 0
    height: visible ? label.implicitHeight + 4 + topGap : 0

    PosText {
        id: label
        y: root.topGap
        text: root.text.toUpperCase()
        color: Theme.inkFaint
        font.pixelSize: 11
        font.weight: Font.ExtraBold
        font.letterSpacing: 0.9
    }
}
