import QtQuick
import "qrc:/screens/waiter"

// The waiter app on a phone: the Tables tab over the sample floor.
WaiterShell { anchors.fill: parent }
