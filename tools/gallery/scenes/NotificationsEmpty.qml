import QtQuick
import "qrc:/widgets"

// The empty inbox with the register's subtitle.
Item {
    PosText { x: 24; y: 24; text: "Register screen"; color: Theme.inkMuted; font.pixelSize: 22 }
    Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.45) }
    // Drawn where the overlay puts the side panel, without opening one.
    StaffNotificationsPanel {
        x: parent.width - 8 - width
        y: 8
        width: 440
        height: parent.height - 16
        embedded: false
        controller: null
        emptySubtitle: "New guest orders and captain bill requests show up here."
        preview: []
        Component.onCompleted: sidePanel = true
    }
}
