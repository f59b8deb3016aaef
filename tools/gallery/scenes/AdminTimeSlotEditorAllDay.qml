import QtQuick
import "qrc:/screens/admin"

// A new time slot from 00:00 to 00:00 saved without a name: the editor says
// the slot runs all day and asks for the name.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.45 }
    AdminTimeSlotEditor {
        width: 460
        height: parent.height - 16
        x: parent.width - width - 8
        y: 8
        sidePanel: true
        start: "00:00"
        end: "00:00"
        nameMissing: true
    }
}
