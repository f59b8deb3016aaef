import QtQuick
import "qrc:/widgets"

Item {
    PosText { x: 24; y: 24; text: "Register (desktop)"; font.pixelSize: 20; font.weight: 800 }

    Component {
        id: panel
        PosSidePanelShell {
            Column {
                spacing: 12
                padding: 20
                PosText { text: "Orders"; font.pixelSize: 20; font.weight: 800 }
                PosText { text: "Today · 12 open"; color: Theme.inkMuted; font.pixelSize: 13 }
                Repeater {
                    model: ["#1042 · Table 7", "#1043 · Takeaway", "#1044 · Delivery"]
                    PosSelectTile { required property string modelData; width: 420 - 40; title: modelData; subtitle: "Preparing"; trailing: "chevron" }
                }
                PosEmptyState { width: 380; availableHeight: 200; icon: "inbox"; title: "No more orders" }
            }
        }
    }
    Component.onCompleted: Overlays.showOverlay(panel, {}, 420, function(result) {})
}
