import QtQuick
import "qrc:/screens/waiter"

// The round is with the kitchen.
Item {
    anchors.fill: parent
    Rectangle { anchors.fill: parent; color: "black"; opacity: 0.55 }
    KotSentDialog { anchors.fill: parent; orderNumber: "1204"; tableLabel: "T1"; token: "15" }
}
