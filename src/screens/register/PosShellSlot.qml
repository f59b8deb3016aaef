import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// A tab this account may not open: why, centred.
Rectangle {
    id: root
    property string text: ""
    color: "transparent"

    PosText {
        objectName: "shellSlotText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, parent.width - 32)
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WordWrap
        text: root.text
        color: Theme.inkMuted
        font.pixelSize: 13
    }
}
