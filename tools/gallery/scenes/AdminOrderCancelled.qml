import QtQuick
import Kovra.Admin
import "qrc:/screens/admin"

// A cancelled and refunded order: the banner with its reason and note, Reopen, the refund row and the timeline.
AdminOrderDetailSheet { anchors.fill: parent; sidePanel: false; state: adminOrderCancelled }
