import QtQuick
import Kovra.Kit
import "qrc:/screens/kitchen"

// The kitchen menu as a manager sees it at 1024 x 700: every label whole.
Item {
    anchors.fill: parent
    Item {
        x: parent.width - 80
        y: 40
        width: 48
        height: 48
        KitchenMenuPopup {
            id: menu
            x: 48 - width
            entries: [
                { value: "register", label: "Register POS", color: Theme.inkMuted, selected: false },
                { value: "waiter", label: "Waiter / Captain", color: Theme.inkMuted, selected: false },
                { value: "sounds", label: "Sound settings", color: Theme.inkMuted, selected: false },
                { value: "kot_reset", label: "KOT flush · 4:00 AM", color: Theme.inkMuted, selected: false },
                { value: "updates", label: "Check for updates", color: Theme.inkMuted, selected: false },
                { value: "logout", label: "Sign out", color: Theme.inkMuted, selected: false }
            ]
        }
        Timer {
            interval: 100
            running: true
            onTriggered: menu.open()
        }
    }
}
