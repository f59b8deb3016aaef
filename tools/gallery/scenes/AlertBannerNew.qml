import QtQuick
import "qrc:/widgets"

// A new online order over the register, two more queued behind it.
Item {
    PosText { x: 24; y: 24; text: "Register screen"; color: Theme.inkMuted; font.pixelSize: 22 }
    NewOrderAlertBannerHost {
        id: host
        anchors.fill: parent
        controller: null
        Component.onCompleted: host.bannerState.showPreview({
            "id": "new-order-1042", "type": "newOrder", "title": "New order",
            "body": "Order A-1042 received", "at": new Date(Date.now() - 3 * 60000).toISOString(),
            "orderNumber": "A-1042", "source": "online", "orderType": "delivery",
            "externalId": "WEB-88231", "token": "42", "total": 1249.5
        }, 2, "INR")
    }
}
