import QtQuick
import Kovra.Kit

// What the USB customer displays show: the DQ11's five frames (as its 16-bit
// pixels show them) and the DQR-222's cart picture.
Rectangle {
    color: Theme.canvas
    Row {
        x: 16
        y: 16
        spacing: 16
        Repeater {
            model: ["ready", "payment", "expired", "success", "cancelled", "cart"]
            Column {
                spacing: 6
                Rectangle {
                    width: 324
                    height: 484
                    color: Theme.border
                    Image {
                        x: 2
                        y: 2
                        width: 320
                        height: 480
                        source: "image://customer-display/" + modelData
                    }
                }
                Text {
                    text: modelData === "cart" ? "DQR-222 cart picture" : "DQ11 " + modelData
                    textFormat: Text.PlainText
                    color: Theme.ink
                    font.pixelSize: 14
                }
            }
        }
    }
}
