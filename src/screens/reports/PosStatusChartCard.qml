import QtQuick
import QtCharts
import Kovra.Kit
import "qrc:/widgets"

// "Orders by status": a ring of the statuses with orders and a legend of all six.
ReportCard {
    id: root
    property var statuses: []
    property bool loading: false
    title: "Orders by status"
    icon: "donut_large"
    busy: loading
    readonly property var withOrders: {
        const kept = []
        for (let i = 0; i < statuses.length; ++i)
            if (Number(statuses[i].count) > 0)
                kept.push(statuses[i])
        return kept
    }

    PosText {
        objectName: "statusEmpty"
        visible: root.withOrders.length === 0
        text: root.loading ? "Loading orders…" : "No orders in the last 7 days."
        color: root.muted
    }
    ChartView {
        objectName: "statusRing"
        visible: root.withOrders.length > 0
        width: parent.width
        height: visible ? 168 : 0
        antialiasing: true
        legend.visible: false
        backgroundColor: "transparent"
        plotAreaColor: "transparent"
        dropShadowEnabled: false
        margins.left: 0
        margins.right: 0
        margins.top: 0
        margins.bottom: 0
        // Painted again at once on a new list; only the trend and the share ring move.
        animationOptions: ChartView.NoAnimation
        // The stroke's centre line at 0.36 of the side, 0.16 of it wide.
        PieSeries { id: ring; size: 0.88; holeSize: 0.56 }
    }
    // Entries 14 px apart, rows 8 px apart: the flow's spacing is the rows'
    // gap, each entry carries the rest of its own gap at its right.
    Flow {
        objectName: "statusLegend"
        visible: root.withOrders.length > 0
        width: parent.width
        spacing: 8
        Repeater {
            model: root.statuses
            delegate: Item {
                required property var modelData
                implicitWidth: entry.implicitWidth + 6
                implicitHeight: entry.implicitHeight
                Row {
                    id: entry
                    spacing: 6
                    Rectangle {
                        width: 8
                        height: 8
                        radius: 4
                        color: modelData.color
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    PosText {
                        text: modelData.label + " " + modelData.count
                        font.pixelSize: 12
                        color: root.muted
                    }
                }
            }
        }
    }

    function refill() {
        ring.clear()
        for (let i = 0; i < withOrders.length; ++i) {
            const s = ring.append(withOrders[i].label, Number(withOrders[i].count))
            s.color = withOrders[i].color
            s.borderColor = withOrders[i].color
            s.borderWidth = 1
            s.labelVisible = false
        }
    }
    onWithOrdersChanged: refill()
    Component.onCompleted: refill()
}
