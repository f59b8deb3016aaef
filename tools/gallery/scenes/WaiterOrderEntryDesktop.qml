import QtQuick
import "qrc:/screens/waiter"

// Order entry for T1 with four guests and three lines.
WaiterOrderScreen { anchors.fill: parent }
