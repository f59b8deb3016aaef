import QtQuick
import QtQuick.Controls

// A tooltip whose text is always plain (translations never become markup).
ToolTip {
    id: tip
    delay: 500
    contentItem: PosText {
        text: tip.text
        color: "white"
        font.pixelSize: 12
        font.weight: 600
    }
    background: Rectangle {
        radius: 6
        color: "#E60F172A"
    }
}
