import QtQuick
import "qrc:/widgets"
import "qrc:/screens/shift"

// Close found a sale booked elsewhere while the drawer was counted: the new figures, said.
Item {
    PosText { x: 24; y: 24; text: "Register screen"; color: Theme.inkMuted; font.pixelSize: 22 }
    Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.5) }
    PosCloseShiftDialog { anchors.fill: parent; state: closeShift }
}
