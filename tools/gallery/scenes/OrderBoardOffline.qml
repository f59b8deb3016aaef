import QtQuick
import "qrc:/screens/customer_display"

// The order board as it fills a customer-facing screen.
Item {
    anchors.fill: parent
    CustomerDisplayPage { anchors.fill: parent; state: customerPageScene }
}
