import QtQuick
import "qrc:/screens/waiter"

// T1's round has just gone to the kitchen: the confirmation over order entry,
// whose header still names the table although the cart is empty.
WaiterOrderScreen {
    id: screen
    anchors.fill: parent
    Component.onCompleted: Qt.callLater(function() {
        screen.entry.sendKot()
        Qt.callLater(function() { screen.entry.answerPreview("sentToKitchen") })
    })
}
