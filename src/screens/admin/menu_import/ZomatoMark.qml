import QtQuick
import "qrc:/widgets"

// The delivery platform's badge: its red square with the lower-case word,
// drawn at 18 px and scaled to whatever side it is given.
Rectangle {
    id: root
    objectName: "zomatoMark"
    property real size: 48
    readonly property real padding: 0.08 * size
    width: size
    height: size
    radius: 0.28 * size
    color: "#E23744"

    PosText {
        id: word
        objectName: "zomatoWord"
        anchors.centerIn: parent
        text: "zomato"
        color: "#FFFFFF"
        font.pixelSize: 18
        font.weight: 800
        font.letterSpacing: -0.8
        lineHeight: 1.0
        // Fitted inside the side padding both ways, as one piece.
        scale: Math.min((root.size - 2 * root.padding) / Math.max(1, implicitWidth),
                        root.size / Math.max(1, implicitHeight))
    }
}
