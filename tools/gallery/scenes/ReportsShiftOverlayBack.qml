import QtQuick
import "qrc:/widgets"
import "qrc:/screens/shift"

// A phone switched to the register from the waiter app with no shift open: the card leads back.
Item {
    Column {
        x: 16; y: 16; spacing: 12; opacity: 0.38
        PosText { text: "Register screen"; color: Theme.inkMuted; font.pixelSize: 22 }
        Repeater { model: 4; Rectangle { width: 340; height: 60; radius: 12; color: Theme.surface } }
    }
    ShiftOpenOverlay {
        anchors.fill: parent
        controller: shiftForm ? shiftForm.controller : null
        backLabel: "Back to Waiter / Captain"
    }
}
