import QtQuick
import QtQuick.Controls
import "qrc:/widgets"

// A drop-down's list, open: the current choice, a highlighted one and the rest
// must all read on the list in both themes.
Item {
    anchors.fill: parent
    PosText { x: 24; y: 16; text: "Payment status"; font.pixelSize: 15; font.weight: Font.ExtraBold }
    ComboBox {
        id: box
        x: 24; y: 44
        width: 300
        model: ["Pending", "Paid", "Failed", "Refunded", "Partially refunded"]
        currentIndex: 1
    }
    Timer {
        running: box.Window.window !== null
        interval: 50
        onTriggered: { box.popup.open(); box.highlightedIndex = 3 }
    }
}
