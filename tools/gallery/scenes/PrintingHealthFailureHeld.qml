import QtQuick
import "qrc:/widgets"

// The dialog of a kitchen ticket that a print queue holds, over a screen.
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
