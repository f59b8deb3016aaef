import QtQuick
import "qrc:/widgets"

// The dialog of a kitchen ticket that did not print, over a screen.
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
    // "Retry now" pressed: the queue is still putting the ticket back.
    Timer {
        interval: 200
        running: true
        onTriggered: if (host.hostState.dialog) host.hostState.dialog.retryNow()
    }
}
