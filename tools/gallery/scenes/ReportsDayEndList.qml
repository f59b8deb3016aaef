import QtQuick
import "qrc:/widgets"
import "qrc:/screens/reports"

// The day-end reports list as a side panel over the register.
Item {
    PosText { x: 24; y: 24; text: "Register screen"; color: Theme.inkMuted; font.pixelSize: 22 }
    Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.45) }
    DayEndReportsSheet {
        x: parent.width - 8 - width
        y: 8
        width: 440
        height: parent.height - 16
        state: dayEndList
    }
}
