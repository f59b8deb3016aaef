import QtQuick
import "qrc:/screens/cart"

// The waiter order workspace: locked service context and its own primary action.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: Theme.canvas }
    PosCartPanel {
        anchors.right: parent.right
        width: 400
        height: parent.height
        lockServiceContext: true
        hasQuickPay: false
        hasPark: false
        primaryActionLabel: "Send to kitchen"
        primaryActionIcon: "restaurant"
        primaryActionColor: "#047857"
    }
}
