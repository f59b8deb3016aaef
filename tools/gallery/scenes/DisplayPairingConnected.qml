import QtQuick
import "qrc:/screens/customer_display"

// The QR display pairing page as it fills the window.
Item {
    anchors.fill: parent
    CustomerDisplaySetupPage { anchors.fill: parent; state: pairingScene }
}
