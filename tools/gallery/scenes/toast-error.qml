import QtQuick
import "qrc:/widgets"

Item {
    Timer {
        interval: 50
        running: true
        onTriggered: Toasts.showError(new Error("Could not reach the server. Check your connection and try again. The register keeps selling offline and sends the queued sales when the server answers again."))
    }
}
