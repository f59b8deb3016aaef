import QtQuick
import "qrc:/widgets"

// The header's printer warning of a print queue that holds jobs, its menu open.
Item {
    anchors.fill: parent
    Rectangle {
        width: parent.width
        height: Theme.header(56)
        color: Theme.surface
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 1
            color: Theme.border
        }
        PosPrinterWarningButton {
            id: button
            anchors.right: parent.right
            anchors.rightMargin: 40
            anchors.verticalCenter: parent.verticalCenter
            barHeight: Theme.header(38)
        }
    }
    Timer {
        interval: 100
        running: true
        onTriggered: button.buttonState.toggleMenu()
    }
}
