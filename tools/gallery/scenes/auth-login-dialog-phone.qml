import QtQuick
import "qrc:/screens"

// Change server on a phone, refusing a text that is no server address: it fits the screen.
LoginScreen {
    id: screen
    anchors.fill: parent
    Timer {
        interval: 50
        running: true
        onTriggered: {
            screen.serverDialog.openWith("not a url")
            screen.serverDialog.save()
        }
    }
}
