import QtQuick
import "qrc:/widgets"

// The dialog of a round's kitchen ticket that can never print by itself.
Item {
    anchors.fill: parent
    PosText {
        x: 32
        y: 28
        text: "Register"
        font.pixelSize: 28
        font.weight: Font.ExtraBold
    }
    KotPrintFailureHost {
        id: host
        anchors.fill: parent
    }
}
