import QtQuick
import Kovra.Admin
import "qrc:/screens/admin"

// A pending marketplace order as a manager sees it: the workflow, the payment check, the payment log with tiles.
AdminOrderDetailSheet { anchors.fill: parent; sidePanel: true; state: adminOrderPending }
