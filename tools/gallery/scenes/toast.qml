import QtQuick
import "qrc:/widgets"

Item {
    PosText { x: 24; y: 120; text: "A toast replaces the one on screen at once."; color: Theme.inkMuted }
    // After the window's toast layer is up.
    Timer {
        interval: 50
        running: true
        onTriggered: {
            Toasts.show("This one is replaced at once")
            Toasts.show("Order #1042 sent to the kitchen")
        }
    }
}
