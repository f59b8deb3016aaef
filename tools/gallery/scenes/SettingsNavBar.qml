import QtQuick
import Kovra.Kit
import "qrc:/screens/register"

// The handheld bar: all five tabs with the AI orb selected, and a bar
// without POS and AI with the Orders badge.
Column {
    anchors.fill: parent
    anchors.topMargin: 20
    spacing: 20
    PosMobileNavBar {
        width: parent.width
        height: implicitHeight
        selected: 2
        ordersBadge: 7
        entries: [{ index: 0, key: "refresh", label: "POS" }, { index: 1, key: "orders", label: "Orders" },
                  { index: 2, key: "ai_menu", label: "AI" }, { index: 3, key: "menu", label: "Menu" },
                  { index: 4, key: "reports", label: "Reports" }]
    }
    PosMobileNavBar {
        width: parent.width
        height: implicitHeight
        selected: 1
        ordersBadge: 12
        entries: [{ index: 1, key: "orders", label: "Orders" }, { index: 3, key: "menu", label: "Menu" }]
    }
}
