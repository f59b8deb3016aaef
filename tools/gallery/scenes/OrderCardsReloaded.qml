import QtQuick
import "qrc:/screens/pos_orders_sheet"

// Handheld cards (412 px) after the 10 s reload changed their orders: paid in
// two parts (no "Collect $0.00"), served and cancelled (no unlabelled check).
Row {
    id: scene
    function ago(minutes) { return new Date(Date.now() - minutes * 60000).toISOString() }
    x: 24
    y: 24
    spacing: 20
    PosOrderCard {
        id: paid
        width: 400
        compact: true
        currency: "USD"
        order: ({ "id": 1005, "order_number": "1005", "status": "delivered", "type": "takeaway", "token": "5",
                  "payment_status": "partial", "payment_method": "cash", "source": "pos", "total": 9.0,
                  "amount_due": 4.5, "can_collect_payment": true, "created_at": scene.ago(3), "item_count": 2 })
        Component.onCompleted: order = ({ "id": 1005, "order_number": "1005", "status": "delivered", "type": "takeaway",
                                           "token": "5", "payment_status": "paid", "payment_method": "cash",
                                           "source": "pos", "total": 9.0, "amount_due": 0, "can_collect_payment": false,
                                           "created_at": scene.ago(3), "item_count": 2 })
    }
    PosOrderCard {
        id: served
        width: 400
        compact: true
        currency: "USD"
        nextStatus: "delivered"
        nextStatusLabel: "Done"
        order: ({ "id": 1001, "order_number": "1001", "status": "ready", "type": "dine_in", "token": "1",
                  "table_name": "T1", "payment_status": "paid", "payment_method": "cash", "source": "pos",
                  "total": 18.37, "created_at": scene.ago(40), "item_count": 3, "next_statuses": ["delivered"] })
        Component.onCompleted: {
            nextStatus = ""
            nextStatusLabel = ""
            order = ({ "id": 1001, "order_number": "1001", "status": "delivered", "type": "dine_in", "token": "1",
                       "table_name": "T1", "payment_status": "paid", "payment_method": "cash", "source": "pos",
                       "total": 18.37, "created_at": scene.ago(40), "item_count": 3, "next_statuses": [] })
        }
    }
    PosOrderCard {
        id: cancelled
        width: 400
        compact: true
        currency: "USD"
        nextStatus: "preparing"
        nextStatusLabel: "Kitchen"
        order: ({ "id": 1002, "order_number": "1002", "status": "confirmed", "type": "takeaway", "token": "2",
                  "payment_status": "unpaid", "source": "online", "total": 12.4, "created_at": scene.ago(12),
                  "item_count": 1, "next_statuses": ["preparing", "cancelled"] })
        Component.onCompleted: {
            nextStatus = ""
            nextStatusLabel = ""
            order = ({ "id": 1002, "order_number": "1002", "status": "cancelled", "type": "takeaway", "token": "2",
                       "payment_status": "unpaid", "source": "online", "total": 12.4, "created_at": scene.ago(12),
                       "item_count": 1, "cancel_reason": "customer_request", "next_statuses": [] })
        }
    }
}
