import QtQuick
import "qrc:/screens/pos_orders_sheet"

// Orders tab: ready, cancelled with its reason, a split bill requested,
// and an online order to collect and accept.
Flickable {
    function ago(minutes) { return new Date(Date.now() - minutes * 60000).toISOString() }
    contentHeight: grid.height + 48
    Grid {
        id: grid
        x: 24
        y: 24
        columns: 4
        spacing: 20
        PosOrderCard {
            width: 440
            currency: "INR"
            nextStatus: "delivered"
            nextStatusLabel: "Done"
            order: ({ "id": 2001, "order_number": "A-2001", "status": "ready", "type": "dine_in", "token": "12",
                      "table_name": "Table 2", "payment_status": "paid", "payment_method": "card", "source": "pos",
                      "total": 1290, "created_at": ago(26), "item_count": 4, "next_statuses": ["delivered"],
                      "items": [{ "quantity": 2, "name": "Paneer tikka", "line_total": 560 },
                                { "quantity": 1, "name": "Dal makhani", "line_total": 330 },
                                { "quantity": 4, "name": "Butter naan", "line_total": 240 },
                                { "quantity": 2, "name": "Lassi", "line_total": 160 },
                                { "quantity": 1, "name": "Gulab jamun", "line_total": 90 }] })
        }
        PosOrderCard {
            width: 440
            currency: "INR"
            order: ({ "id": 2002, "order_number": "Z-2002", "status": "cancelled", "type": "delivery", "token": "ZM8812",
                      "payment_status": "refunded", "source": "zomato", "total": 455, "created_at": ago(60 * 30),
                      "cancel_reason": "item_unavailable", "cancel_note": "Out of paneer; guest informed by phone." })
        }
        PosOrderCard {
            width: 440
            currency: "INR"
            nextStatus: "ready"
            nextStatusLabel: "Ready"
            order: ({ "id": 2003, "order_number": "A-2003", "status": "preparing", "type": "dine_in", "token": "19",
                      "table_name": "Table 9", "bill_requested": true, "bill_request": { "is_split": true },
                      "payment_status": "pending", "source": "captain", "total": 2140, "created_at": ago(48),
                      "item_count": 6, "next_statuses": ["ready", "delivered", "cancelled"] })
        }
        PosOrderCard {
            width: 440
            currency: "INR"
            nextStatus: "confirmed"
            nextStatusLabel: "Accept"
            order: ({ "id": 2004, "order_number": "W-2004", "status": "pending", "type": "takeaway", "token": "7",
                      "customer_name": "Arjun Mehta", "payment_status": "pending", "source": "online",
                      "can_collect_payment": true, "total": 780, "amount_due": 780, "created_at": ago(1),
                      "item_count": 1, "next_statuses": ["confirmed", "ready", "cancelled"],
                      "items": [{ "quantity": 1, "name": "Family biryani", "modifiers": ["Extra raita"], "line_total": 780 }] })
        }
    }
}
