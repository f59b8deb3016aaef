import QtQuick
import "qrc:/screens/kitchen"
import "qrc:/widgets"

// The docked kitchen panel: tickets, first load, all clear, no tickets of the
// chosen channel, and a board that could not be loaded.
Row {
    anchors.fill: parent
    anchors.margins: 12
    spacing: 12
    Repeater {
        model: [
            { title: "tickets", kitchen: KitchenController },
            { title: "first load", kitchen: galleryStartingKitchen },
            { title: "all clear", kitchen: galleryQuietKitchen },
            { title: "filtered", kitchen: galleryFilteredKitchen },
            { title: "error", kitchen: galleryFailingKitchen },
        ]
        Column {
            required property var modelData
            width: 340
            height: parent.height
            spacing: 8
            PosText { text: parent.modelData.title; font.pixelSize: 15; font.weight: Font.ExtraBold; color: Theme.inkMuted }
            Rectangle {
                width: parent.width
                height: parent.height - 32
                border.width: 1
                border.color: Theme.border
                color: "transparent"
                KitchenDockPanel {
                    anchors.fill: parent
                    anchors.margins: 1
                    kitchen: parent.parent.modelData.kitchen
                    compact: true
                }
            }
        }
    }
}
