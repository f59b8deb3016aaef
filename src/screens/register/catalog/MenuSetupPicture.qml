import QtQuick
import QtQuick.Shapes

// The setup panel's food illustration: a bowl with steam on a plate, drawn
// to any size (contained in the item, centred).
Item {
    id: root
    Accessible.ignored: true

    readonly property real s: Math.min(width, height)

    Item {
        width: root.s
        height: root.s
        anchors.centerIn: parent

        Rectangle { // plate
            x: 0.06 * root.s; y: 0.62 * root.s
            width: 0.88 * root.s; height: 0.22 * root.s
            radius: height / 2
            color: "#FFE2C7"
        }
        Shape { // bowl
            anchors.fill: parent
            ShapePath {
                strokeWidth: -1
                fillColor: "#FF6900"
                startX: 0.14 * root.s; startY: 0.46 * root.s
                PathLine { x: 0.86 * root.s; y: 0.46 * root.s }
                PathArc { x: 0.14 * root.s; y: 0.46 * root.s; radiusX: 0.36 * root.s; radiusY: 0.3 * root.s }
            }
        }
        Rectangle { // food heap
            x: 0.2 * root.s; y: 0.36 * root.s
            width: 0.6 * root.s; height: 0.16 * root.s
            radius: height / 2
            color: "#FFC56B"
        }
        Rectangle { x: 0.32 * root.s; y: 0.38 * root.s; width: 0.08 * root.s; height: width; radius: width / 2; color: "#3FAE5A" }
        Rectangle { x: 0.52 * root.s; y: 0.37 * root.s; width: 0.07 * root.s; height: width; radius: width / 2; color: "#E4453A" }
        Repeater { // steam
            model: 3
            delegate: Shape {
                required property int index
                anchors.fill: parent
                ShapePath {
                    strokeColor: "#FFB37A"
                    strokeWidth: Math.max(1.5, 0.03 * root.s)
                    fillColor: "transparent"
                    capStyle: ShapePath.RoundCap
                    startX: (0.36 + index * 0.14) * root.s; startY: 0.3 * root.s
                    PathQuad { x: (0.36 + index * 0.14) * root.s; y: 0.08 * root.s; controlX: (0.44 + index * 0.14) * root.s; controlY: 0.19 * root.s }
                }
            }
        }
    }
}
