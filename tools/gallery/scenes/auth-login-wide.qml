import QtQuick
import "qrc:/screens"

// The login screen without a register controller, as on a fresh device.
LoginScreen {
    anchors.fill: parent
}
