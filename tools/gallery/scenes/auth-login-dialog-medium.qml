import QtQuick
import "qrc:/screens"

// Change server refusing a text that is no server address.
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
