import QtQuick
import "qrc:/screens/pos_orders_sheet"

// Held tab: the ticket on the cart, one being resumed, and a payment draft.
Flickable {
    function ago(minutes) { return new Date(Date.now() - minutes * 60000).toISOString() }
    contentHeight: row.height + 48
    Row {
        id: row
        x: 24
        y: 24
        spacing: 24
        PosOrderCard {
            width: 480
            held: true
            isOnCart: true
            resumeEnabled: true
            clearHeldEnabled: true
            currency: "INR"
            order: ({ "local_uuid": "l-1", "is_local": true, "order_number": "H-0007", "status": "pending",
                      "type": "dine_in", "table_name": "Table 4", "customer_name": "Meera Shah",
                      "total": 842.5, "created_at": ago(12), "item_count": 3,
                      "items": [{ "quantity": 2, "name": "Margherita", "modifiers": ["14 inch", "Extra basil"], "line_total": 640 },
                                { "quantity": 1, "name": "Double espresso", "line_total": 120 },
                                { "quantity": 1, "name": "Tiramisu", "line_total": 82.5 }],
                      "notes": "Birthday candle on the dessert" })
        }
        PosOrderCard {
            width: 480
            held: true
            resuming: true
            resumeEnabled: true
            clearHeldEnabled: true
            currency: "INR"
            order: ({ "id": 1042, "order_number": "A-1042", "status": "confirmed", "type": "takeaway",
                      "total": 310, "created_at": ago(95), "item_count": 1, "token": "58",
                      "next_statuses": ["preparing", "cancelled"],
                      "items": [{ "quantity": 1, "name": "Chicken Wings", "modifiers": ["Large", "Peri-peri"], "line_total": 310 }] })
        }
        PosOrderCard {
            width: 480
            held: true
            currency: "INR"
            order: ({ "id": 1050, "order_number": "A-1050", "status": "draft", "is_payment_draft": true,
                      "payment_status": "pending", "payment_method": "phonepe", "type": "delivery", "source": "online",
                      "total": 560, "created_at": ago(3), "item_count": 2, "token": "61" })
        }
    }
}
