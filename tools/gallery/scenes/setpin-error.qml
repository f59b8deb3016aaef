import QtQuick
import "qrc:/screens"

// The set-PIN page after a save with a five-digit PIN.
SetPinScreen {
    id: page
    anchors.fill: parent
    Component.onCompleted: {
        page.state.newPin = "12345"
        page.state.submit()
    }
}
