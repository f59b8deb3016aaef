import QtQuick
import QtCharts
import Kovra.Kit
import "qrc:/widgets"

// The daily revenue as a line with the area below it; no axes, grid or legend.
Item {
    id: root
    property var days: []
    readonly property color muted: Theme.dark ? "#94A3B8" : "#64748B"

    PosText {
        objectName: "trendEmpty"
        visible: root.days.length === 0
        anchors.centerIn: parent
        text: "No daily totals yet."
        color: root.muted
    }

    ChartView {
        id: chart
        objectName: "trendChart"
        visible: root.days.length > 0
        anchors.fill: parent
        antialiasing: true
        legend.visible: false
        backgroundColor: "transparent"
        plotAreaColor: "transparent"
        backgroundRoundness: 0
        dropShadowEnabled: false
        margins.left: 0
        margins.right: 0
        margins.top: 0
        margins.bottom: 0
        animationOptions: ChartView.SeriesAnimations
        animationDuration: 450
        animationEasingCurve.type: Easing.Linear

        ValueAxis { id: axisX; visible: false; gridVisible: false; lineVisible: false; labelsVisible: false; min: 0; max: Math.max(1, root.days.length - 1) }
        ValueAxis { id: axisY; visible: false; gridVisible: false; lineVisible: false; labelsVisible: false; min: 0; max: root.peak }

        AreaSeries {
            id: area
            objectName: "trendArea"
            axisX: axisX
            axisY: axisY
            color: Qt.rgba(0x4F / 255, 0x46 / 255, 0xE5 / 255, 0.16)
            borderColor: "#4F46E5"
            borderWidth: 3
            upperSeries: LineSeries { id: line }
        }
    }

    readonly property real peak: {
        let m = 0
        for (let i = 0; i < days.length; ++i)
            m = Math.max(m, Number(days[i]))
        return m > 0 ? m * 1.15 : 1
    }

    function refill() {
        line.clear()
        for (let i = 0; i < days.length; ++i)
            line.append(i, Number(days[i]))
    }
    onDaysChanged: refill()
    Component.onCompleted: refill()
}
