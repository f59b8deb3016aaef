import QtQuick
import "qrc:/widgets"

// The daily KOT flush time, turned to 04:00, in the shared time picker.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.5 }
    PosTimePickerDialog { anchors.fill: parent; hour: 4; minute: 0; title: "KOT flush" }
}
