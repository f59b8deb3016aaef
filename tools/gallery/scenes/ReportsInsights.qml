import QtQuick
import "qrc:/screens/reports"

// The sales insights card with a generated summary.
Item {
    PosSalesInsightsCard {
        x: 16; y: 16
        width: parent.width - 32
        controller: null
        Component.onCompleted: insights.showResult({
            "headline": "Weekend dinners carried the month; weekday lunches slipped.",
            "stats": { "timeframe_label": "Past month", "orders": 412, "revenue": "$18,240.50" },
            "sections": [
                { "title": "Sales", "summary": "Revenue rose 8 % on last month.", "bullets": ["Fridays are the busiest night", "Average ticket $44"] },
                { "title": "Menu", "bullets": ["Masala dosa is the top seller", "Desserts sell mostly after 9 pm"] },
                { "title": "What guests say", "summary": "Notes praise the coffee and ask for faster delivery." },
                { "title": "Ideas", "bullets": ["Try a weekday lunch combo"] }
            ]
        })
    }
}
