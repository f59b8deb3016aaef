import QtQuick
import Kovra.Kit
import Kovra.Catalog
import "qrc:/widgets"

// Minus, quantity and plus on a card whose item is on the ticket.
Rectangle {
    id: stepper
    // The menu item card this piece belongs to.
    property Item tile: null
    property bool translucent: false
    property bool interactive: true
    objectName: "cardStepper"
    width: CardRules.stepperWidth(translucent, parent ? parent.width : 0)
    height: 48
    radius: 12
    clip: true
    color: translucent ? Qt.rgba(1, 1, 1, 0.85) : "white"
    border.width: 1
    border.color: "#E2E8F0"
    Row {
        anchors.fill: parent
        anchors.margins: 1
        Repeater {
            model: ["minus", "quantity", "plus"]
            delegate: Item {
                width: (stepper.width - 2) / 3
                height: stepper.height - 2
                Rectangle {
                    anchors.fill: parent
                    visible: modelData !== "quantity"
                    color: Theme.alpha(tile.accent, stepper.translucent ? 0.82 * 0.12 : 0.12)
                    opacity: stepMouse.pressed ? 1 : 0.85
                }
                PosIcon {
                    visible: modelData !== "quantity"
                    anchors.centerIn: parent
                    width: 16.32
                    height: 16.32
                    name: modelData === "minus" ? "remove" : "add"
                    color: tile.accent
                }
                PosTabularText {
                    visible: modelData === "quantity"
                    objectName: "cardStepperQuantity"
                    anchors.centerIn: parent
                    text: tile.cartQuantity
                    font.pixelSize: 13
                    font.weight: 600
                    color: "#0F172A"
                }
                MouseArea {
                    id: stepMouse
                    objectName: modelData === "minus" ? "cardStepperMinus" : "cardStepperPlus"
                    anchors.fill: parent
                    enabled: modelData !== "quantity" && stepper.interactive
                    onClicked: modelData === "minus" ? tile.decremented() : tile.incremented()
                }
            }
        }
    }
}
