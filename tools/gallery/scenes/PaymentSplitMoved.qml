import QtQuick
import "qrc:/screens/payment"

// The split bill of an order whose bill grew by a round while the sheet stood open.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.5 }
    PaymentSheetFrame {
        anchors.fill: parent
        PaymentSheetHeader { id: header; width: parent.width; title: "Collect payment"; subtitle: "1042 · 5 items" }
        SplitBillView { anchors.top: header.bottom; anchors.bottom: parent.bottom; width: parent.width; state: sceneState }
    }
}
