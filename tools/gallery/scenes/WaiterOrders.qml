import QtQuick
import "qrc:/screens/waiter"

// The Orders tab: food ready to run, a bill out and a delivered table.
WaiterOrdersScreen { anchors.fill: parent }
