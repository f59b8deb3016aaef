import QtQuick
import "qrc:/screens/customer_display"

// Display setup on a register with a PIN: the staff PIN first, here refused.
Item {
    anchors.fill: parent
    CustomerDisplayPage { id: page; anchors.fill: parent; state: customerPageScene }
    Timer { interval: 50; running: true; onTriggered: page.openSetup() }
    Timer { interval: 600; running: true; onTriggered: customerPageScene.submitPin("1111") }
}
