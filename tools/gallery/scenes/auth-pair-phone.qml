import QtQuick
import "qrc:/screens"

// The pair screen without a register controller, as on a fresh device.
PairDeviceScreen {
    anchors.fill: parent
}
