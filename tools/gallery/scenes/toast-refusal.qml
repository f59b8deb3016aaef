import QtQuick
import "qrc:/widgets"

Item {
    Timer {
        interval: 50
        running: true
        onTriggered: Toasts.show("Ice Cream Sundae (Large) is no longer on the menu. Remove it from the ticket to take the payment.\nChocolate Lava Cake · Extra scoop, Nuts: Nuts is no longer offered. Remove the line to take the payment.", 600000, true)
    }
}
