import QtQuick
import "qrc:/screens/admin"

// The time slot editor as a side panel, an overnight window on Fri and Sat.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.45 }
    AdminTimeSlotEditor {
        width: 460
        height: parent.height - 16
        x: parent.width - width - 8
        y: 8
        sidePanel: true
        editing: true
        name: "Late night"
        start: "22:00"
        end: "02:00"
        days: [5, 6]
    }
}
