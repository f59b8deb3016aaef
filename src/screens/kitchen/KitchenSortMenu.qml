import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The ticket order chip; a tap lists Oldest, Newest and Priority.
KitchenSelectChip {
    id: root
    objectName: "kitchenSortChip"
    property var filters: null
    chip: filters ? filters.sortChip : ({})
    onClicked: menu.open()

    KitchenMenuPopup {
        id: menu
        objectName: "kitchenSortMenu"
        entries: root.filters ? root.filters.sortOptions : []
        onChosen: function(value) { root.filters.selectSort(value) }
    }
}
