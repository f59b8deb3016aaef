import QtQuick
import Kovra.Kit
import Kovra.Ticket
import "qrc:/widgets"

// The status colours in one row that scrolls sideways.
Flickable {
    id: root
    PosTableGridRules { id: rules }
    height: 28
    contentWidth: row.implicitWidth
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    Row {
        id: row
        height: parent.height
        spacing: 10
        Repeater {
            model: rules.legend(Theme.dark)
            Row {
                required property var modelData
                spacing: 6
                anchors.verticalCenter: parent.verticalCenter
                Rectangle { width: 10; height: 10; radius: 5; color: modelData.accent; anchors.verticalCenter: parent.verticalCenter }
                PosText { text: modelData.label; font.pixelSize: 12; color: Theme.inkMuted }
            }
        }
    }
}
