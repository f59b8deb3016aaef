import QtQuick
import "qrc:/widgets"

Item {
    PosText { x: 24; y: 24; text: "Register (handheld)"; font.pixelSize: 20; font.weight: 800 }

    Component {
        id: sheet
        PosMobileSheetFrame {
            factor: 0.9
            Column {
                spacing: 12
                padding: 16
                PosText { text: "Order #1042"; font.pixelSize: 18; font.weight: 800 }
                PosText { text: "Dine in · Table 7 · 3 items"; color: Theme.inkMuted; font.pixelSize: 13 }
                PosSelectTile { width: 560 - 32 - 2; title: "Paneer tikka"; subtitle: "x2 · $14.00"; trailing: "chevron" }
                PosSelectTile { width: 560 - 32 - 2; title: "Masala tea"; subtitle: "x1 · $2.50"; trailing: "chevron" }
                PosPrimaryButton { width: 560 - 32 - 2; text: "Collect $16.50"; icon: "payments"; shadow: true; action: function() {} }
            }
        }
    }
    Component.onCompleted: Overlays.showOverlay(sheet, {}, 420, function(result) {})
}
