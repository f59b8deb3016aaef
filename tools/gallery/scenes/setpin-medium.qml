import QtQuick
import "qrc:/screens"

// The set-PIN page in the set mode, empty.
SetPinScreen {
    anchors.fill: parent
}
