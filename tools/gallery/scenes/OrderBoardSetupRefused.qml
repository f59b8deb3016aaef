import QtQuick
import "qrc:/screens/customer_display"

// The setup sheet refusing a branch that is no number; it stays open.
Item {
    anchors.fill: parent
    CustomerDisplayPage { id: page; anchors.fill: parent; state: customerPageScene }
    Timer { interval: 50; running: true; onTriggered: page.openSetup() }
    Timer { interval: 700; running: true; onTriggered: customerPageScene.saveSetup("spice-route", "abc") }
}
