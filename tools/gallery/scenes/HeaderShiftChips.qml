import QtQuick
import "qrc:/screens/register/header"

// The shift chip: optional, required, open with its time, open without one.
Column {
    anchors.centerIn: parent
    spacing: 16
    PosShiftControl { shiftOpen: false; required: false; label: "Open shift"; icon: "play_arrow"; openedClock: "" }
    PosShiftControl { shiftOpen: false; required: true; label: "Open shift"; icon: "lock_open"; openedClock: "" }
    PosShiftControl { shiftOpen: true; label: "Shift open"; icon: "stop"; openedClock: "9:05 AM" }
    PosShiftControl { shiftOpen: true; label: "Shift open"; icon: "stop"; openedClock: "" }
}
