import QtQuick
import "qrc:/widgets"

// A marketplace order: brand colour, the platform tile, no token.
Item {
    PosText { x: 24; y: 24; text: "Register screen"; color: Theme.inkMuted; font.pixelSize: 22 }
    NewOrderAlertBannerHost {
        id: host
        anchors.fill: parent
        controller: null
        Component.onCompleted: host.bannerState.showPreview({
            "id": "new-order-2077", "type": "marketplaceOrder", "title": "Priority · Zomato",
            "body": "Partner order Z-2077 needs attention", "at": new Date(Date.now() - 20000).toISOString(),
            "orderNumber": "Z-2077", "source": "zomato", "orderType": "delivery",
            "externalId": "ZOM-5512093", "total": 0
        }, 0, "INR")
    }
}
