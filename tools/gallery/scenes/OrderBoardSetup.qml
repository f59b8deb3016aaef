import QtQuick
import "qrc:/screens/customer_display"

// The order board with its setup sheet open.
Item {
    anchors.fill: parent
    CustomerDisplayPage { id: page; anchors.fill: parent; state: customerPageScene }
    Timer { interval: 50; running: true; onTriggered: page.openSetup() }
}
