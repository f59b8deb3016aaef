import QtQuick
import "qrc:/screens"

// A failed sign-in: the error toast above the sign-in card.
LoginScreen {
    anchors.fill: parent
    Timer {
        interval: 50
        running: true
        onTriggered: Toasts.show("The e-mail address or the password is not correct. Check both and try again.", 60000, true)
    }
}
