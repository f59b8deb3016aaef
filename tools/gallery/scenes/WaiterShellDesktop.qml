import QtQuick
import "qrc:/screens/waiter"

// The waiter app on a tablet or desktop window: the Tables tab over the sample floor.
WaiterShell { anchors.fill: parent }
