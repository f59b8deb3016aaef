import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The held or resumed ticket, with its balance when partly paid.
Rectangle {
    id: root
    property QtObject panelState: null
    radius: 12
    color: Theme.dark ? "#3A2C0B" : "#FEF3C7"
    border.color: Theme.dark ? "#92400E" : "#FCD34D"
    implicitHeight: column.implicitHeight + 16

    Row {
        x: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        PosIcon { width: 18; height: 18; name: "pause"; color: Theme.dark ? "#FCD34D" : "#B45309"; anchors.verticalCenter: parent.verticalCenter }
        Column {
            id: column
            width: root.width - 48
            PosText {
                objectName: "heldLabel"
                width: parent.width
                text: root.panelState ? root.panelState.heldLabel : ""
                font.weight: Font.Bold
                color: Theme.dark ? "#FDE68A" : "#92400E"
                elide: Text.ElideRight
            }
            PosText {
                objectName: "heldBalance"
                visible: text.length > 0
                width: parent.width
                text: root.panelState ? root.panelState.heldBalance : ""
                font.pixelSize: 12
                color: Theme.dark ? "#FDE68A" : "#92400E"
                elide: Text.ElideRight
            }
        }
    }
}
