import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// The stand-alone cash register (a ticket held on this device).
PaymentSheetFrame {
    id: root
    property QtObject state: null
    // min(width - 32, 920), kept 24 px clear of each side.
    maxCardWidth: 920
    widthMargin: 48
    maxCardHeight: Math.min(height - 48, 72 + 76 + Math.max(280, Math.min(620, 0.88 * height - 140)))
    heightMargin: 48
    Keys.onEscapePressed: function(event) { event.accepted = false }

    PaymentSheetHeader {
        id: header
        width: parent.width
        icon: "point_of_sale"
        title: root.state ? root.state.headerTitle : ""
        subtitle: root.state ? root.state.headerSubtitle : ""
        onCloseClicked: Overlays.dismissFrom(root)
    }
    CashRegisterView {
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        state: root.state
        onConfirmed: Overlays.closeFrom(root, "confirm")
        onCancelled: Overlays.dismissFrom(root)
    }
}
