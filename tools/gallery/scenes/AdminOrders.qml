import QtQuick
import Kovra.Admin
import "qrc:/screens/admin"

// The orders list: filters, the delivery partners row, cards with a token, a logo, a letter badge and a hint.
AdminOrdersScreen { anchors.fill: parent; state: adminOrders }
