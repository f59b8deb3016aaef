import QtQuick
import "qrc:/screens/customer_display"

// The DQR-222's slides and sounds.
Item {
    anchors.fill: parent
    Dqr222AdvertisementPage { anchors.fill: parent; state: customerPageScene }
}
