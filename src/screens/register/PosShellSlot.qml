import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The place of a part of the register that is not built yet: its name and
// that it is not available, centred.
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
