import QtQuick
import QtQuick.Shapes
import Kovra.Kit
import Kovra.Catalog

// The food-marking square of an item's type; an empty box when the type is blank.
Item {
    id: root

    property string itemType: ""
    property real size: 14

    readonly property var rule: ItemTypes.mark(itemType)

    implicitWidth: rule.visible ? size : 0
    implicitHeight: rule.visible ? size : 0
    width: implicitWidth
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        visible: root.rule.visible
        color: "white"
        radius: 0.14 * root.size
        border.width: 0.1 * root.size
        border.color: root.rule.visible ? root.rule.color : "transparent"

        Rectangle {
            visible: root.rule.symbol === "dot"
            anchors.centerIn: parent
            width: root.rule.share * root.size
            height: width
            radius: width / 2
            color: root.rule.visible ? root.rule.color : "transparent"
        }
        Shape {
            visible: root.rule.symbol === "triangle"
            anchors.centerIn: parent
            width: 0.42 * root.size
            height: 0.9 * width
            ShapePath {
                strokeWidth: -1
                fillColor: "#DC2626"
                startX: 0.21 * root.size; startY: 0
                PathLine { x: 0.42 * root.size; y: 0.378 * root.size }
                PathLine { x: 0; y: 0.378 * root.size }
                PathLine { x: 0.21 * root.size; y: 0 }
            }
        }
        PosIcon {
            visible: root.rule.symbol === "icon"
            anchors.centerIn: parent
            width: root.rule.symbol === "icon" ? root.rule.share * root.size : 0
            height: width
            name: root.rule.symbol === "icon" ? root.rule.icon : ""
            color: root.rule.visible ? root.rule.color : "transparent"
        }
    }
}
