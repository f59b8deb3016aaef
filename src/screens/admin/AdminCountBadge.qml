import QtQuick
import Kovra.Kit
import "qrc:/widgets"

Item {
    id: root
    property int count: 0
    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 6
    PosBox {
        anchors.fill: parent
        radius: height / 2
        color: Theme.surfaceMuted
        borderWidth: 1
        borderColor: Theme.border
    }
    PosText {
        id: label
        anchors.centerIn: parent
        text: String(root.count)
        color: Theme.inkMuted
        font.pixelSize: 12
        font.weight: Font.ExtraBold
    }
}
