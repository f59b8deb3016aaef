import QtQuick
import "qrc:/screens/admin"

// The table editor as a sheet on a narrow window.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.5 }
    AdminTableEditor {
        anchors.fill: parent
        sidePanel: false
        editing: true
        name: "T2"
        capacity: "4"
        areaId: 1
        status: "occupied"
        areas: [{ id: 1, name: "Dining room" }, { id: 2, name: "Terrace" }]
    }
}
