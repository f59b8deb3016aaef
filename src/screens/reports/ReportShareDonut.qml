import QtQuick
import QtCharts
import Kovra.Kit
import "qrc:/widgets"

// A ring of the slices' amounts, coloured by position; nothing when they add to 0.
Item {
    id: root
    property var slices: []
    readonly property var palette: ["#4F46E5", "#22C55E", "#F5A524", "#EF4444", "#06B6D4", "#8B5CF6"]
    readonly property real total: {
        let sum = 0
        for (let i = 0; i < slices.length; ++i)
            sum += Math.max(0, Number(slices[i].value))
        return sum
    }
    readonly property color cardColor: Theme.dark ? "#111827" : "white"

    ChartView {
        objectName: "shareDonut"
        visible: root.total > 0
        anchors.fill: parent
        antialiasing: true
        legend.visible: false
        backgroundColor: "transparent"
        plotAreaColor: "transparent"
        dropShadowEnabled: false
        margins.left: 0
        margins.right: 0
        margins.top: 0
        margins.bottom: 0
        animationOptions: ChartView.SeriesAnimations
        animationDuration: 450
        animationEasingCurve.type: Easing.Linear

        PieSeries {
            id: pie
            // 28 px thick around a hole of radius 36 px in a 180 px area.
            size: Math.min(1, 128 / Math.max(1, Math.min(root.width, root.height)))
            holeSize: Math.min(1, 72 / Math.max(1, Math.min(root.width, root.height)))
        }
    }

    function refill() {
        pie.clear()
        for (let i = 0; i < slices.length; ++i) {
            const s = pie.append(slices[i].label, Math.max(0, Number(slices[i].value)))
            s.color = palette[i % palette.length]
            s.borderColor = cardColor
            s.borderWidth = 2
            s.labelVisible = false
        }
    }
    onSlicesChanged: refill()
    onCardColorChanged: refill()
    Component.onCompleted: refill()
}
