import QtQuick
import "qrc:/screens"

// The setup screen without a register controller, as on a fresh device.
SetupScreen {
    anchors.fill: parent
}
