import QtQuick
import "qrc:/widgets"

Row {
    anchors.fill: parent
    anchors.margins: 24
    spacing: 24

    Rectangle {
        width: 320; height: 130
        color: Theme.surface; border.color: Theme.border; radius: 12
        PosEmptyState { anchors.fill: parent; availableHeight: 130; icon: "inbox"; title: "No held tickets"; message: "Hidden at this size" }
    }
    Rectangle {
        width: 320; height: 200
        color: Theme.surface; border.color: Theme.border; radius: 12
        PosEmptyState {
            anchors.fill: parent; availableHeight: 200; icon: "search"; title: "No items match"; message: "Try another name or scan the barcode."
            action: Component { PosPrimaryButton { width: 140; text: "Clear"; action: function() {} } }
        }
    }
    Rectangle {
        width: 360; height: 420
        color: Theme.surface; border.color: Theme.border; radius: 12
        PosEmptyState {
            anchors.centerIn: parent; width: 340; icon: "error_outline"; accent: "#DC2626"
            title: "Could not load orders"; message: "Could not reach the server. Check your connection and try again."
            action: Component { PosPrimaryButton { width: 160; text: "Retry"; icon: "check"; action: function() {} } }
        }
    }
}
