import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// Minus (red on pale red), the quantity, plus (green on pale green).
Item {
    id: root
    property int quantity: 1
    property real buttonWidth: 44
    signal minus()
    signal plus()
    implicitHeight: 40

    Rectangle {
        objectName: "qtyMinus"
        width: root.buttonWidth
        height: 40
        radius: 10
        color: Theme.dark ? "#3F1D1D" : "#FEE2E2"
        // The signs read at 4.5:1 on their own squares in either theme.
        PosIcon { objectName: "qtyMinusSign"; anchors.centerIn: parent; width: 18; height: 18; name: "remove"; color: Theme.readableOn("#DC2626", parent.color, 4.5) }
        MouseArea { anchors.fill: parent; onClicked: root.minus() }
    }
    PosText {
        anchors.centerIn: parent
        text: root.quantity
        font.weight: Font.Bold
        font.pixelSize: 16
    }
    Rectangle {
        objectName: "qtyPlus"
        anchors.right: parent.right
        width: root.buttonWidth
        height: 40
        radius: 10
        color: Theme.dark ? "#14352A" : "#DCFCE7"
        PosIcon { objectName: "qtyPlusSign"; anchors.centerIn: parent; width: 18; height: 18; name: "add"; color: Theme.readableOn("#16A34A", parent.color, 4.5) }
        MouseArea { anchors.fill: parent; onClicked: root.plus() }
    }
}
