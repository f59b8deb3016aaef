import QtQuick
import "qrc:/widgets"

// The inbox as the register's side panel: today's alerts, unread first, and earlier ones.
Item {
    function ago(minutes) { return new Date(Date.now() - minutes * 60000).toISOString() }
    PosText { x: 24; y: 24; text: "Register screen"; color: Theme.inkMuted; font.pixelSize: 22 }
    Rectangle { anchors.fill: parent; color: Qt.rgba(0, 0, 0, 0.45) }
    // Drawn where the overlay puts the side panel, without opening one.
    StaffNotificationsPanel {
        x: parent.width - 8 - width
        y: 8
        width: 440
        height: parent.height - 16
        embedded: false
        controller: null
        emptySubtitle: "New guest orders and captain bill requests show up here."
        preview: [
          { "id": "m1", "type": "marketplaceOrder", "title": "Priority · Swiggy", "source": "swiggy",
            "body": "Partner order S-311 needs attention", "at": ago(2), "isRead": false },
          { "id": "n1", "type": "newOrder", "title": "New order", "source": "online",
            "body": "Order A-1042 received", "at": ago(9), "isRead": false },
          { "id": "b1", "type": "billRequested", "title": "Bill requested", "tableName": "Table 7",
            "body": "Table 7 is waiting for checkout", "at": ago(70), "isRead": true },
          { "id": "k1", "type": "kitchenReady", "title": "Order ready", "tableName": "Table 2",
            "body": "A-1038 is ready for pickup at Table 2", "at": ago(60 * 30), "isRead": true },
          { "id": "n2", "type": "newOrder", "title": "New order", "source": "web",
            "body": "Order A-0990 received", "at": ago(60 * 24 * 9), "isRead": true }
        ]
        Component.onCompleted: sidePanel = true
    }
}
