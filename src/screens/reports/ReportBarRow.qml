import QtQuick
import Kovra.Kit
import "qrc:/widgets"

// One slice: label and amount, and a bar filled to its share of the largest.
Column {
    id: root
    property string label: ""
    property string amount: ""
    property real fraction: 0
    spacing: 4
    Item {
        width: parent.width
        height: Math.max(labelText.implicitHeight, amountText.implicitHeight)
        PosText {
            id: labelText
            width: parent.width - amountText.implicitWidth - 12
            text: root.label
            font.pixelSize: 13
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        PosText {
            id: amountText
            anchors.right: parent.right
            text: root.amount
            font.pixelSize: 13
            font.weight: Font.Bold
        }
    }
    Rectangle {
        width: parent.width
        height: 6
        radius: 3
        color: Theme.dark ? "#334155" : "#E2E8F0"
        Rectangle {
            objectName: "barFill"
            width: parent.width * Math.max(0, Math.min(1, root.fraction))
            height: parent.height
            radius: 3
            color: "#4F46E5"
        }
    }
}
