import QtQuick
import "qrc:/widgets"
import "qrc:/screens/shift"

// The open-shift dialog with a float typed with a decimal comma.
Item {
    PosText { x: 24; y: 24; text: "Register screen"; color: Theme.inkMuted; font.pixelSize: 22 }
    Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.5) }
    PosOpenShiftDialog { anchors.fill: parent; state: shiftForm }
}
