import QtQuick
import "qrc:/screens/kitchen"

// The daily KOT flush time, turned to 04:00.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.5 }
    KotResetTimeDialog { anchors.fill: parent; hour: 4; minute: 0 }
}
