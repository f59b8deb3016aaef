import QtQuick
import "qrc:/widgets"
import "qrc:/screens/shift"

// The register blocked until a shift is open: the body dimmed, the card over it.
Item {
    Column {
        x: 24; y: 24; spacing: 12; opacity: 0.38
        PosText { text: "Register screen"; color: Theme.inkMuted; font.pixelSize: 22 }
        Repeater { model: 4; Rectangle { width: 600; height: 60; radius: 12; color: Theme.surface } }
    }
    ShiftOpenOverlay { anchors.fill: parent; controller: shiftForm ? shiftForm.controller : null }
}
