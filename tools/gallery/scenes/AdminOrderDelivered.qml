import QtQuick
import Kovra.Admin
import "qrc:/screens/admin"

// A delivered dine-in order: the Order complete banner and "Paid via Card (no payment records)."
AdminOrderDetailSheet { anchors.fill: parent; sidePanel: true; state: adminOrderDelivered }
