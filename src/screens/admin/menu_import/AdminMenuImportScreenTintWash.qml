import QtQuick
import QtQuick.Shapes
import Kovra.Kit

// A tinted panel's fill (introduction, review header, publish result): a diagonal wash
// from mint at the top left through white to cool grey at the bottom right, framed as
// every panel is. Dark keeps the plain surface.
Shape {
    id: wash
    anchors.fill: parent
    visible: !Theme.dark
    layer.enabled: true
    layer.samples: 4
    readonly property real r: 15.5
    ShapePath {
        strokeColor: "#E0E8F1"
        strokeWidth: 1
        fillGradient: LinearGradient {
            x1: 0; y1: 0; x2: wash.width; y2: wash.height
            GradientStop { position: 0; color: "#EFFDF6" }
            GradientStop { position: 0.5; color: "#FFFFFF" }
            GradientStop { position: 1; color: "#F8FAFD" }
        }
        PathSvg {
            readonly property real w: wash.width - 0.5
            readonly property real h: wash.height - 0.5
            readonly property real r: wash.r
            path: "M " + (0.5 + r) + " 0.5 H " + (w - r) + " A " + r + " " + r + " 0 0 1 " + w + " " + (0.5 + r)
                  + " V " + (h - r) + " A " + r + " " + r + " 0 0 1 " + (w - r) + " " + h
                  + " H " + (0.5 + r) + " A " + r + " " + r + " 0 0 1 0.5 " + (h - r)
                  + " V " + (0.5 + r) + " A " + r + " " + r + " 0 0 1 " + (0.5 + r) + " 0.5 Z"
        }
    }
}
