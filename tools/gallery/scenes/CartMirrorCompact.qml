import QtQuick
import "qrc:/screens/customer_display"

// The cart mirror on a second screen turned towards the customer.
Item {
    anchors.fill: parent
    CustomerCartDisplayPage { anchors.fill: parent; state: customerPageScene }
}
