import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The kitchen station chip; takes no space without stations.
KitchenSelectChip {
    id: root
    objectName: "kitchenStationChip"
    property var filters: null
    visible: filters ? filters.showStations : false
    width: visible ? implicitWidth : 0
    chip: filters ? filters.stationChip : ({})
    onClicked: menu.open()

    KitchenMenuPopup {
        id: menu
        objectName: "kitchenStationMenu"
        entries: root.filters ? root.filters.stationOptions : []
        onChosen: function(value) { root.filters.selectStation(value) }
    }
}
