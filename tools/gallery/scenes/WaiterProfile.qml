import QtQuick
import "qrc:/screens/waiter"

// The Profile tab of the signed-in waiter.
WaiterProfileScreen { anchors.fill: parent }
