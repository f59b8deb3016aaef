import QtQuick
import Kovra.Register
import "qrc:/screens/register"

// The handheld register with its cart sheet open over the catalog, over the
// gallery's offline register (three lines on the ticket).
Item {
    anchors.fill: parent
    PosShell {
        anchors.fill: parent
    }
    Rectangle {
        anchors.fill: parent
        color: "#66000000"
    }
    PosMobileCartSheet {
        width: parent.width
        height: parent.height * 0.97 * 0.9
        anchors.bottom: parent.bottom
        shell: sheetShell
        PosShellState {
            id: sheetShell
            controller: typeof PosController !== "undefined" ? PosController : null
            windowWidth: 390
            windowHeight: 844
        }
    }
}
